#pragma once

#include "serial_device_posix.h"

// A real POSIX port whose writes can be made to fail on demand, as a board that stops answering
// and comes back: the failure a closed pseudo-terminal gives cannot be undone.
class FlakyDevice final : public serial::Device
{
public:
    void failWrites(int osCode) { m_failure = osCode; }
    void recover() { m_failure = 0; }
    int writes() const { return m_writes; }

    void open(const std::string &portName) override { m_device.open(portName); }
    bool isOpen() const override { return m_device.isOpen(); }
    void setupQueues(int in, int out) override { m_device.setupQueues(in, out); }
    void applyLineSettings(const LineSettings &s) override { m_device.applyLineSettings(s); }
    void applyTimeouts(const WriteTimeouts &t) override { m_device.applyTimeouts(t); }
    std::size_t write(const char *data, std::size_t size) override
    {
        ++m_writes;
        if (m_failure != 0)
            throw serial::SerialError(serial::Operation::Write, m_failure);
        return m_device.write(data, size);
    }
    void purge() override { m_device.purge(); }
    void close() noexcept override { m_device.close(); }

private:
    serial::PosixDevice m_device;
    int m_failure = 0;
    int m_writes = 0;
};
