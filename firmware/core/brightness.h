#pragma once

// The perceptual brightness curve: a level 0..255 (as the window shows it) to a PWM duty
// 0..65535. The curve is CIE 1976 lightness: level 255 * L / 100, so equal level steps look like
// equal brightness steps. Level 0 is fully off (duty 0) and 255 fully on (duty 65535).

#include <stdint.h>

static constexpr uint16_t kFullDuty = 65535;

// The duty of one level.
uint16_t dutyForLevel(uint8_t level);

// The level whose duty is nearest to the given one (the curve read backwards).
uint8_t levelForDuty(uint32_t duty);
