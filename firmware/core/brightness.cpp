#include "brightness.h"

#include "flash_table.h"

namespace {

struct DutyTable
{
    uint16_t duty[256];
};

// Relative luminance Y (0..1) of the lightness L* = 100 * level / 255, scaled to the full duty.
constexpr DutyTable makeDutyTable()
{
    DutyTable table {};
    for (int level = 0; level < 256; ++level) {
        const double lightness = 100.0 * level / 255.0;
        double luminance = 0.0;
        if (lightness <= 8.0) {
            luminance = lightness / 903.3;
        } else {
            const double root = (lightness + 16.0) / 116.0;
            luminance = root * root * root;
        }
        table.duty[level] = static_cast<uint16_t>(luminance * kFullDuty + 0.5);
    }
    return table;
}

constexpr DutyTable kDutyTable LATAS_FLASH = makeDutyTable();

static_assert(kDutyTable.duty[0] == 0, "level 0 is fully off");
static_assert(kDutyTable.duty[255] == kFullDuty, "level 255 is fully on");
static_assert(kDutyTable.duty[1] > 0, "the lowest level still lights");

} // namespace

uint16_t dutyForLevel(uint8_t level)
{
    return readFlashWord(&kDutyTable.duty[level]);
}

uint8_t levelForDuty(uint32_t duty)
{
    if (duty > kFullDuty)
        duty = kFullDuty;
    // The table rises strictly, so the nearest entry sits next to the first one not below.
    int low = 0;
    int high = 255;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (dutyForLevel(static_cast<uint8_t>(middle)) < duty)
            low = middle + 1;
        else
            high = middle;
    }
    if (low > 0) {
        const int32_t below
            = static_cast<int32_t>(duty) - dutyForLevel(static_cast<uint8_t>(low - 1));
        const int32_t above = static_cast<int32_t>(dutyForLevel(static_cast<uint8_t>(low)))
            - static_cast<int32_t>(duty);
        if (below < above)
            --low;
    }
    return static_cast<uint8_t>(low);
}
