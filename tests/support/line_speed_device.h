#pragma once

#include "port_settings.h"
#include "scheduler.h"
#include "serial_device.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <vector>

// A board at the end of a real serial line, on the scheduler's clock: the driver takes every byte
// at once, as a USB serial driver's queue of several kilobytes does, and the line carries them to
// the board one after another at the port's speed (10 bits a byte at 9600 baud 8N1: 1.04 ms). So
// the bytes handed over and not yet on the board are what waits for the line, and the board hears
// each code when its last byte arrives. Opens any name; fails nothing. Made to say that its board
// restarts when the port opens, it never greets, so that the port holds its codes for the longest
// a board may take to start.
class LineSpeedDevice final : public serial::Device
{
public:
    using Time = std::chrono::microseconds;

    struct Code
    {
        Time arrival; // when its last byte reached the board
        QByteArray digits;
    };

    explicit LineSpeedDevice(const Scheduler &clock, bool restartsWhenOpened = false)
        : m_clock(clock)
        , m_restarts(restartsWhenOpened)
    { }

    // Every code written, with when it reached (or will reach) the board.
    const std::vector<Code> &codes() const { return m_codes; }
    // The codes that have reached the board by then, as one run of digits.
    QByteArray arrivedBy(Time time) const
    {
        QByteArray digits;
        for (const Code &code : m_codes) {
            if (code.arrival <= time)
                digits += code.digits;
        }
        return digits;
    }
    // The most line time that waited behind a write, just after it.
    Time longestWait() const { return std::chrono::ceil<Time>(m_longestWait); }

    void open(const std::string &) override { m_open = true; }
    bool isOpen() const override { return m_open; }
    bool isGone() const override { return false; }
    void setupQueues(int, int) override { }
    void applyLineSettings(const LineSettings &settings) override
    {
        const int rate = baudRateValue(settings.baudRate, settings.customBaudRate);
        m_byteTime = std::chrono::nanoseconds(1000000000LL * bitsPerByte(settings) / rate);
    }
    void applyTimeouts(const WriteTimeouts &) override { }
    std::size_t writeSome(const char *data, std::size_t size) override
    {
        const std::chrono::nanoseconds now = m_clock.time();
        for (std::size_t i = 0; i < size; ++i) {
            m_lineFreeAt = std::max(m_lineFreeAt, now) + m_byteTime;
            m_partial += data[i];
            if (m_partial.size() == 3) {
                m_codes.push_back({std::chrono::ceil<Time>(m_lineFreeAt), m_partial});
                m_partial.clear();
            }
        }
        m_longestWait = std::max(m_longestWait, m_lineFreeAt - now);
        return size;
    }
    serial::Readiness readiness() const override { return {}; }
    void purge() override { }
    bool mayRestartBoard() const override { return m_restarts; }
    void startReading() override { }
    std::size_t readSome(char *, std::size_t) override { return 0; }
    serial::Readiness inputReadiness() const override { return {}; }
    void stopReading() noexcept override { }
    void close(std::string_view) noexcept override { m_open = false; }

private:
    const Scheduler &m_clock;
    const bool m_restarts;
    bool m_open = false;
    std::chrono::nanoseconds m_byteTime {1041667};
    std::chrono::nanoseconds m_lineFreeAt {0};
    std::chrono::nanoseconds m_longestWait {0};
    QByteArray m_partial;
    std::vector<Code> m_codes;
};
