#pragma once

#include "serial_device_posix.h"

#include <map>

// A real POSIX port whose operations can be made to fail on demand, as a board that stops
// answering and comes back (the failure a closed pseudo-terminal gives cannot be undone), and
// that counts how often the line settings were written.
class FlakyDevice final : public serial::Device
{
public:
    using Operation = serial::Operation;

    // From now on the operation fails with this OS code, until recover().
    void failOn(Operation operation, int osCode) { m_failures[operation] = osCode; }
    void recover() { m_failures.clear(); }
    int lineSettingsWritten() const { return m_lineWrites; }

    void open(const std::string &portName) override
    {
        failIf(Operation::Open);
        m_device.open(portName);
    }
    bool isOpen() const override { return m_device.isOpen(); }
    bool isGone() const override { return m_device.isGone(); }
    void setupQueues(int in, int out) override
    {
        failIf(Operation::SetupQueues);
        m_device.setupQueues(in, out);
    }
    void applyLineSettings(const LineSettings &settings) override
    {
        ++m_lineWrites;
        failIf(Operation::SetLineSettings);
        m_device.applyLineSettings(settings);
    }
    void applyTimeouts(const WriteTimeouts &timeouts) override
    {
        failIf(Operation::SetTimeouts);
        m_device.applyTimeouts(timeouts);
    }
    std::size_t writeSome(const char *data, std::size_t size) override
    {
        failIf(Operation::Write);
        return m_device.writeSome(data, size);
    }
    serial::Readiness readiness() const override { return m_device.readiness(); }
    void purge() override
    {
        failIf(Operation::Purge);
        m_device.purge();
    }
    bool mayRestartBoard() const override { return m_device.mayRestartBoard(); }
    void startReading() override
    {
        failIf(Operation::Read);
        m_device.startReading();
    }
    std::size_t readSome(char *data, std::size_t size) override
    {
        failIf(Operation::Read);
        return m_device.readSome(data, size);
    }
    serial::Readiness inputReadiness() const override { return m_device.inputReadiness(); }
    void stopReading() noexcept override { m_device.stopReading(); }
    void close(std::string_view unsent = {}) noexcept override { m_device.close(unsent); }

private:
    void failIf(Operation operation) const
    {
        const auto failure = m_failures.find(operation);
        if (failure != m_failures.end())
            throw serial::SerialError(operation, failure->second);
    }

    serial::PosixDevice m_device;
    std::map<Operation, int> m_failures;
    int m_lineWrites = 0;
};
