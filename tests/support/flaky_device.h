#pragma once

#include "serial_device_posix.h"

// A real POSIX port whose operations can be made to fail on demand, as a board that stops
// answering and comes back (the failure a closed pseudo-terminal gives cannot be undone), and
// that counts how often the configuration was written.
class FlakyDevice final : public serial::Device
{
public:
    void failWrites(int osCode) { m_writeFailure = osCode; }
    void failLineSettings(int osCode) { m_lineFailure = osCode; }
    void failPurge(int osCode) { m_purgeFailure = osCode; }
    void recover() { m_writeFailure = m_lineFailure = m_purgeFailure = 0; }
    int lineSettingsWritten() const { return m_lineWrites; }

    void open(const std::string &portName) override { m_device.open(portName); }
    bool isOpen() const override { return m_device.isOpen(); }
    void setupQueues(int in, int out) override { m_device.setupQueues(in, out); }
    void applyLineSettings(const LineSettings &settings) override
    {
        ++m_lineWrites;
        failIf(serial::Operation::SetLineSettings, m_lineFailure);
        m_device.applyLineSettings(settings);
    }
    void applyTimeouts(const WriteTimeouts &timeouts) override { m_device.applyTimeouts(timeouts); }
    std::size_t write(const char *data, std::size_t size) override
    {
        failIf(serial::Operation::Write, m_writeFailure);
        return m_device.write(data, size);
    }
    void purge() override
    {
        failIf(serial::Operation::Purge, m_purgeFailure);
        m_device.purge();
    }
    void close() noexcept override { m_device.close(); }

private:
    static void failIf(serial::Operation operation, int osCode)
    {
        if (osCode != 0)
            throw serial::SerialError(operation, osCode);
    }

    serial::PosixDevice m_device;
    int m_writeFailure = 0;
    int m_lineFailure = 0;
    int m_purgeFailure = 0;
    int m_lineWrites = 0;
};
