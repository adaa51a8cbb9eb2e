#pragma once

// The real firmware image on a simulated ATmega328P at 16 MHz (simavr): bytes go into UART0 at
// the line rate of 9600 baud and what the firmware writes on UART0 is kept, the microphone input
// A0 takes a voltage, and the three PWM outputs are read back from the timer registers as the LED
// drivers would see them on average.

#include "light_show.h"

#include <QByteArray>

#include <cstdint>

struct avr_t;

class SimBoard
{
public:
    static constexpr uint32_t kFrequency = 16000000;
    // One byte on the line: start bit, 8 data bits, stop bit at 9600 baud.
    static constexpr uint64_t kByteCycles = kFrequency * 10ull / 9600;

    struct Duties
    {
        uint32_t red; // 0..65535, as the brightness curve's duties
        uint32_t green;
        uint32_t blue;
    };

    // Loads the image and runs until the firmware has started (its receiver is on).
    explicit SimBoard(const char *elfPath);
    ~SimBoard();

    SimBoard(const SimBoard &) = delete;
    SimBoard &operator=(const SimBoard &) = delete;

    bool loaded() const { return m_avr != nullptr; }
    uint64_t cycle() const;
    double nowMs() const;

    void runCycles(uint64_t cycles);
    void runUntil(uint64_t cycle);
    void runMs(double ms);
    // Sends the bytes back to back at the line rate; returns when the last one's stop bit ends.
    void send(const QByteArray &bytes);
    // What the firmware has written on the line since the last call.
    QByteArray takeWritten();
    // The cycle at which the firmware wrote the last byte (into the transmitter); 0 before any.
    uint64_t lastWrittenCycle() const { return m_lastWrittenCycle; }
    // A reset, as the reset button or the DTR line gives it; runs until the firmware has started
    // again, as the constructor does.
    void reset();
    // The microphone module's output, in millivolts.
    void setMicrophone(uint32_t millivolts);

    // The duties now, as the registers stand (blue is the dithered period's duty).
    Duties dutiesNow() const;
    // The average duties over 256 periods of the blue channel's timer (32.8 ms): exact for all
    // three channels while the light stays.
    Duties measure();
    // The measured duties read back through the brightness curve.
    Rgb levels();
    // Runs until the red or green output's registers change; returns the cycles it took, or 0
    // when nothing changed within the limit.
    uint64_t runUntilOutputChanges(uint64_t limitCycles);

private:
    void runUntilStarted();
    uint32_t timer1Duty(int channel) const;

    avr_t *m_avr = nullptr;
    QByteArray m_written;
    uint64_t m_lastWrittenCycle = 0;
};
