// The Win32 serial backend and port list, run under Wine against a pseudo-terminal whose master
// pty_helper holds (run_under_wine.sh sets both up).
//
//   tst_win32_serial <port> <exchange folder>
//
// <port> is the COM name mapped to the pseudo-terminal's slave; the exchange folder is where the
// helper takes requests and leaves replies (see pty_helper.c). Prints "PASS name" or
// "FAIL name: detail" per check and "Totals: N passed, M failed"; exits non-zero on a failure.
#include "com_error_texts.h"
#include "port_list.h"
#include "serial_device_win32.h"
#include "win32_api.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using serial::Operation;
using serial::SerialError;

int passed = 0;
int failed = 0;

void check(const std::string &name, bool ok, const std::string &detail = std::string())
{
    if (ok) {
        ++passed;
        std::printf("PASS %s\n", name.c_str());
    } else {
        ++failed;
        std::printf("FAIL %s: %s\n", name.c_str(), detail.c_str());
    }
    std::fflush(stdout);
}

template<typename T> void checkEqual(const std::string &name, const T &actual, const T &expected)
{
    std::ostringstream detail;
    detail << "got '" << actual << "', expected '" << expected << "'";
    check(name, actual == expected, detail.str());
}

// The port's message for an error, as the port component builds it.
std::string messageOf(Operation operation, int code)
{
    return std::string(comErrorBaseText(operation)) + " (win error code: " + std::to_string(code)
        + ")";
}

const char *operationName(Operation operation)
{
    switch (operation) {
    case Operation::Open:
        return "Open";
    case Operation::SetupQueues:
        return "SetupQueues";
    case Operation::SetLineSettings:
        return "SetLineSettings";
    case Operation::SetTimeouts:
        return "SetTimeouts";
    case Operation::Write:
        return "Write";
    case Operation::Purge:
        return "Purge";
    case Operation::ListPorts:
        return "ListPorts";
    }
    return "?";
}

// Runs the action and returns its error; a check fails when it throws none.
bool catchError(const std::string &name, const std::function<void()> &action, SerialError *error)
{
    try {
        action();
    } catch (const SerialError &caught) {
        *error = caught;
        return true;
    }
    check(name, false, "no SerialError was thrown");
    return false;
}

void expectError(
    const std::string &name, const std::function<void()> &action, Operation operation, int code)
{
    SerialError error(Operation::Open, 0);
    if (!catchError(name, action, &error))
        return;
    std::ostringstream detail;
    detail << "got " << operationName(error.operation()) << " '"
           << messageOf(error.operation(), error.osCode()) << "', expected "
           << operationName(operation) << " '" << messageOf(operation, code) << "'";
    check(name, error.operation() == operation && error.osCode() == code, detail.str());
}

// Talks to pty_helper through its exchange folder.
class LineEnd
{
public:
    explicit LineEnd(std::string folder)
        : m_folder(std::move(folder))
    { }

    // Sends a command and waits for the answer; false when none comes within ten seconds.
    bool ask(const std::string &command, std::string *answer)
    {
        const std::string request = m_folder + "\\request";
        const std::string reply = m_folder + "\\reply";
        DeleteFileA(reply.c_str());
        {
            std::ofstream out(request + ".tmp", std::ios::binary);
            out << command;
            if (!out)
                return false;
        }
        if (!MoveFileExA((request + ".tmp").c_str(), request.c_str(), MOVEFILE_REPLACE_EXISTING))
            return false;
        for (int waited = 0; waited < 10000; waited += 10) {
            std::ifstream in(reply, std::ios::binary);
            if (in) {
                answer->assign(
                    std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                in.close();
                DeleteFileA(reply.c_str());
                return true;
            }
            Sleep(10);
        }
        return false;
    }

    std::string askOrEmpty(const std::string &command)
    {
        std::string answer;
        if (!ask(command, &answer))
            return "(no answer from the pty helper to '" + command + "')";
        return answer;
    }

private:
    std::string m_folder;
};

// The registry stays the source of the names: under Wine, whose SetupAPI finds no port at all,
// the mapped port is listed all the same, undescribed and not taken for a USB board.
void testPortList(const std::string &port)
{
    try {
        const std::vector<serial::PortEntry> ports = serial::listPorts();
        std::string names;
        for (const serial::PortEntry &entry : ports)
            names += (names.empty() ? "" : ", ") + entry.name + " '" + entry.description + "'";
        const auto mapped = std::find_if(ports.begin(), ports.end(),
            [&](const serial::PortEntry &entry) { return entry.name == port; });
        check("port list holds the mapped port", mapped != ports.end(),
            "'" + port + "' not in [" + names + "]");
        check("the mapped port is no USB board", mapped != ports.end() && !mapped->isUsb(), names);
        // What the dialog's re-reading once a second costs (a figure, not a check).
        const auto began = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i)
            serial::listPorts();
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - began);
        std::printf("(port list: %s; read in %lld us)\n", names.c_str(),
            static_cast<long long>(took.count() / 10));
    } catch (const SerialError &error) {
        check(
            "port list holds the mapped port", false, messageOf(error.operation(), error.osCode()));
    }
}

bool listed(const std::string &port)
{
    const std::vector<serial::PortEntry> ports = serial::listPorts();
    return std::any_of(ports.begin(), ports.end(),
        [&](const serial::PortEntry &entry) { return entry.name == port; });
}

// A port that a driver puts into the registry's list, or takes away, sets the event that the
// port dialog's list waits on; before that, nothing sets it.
void testPortListChanges()
{
    serial::PortListChanges changes;
    check("the registry's list of ports can be watched", changes.watch());
    check("no change, no event", WaitForSingleObject(changes.event(), 0) == WAIT_TIMEOUT);
    HKEY key = nullptr;
    if (RegOpenKeyExW(
            HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_SET_VALUE, &key)
        != ERROR_SUCCESS) {
        check("the registry's list of ports can be written", false);
        return;
    }
    const wchar_t name[] = L"COM42";
    RegSetValueExW(
        key, L"\\Device\\LatasTest", 0, REG_SZ, reinterpret_cast<const BYTE *>(name), sizeof name);
    check("a port that comes sets the event",
        WaitForSingleObject(changes.event(), 5000) == WAIT_OBJECT_0);
    check("the port that came is listed", listed("COM42"));
    check("the list can be watched again", changes.watch());
    RegDeleteValueW(key, L"\\Device\\LatasTest");
    RegCloseKey(key);
    check("a port that goes sets the event",
        WaitForSingleObject(changes.event(), 5000) == WAIT_OBJECT_0);
    check("the port that went is listed no more", !listed("COM42"));
}

void testOpenFailures()
{
    // ERROR_FILE_NOT_FOUND both for a COM port that is not there and for a name that is none.
    for (const char *name : {"COM199", "NOSUCHPORT"}) {
        serial::Win32Device device;
        expectError(
            std::string("open of missing port ") + name, [&] { device.open(name); },
            Operation::Open, ERROR_FILE_NOT_FOUND);
        check(std::string("missing port ") + name + " is left closed", !device.isOpen());
    }
    checkEqual("open error message", messageOf(Operation::Open, ERROR_FILE_NOT_FOUND),
        std::string("Unable to open com port (win error code: 2)"));
}

void testClosedDevice()
{
    serial::Win32Device device;
    const struct
    {
        const char *name;
        std::function<void()> action;
        Operation operation;
    } cases[] = {
        {"setupQueues", [&] { device.setupQueues(1024, 1024); }, Operation::SetupQueues},
        {"applyLineSettings", [&] { device.applyLineSettings(LineSettings()); },
            Operation::SetLineSettings},
        {"applyTimeouts", [&] { device.applyTimeouts(WriteTimeouts()); }, Operation::SetTimeouts},
        {"write", [&] { device.write("700", 3); }, Operation::Write},
        {"purge", [&] { device.purge(); }, Operation::Purge},
    };
    for (const auto &entry : cases) {
        expectError(std::string(entry.name) + " on a closed device", entry.action, entry.operation,
            ERROR_INVALID_HANDLE);
    }
    checkEqual("write error message on a closed device",
        messageOf(Operation::Write, ERROR_INVALID_HANDLE),
        std::string("WriteFile function failed (win error code: 6)"));
    device.close();
    check("close of a closed device is harmless", !device.isOpen());
}

// Opens the port and applies the program's usual set-up; a failure is reported and ends the group.
bool openPort(serial::Win32Device &device, const std::string &port, const std::string &name)
{
    try {
        device.open(port);
        device.setupQueues(kInputQueueSize, kOutputQueueSize);
        device.applyLineSettings(LineSettings());
        device.applyTimeouts(WriteTimeouts());
        check(name, device.isOpen(), "isOpen() is false after open");
        return device.isOpen();
    } catch (const SerialError &error) {
        check(name, false, messageOf(error.operation(), error.osCode()));
        return false;
    }
}

LineSettings withFlow(LineSettings settings, bool hardware, bool software)
{
    settings.flow.outCtsFlow = hardware;
    settings.flow.rtsControl = hardware ? RtsHandshake : RtsOn;
    settings.flow.dtrControl = DtrOn;
    settings.flow.xonXoffOut = software;
    settings.flow.xonXoffIn = software;
    return settings;
}

LineSettings line(BaudRate rate, DataBits bits, Parity parity, StopBits stop)
{
    LineSettings settings;
    settings.baudRate = rate;
    settings.dataBits = bits;
    settings.parity = parity;
    settings.stopBits = stop;
    return settings;
}

// The DCB for a table of settings. A pseudo-terminal cannot show data bits or parity (Linux keeps
// it at CS8 without parity whatever is asked), nor DSR flow, DTR handshake or RTS toggle, so the
// mapping of every field is checked here on the DCB itself.
void testDcbFromSettings()
{
    struct Expected
    {
        DWORD baudRate;
        BYTE byteSize, parity, stopBits;
        bool ctsFlow, dsrFlow;
        DWORD dtrControl, rtsControl;
        bool outX, inX;
        int xonChar, xoffChar, limit;
    };
    const auto describe = [](const Expected &e) {
        std::ostringstream out;
        out << "baud=" << e.baudRate << " bits=" << int(e.byteSize) << " parity=" << int(e.parity)
            << " stop=" << int(e.stopBits) << " cts=" << e.ctsFlow << " dsr=" << e.dsrFlow
            << " dtr=" << e.dtrControl << " rts=" << e.rtsControl << " outX=" << e.outX
            << " inX=" << e.inX << " xon=" << e.xonChar << " xoff=" << e.xoffChar
            << " limit=" << e.limit;
        return out.str();
    };

    LineSettings odd = line(BaudCustom, Data5, OddParity, OneAndHalfStop);
    odd.customBaudRate = 250000;
    odd.flow.dtrControl = DtrOn;
    odd.flow.rtsControl = RtsOn;
    odd.flow.xonXoffOut = true;
    LineSettings even = line(Baud115200, Data7, EvenParity, TwoStop);
    even.flow.outCtsFlow = true;
    even.flow.dtrControl = DtrHandshake;
    even.flow.rtsControl = RtsHandshake;
    LineSettings mark = line(Baud300, Data6, MarkParity, OneStop);
    mark.flow.outDsrFlow = true;
    mark.flow.rtsControl = RtsToggle;
    mark.flow.xonXoffOut = true;
    mark.flow.xonXoffIn = true;
    mark.flow.xonChar = 'A';
    mark.flow.xoffChar = 'B';

    const struct
    {
        const char *name;
        LineSettings settings;
        int inputQueue;
        Expected expected;
    } cases[] = {
        {"defaults", LineSettings(), kInputQueueSize,
            {9600, 8, NOPARITY, ONESTOPBIT, false, false, DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE,
                false, false, 17, 19, 256}},
        {"custom rate, odd, 1.5 stop bits, lines on, Xon/Xoff out only", odd, 4096,
            {250000, 5, ODDPARITY, ONE5STOPBITS, false, false, DTR_CONTROL_ENABLE,
                RTS_CONTROL_ENABLE, true, false, 17, 19, 1024}},
        {"even, 2 stop bits, CTS flow, handshakes", even, kInputQueueSize,
            {115200, 7, EVENPARITY, TWOSTOPBITS, true, false, DTR_CONTROL_HANDSHAKE,
                RTS_CONTROL_HANDSHAKE, false, false, 17, 19, 256}},
        {"mark, DSR flow, RTS toggle, Xon/Xoff with own characters", mark, kInputQueueSize,
            {300, 6, MARKPARITY, ONESTOPBIT, false, true, DTR_CONTROL_DISABLE, RTS_CONTROL_TOGGLE,
                true, true, 'A', 'B', 256}},
        {"space", line(Baud56000, Data8, SpaceParity, OneStop), kInputQueueSize,
            {56000, 8, SPACEPARITY, ONESTOPBIT, false, false, DTR_CONTROL_DISABLE,
                RTS_CONTROL_DISABLE, false, false, 17, 19, 256}},
    };

    // The driver's DCB with every switch the program turns off turned on.
    DCB current {};
    current.DCBlength = sizeof(current);
    current.fBinary = FALSE;
    current.fParity = TRUE;
    current.fDsrSensitivity = TRUE;
    current.fErrorChar = TRUE;
    current.fNull = TRUE;
    current.fAbortOnError = TRUE;
    current.EofChar = 26;

    for (const auto &entry : cases) {
        const DCB dcb = serial::lineSettingsDcb(current, entry.settings, entry.inputQueue);
        const Expected actual {dcb.BaudRate, dcb.ByteSize, dcb.Parity, dcb.StopBits,
            dcb.fOutxCtsFlow != 0, dcb.fOutxDsrFlow != 0, dcb.fDtrControl, dcb.fRtsControl,
            dcb.fOutX != 0, dcb.fInX != 0, dcb.XonChar, dcb.XoffChar,
            dcb.XonLim == dcb.XoffLim ? dcb.XonLim : -1};
        checkEqual(std::string("DCB: ") + entry.name, describe(actual), describe(entry.expected));
        std::ostringstream fixed;
        fixed << "fBinary=" << dcb.fBinary << " fParity=" << dcb.fParity
              << " fDsrSensitivity=" << dcb.fDsrSensitivity << " fErrorChar=" << dcb.fErrorChar
              << " fNull=" << dcb.fNull << " fAbortOnError=" << dcb.fAbortOnError
              << " EofChar=" << int(dcb.EofChar);
        checkEqual(std::string("DCB switches: ") + entry.name, fixed.str(),
            std::string("fBinary=1 fParity=0 fDsrSensitivity=0 fErrorChar=0 fNull=0 "
                        "fAbortOnError=0 EofChar=26"));
    }
}

// What the driver made of the settings, read back from the pseudo-terminal's termios.
void testLineSettings(serial::Win32Device &device, LineEnd &lineEnd)
{
    const LineSettings plain;
    const struct
    {
        const char *name;
        LineSettings settings;
        const char *termios;
    } cases[] = {
        {"9600 8N1 without flow control", plain,
            "speed=9600 bits=8 parity=none stop=1 crtscts=0 ixon=0 ixoff=0"},
        {"hardware flow control", withFlow(plain, true, false),
            "speed=9600 bits=8 parity=none stop=1 crtscts=1 ixon=0 ixoff=0"},
        {"software flow control", withFlow(plain, false, true),
            "speed=9600 bits=8 parity=none stop=1 crtscts=0 ixon=1 ixoff=1"},
        {"115200", line(Baud115200, Data8, NoParity, OneStop),
            "speed=115200 bits=8 parity=none stop=1 crtscts=0 ixon=0 ixoff=0"},
        {"two stop bits at 4800", line(Baud4800, Data8, NoParity, TwoStop),
            "speed=4800 bits=8 parity=none stop=2 crtscts=0 ixon=0 ixoff=0"},
        {"back to 9600 8N1", plain,
            "speed=9600 bits=8 parity=none stop=1 crtscts=0 ixon=0 ixoff=0"},
    };
    for (const auto &entry : cases) {
        const std::string name = std::string("line settings: ") + entry.name;
        try {
            device.applyLineSettings(entry.settings);
        } catch (const SerialError &error) {
            check(name, false, messageOf(error.operation(), error.osCode()));
            continue;
        }
        checkEqual(name, lineEnd.askOrEmpty("termios"), std::string(entry.termios));
    }

    // The Xon/Xoff characters as the driver keeps them.
    device.applyLineSettings(withFlow(plain, false, true));
    DCB dcb {};
    dcb.DCBlength = sizeof(dcb);
    if (GetCommState(device.handle(), &dcb)) {
        std::ostringstream actual;
        actual << "xonChar=" << int(dcb.XonChar) << " xoffChar=" << int(dcb.XoffChar)
               << " fOutX=" << dcb.fOutX << " fInX=" << dcb.fInX << " fBinary=" << dcb.fBinary;
        checkEqual("DCB read back", actual.str(),
            std::string("xonChar=17 xoffChar=19 fOutX=1 fInX=1 fBinary=1"));
    } else {
        check("DCB read back", false, "GetCommState failed: " + std::to_string(GetLastError()));
    }
    device.applyLineSettings(plain);

    COMMTIMEOUTS timeouts {};
    if (GetCommTimeouts(device.handle(), &timeouts)) {
        std::ostringstream actual;
        actual << "read interval=" << timeouts.ReadIntervalTimeout
               << " read multiplier=" << timeouts.ReadTotalTimeoutMultiplier
               << " read constant=" << timeouts.ReadTotalTimeoutConstant
               << " write multiplier=" << timeouts.WriteTotalTimeoutMultiplier
               << " write constant=" << timeouts.WriteTotalTimeoutConstant;
        checkEqual("time-outs read back", actual.str(),
            std::string("read interval=4294967295 read multiplier=0 read constant=0 "
                        "write multiplier=100 write constant=1000"));
    } else {
        check("time-outs read back", false,
            "GetCommTimeouts failed: " + std::to_string(GetLastError()));
    }
}

void testWrites(serial::Win32Device &device, LineEnd &lineEnd)
{
    try {
        checkEqual("write of a command returns its size", device.write("700", 3), std::size_t(3));
        checkEqual(
            "the command arrives on the line", lineEnd.askOrEmpty("take"), std::string("700"));

        for (const char *command : {"701", "702", "703"})
            device.write(command, 3);
        checkEqual("commands in a row arrive in order", lineEnd.askOrEmpty("take"),
            std::string("701702703"));

        // More than a driver queue's worth in one write.
        std::string many;
        for (int i = 0; i < 1000; ++i)
            many += std::to_string(100 + i % 900);
        checkEqual(
            "a long write returns its size", device.write(many.data(), many.size()), many.size());
        const std::string arrived = lineEnd.askOrEmpty("take");
        check("a long write arrives whole", arrived == many,
            std::to_string(arrived.size()) + " of " + std::to_string(many.size()) + " bytes arrived"
                + (arrived == many.substr(0, arrived.size()) ? "" : ", not in order"));

        device.purge();
        checkEqual("write after a purge", device.write("704", 3), std::size_t(3));
        checkEqual(
            "the command after a purge arrives", lineEnd.askOrEmpty("take"), std::string("704"));
    } catch (const SerialError &error) {
        check("writes", false, messageOf(error.operation(), error.osCode()));
    }
}

// The program's close drops unread input and then releases the port: a code written just before
// must still reach the line. The loss was a race, so the close is repeated.
void testCloseKeepsWrittenCodes(const std::string &port, LineEnd &lineEnd)
{
    int lost = 0;
    std::string last;
    for (int round = 0; round < 20; ++round) {
        serial::Win32Device device;
        if (!openPort(device, port, "port opens for a close after a write"))
            return;
        const std::string code = std::to_string(700 + round);
        try {
            device.write(code.data(), code.size());
            device.purge();
        } catch (const SerialError &error) {
            check("write, then close", false, messageOf(error.operation(), error.osCode()));
            return;
        }
        device.close();
        const std::string arrived = lineEnd.askOrEmpty("take");
        if (arrived != code) {
            ++lost;
            last = "'" + arrived + "' for '" + code + "'";
        }
    }
    check("a close keeps the codes written before it", lost == 0,
        std::to_string(lost) + " of 20 lost, last " + last);
}

std::string withoutFiller(const std::string &bytes)
{
    std::string kept;
    std::copy_if(
        bytes.begin(), bytes.end(), std::back_inserter(kept), [](char c) { return c != '.'; });
    return kept;
}

// A line that stops taking bytes (the board stops reading, or sends XOFF with software flow
// control): the first write waits out its time-out and fails, later writes fail at once with the
// same code, the first write after the line is free goes through, and the board has received
// whole writes only, also of one that the time-out cut.
void testStalledLine(const std::string &port, LineEnd &lineEnd)
{
    for (const bool xoff : {false, true}) {
        const std::string how = xoff ? "XOFF: " : "reader stopped: ";
        serial::Win32Device device;
        if (!openPort(device, port, how + "port opens"))
            return;
        if (xoff) {
            device.applyLineSettings(withFlow(LineSettings(), false, true));
            lineEnd.askOrEmpty("xoff");
        } else {
            lineEnd.askOrEmpty("stop");
        }
        ULONGLONG began = GetTickCount64();
        expectError(
            how + "a write fails at its time-out", [&] { device.write("750", 3); },
            Operation::Write, ERROR_TIMEOUT);
        const ULONGLONG waited = GetTickCount64() - began;
        check(how + "the first write waited its time-out", waited >= 1250 && waited < 10000,
            std::to_string(waited) + " ms");
        began = GetTickCount64();
        expectError(
            how + "the next write fails with the same code", [&] { device.write("800", 3); },
            Operation::Write, ERROR_TIMEOUT);
        const ULONGLONG again = GetTickCount64() - began;
        check(how + "the next write fails at once", again < 500, std::to_string(again) + " ms");

        std::string line = lineEnd.askOrEmpty(xoff ? "xon" : "take");
        line = xoff ? std::string() : line;
        try {
            checkEqual(how + "the first write after the stall goes", device.write("850", 3),
                std::size_t(3));
        } catch (const SerialError &error) {
            check(how + "the first write after the stall goes", false,
                messageOf(error.operation(), error.osCode()));
        }
        line += lineEnd.askOrEmpty("take");
        checkEqual(how + "only the write after the stall arrived", withoutFiller(line),
            std::string("850"));
    }

    // A write cut by its time-out: the queue has room for one block of it.
    serial::Win32Device device;
    if (!openPort(device, port, "cut write: port opens"))
        return;
    WriteTimeouts oneSecond;
    oneSecond.totalMultiplierMs = 0;
    device.applyTimeouts(oneSecond);
    lineEnd.askOrEmpty("stop");
    lineEnd.askOrEmpty("free");
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += std::to_string(100 + i % 900);
    SerialError error(Operation::Open, 0);
    if (catchError(
            "cut write: fails at its time-out", [&] { device.write(many.data(), many.size()); },
            &error)) {
        check("cut write: fails at its time-out",
            error.operation() == Operation::Write && error.osCode() == ERROR_TIMEOUT,
            messageOf(error.operation(), error.osCode()));
    }
    std::string line = lineEnd.askOrEmpty("take");
    check("cut write: part of it went",
        !withoutFiller(line).empty() && withoutFiller(line).size() < many.size(),
        std::to_string(withoutFiller(line).size()) + " bytes went");
    try {
        device.write("999", 3);
    } catch (const SerialError &caught) {
        check("cut write: the next write goes", false,
            messageOf(caught.operation(), caught.osCode()));
    }
    line += lineEnd.askOrEmpty("take");
    const std::string arrived = withoutFiller(line);
    check("cut write: its rest went first, whole", arrived == many + "999",
        std::to_string(arrived.size()) + " of " + std::to_string(many.size() + 3) + " bytes arrived"
            + (arrived == (many + "999").substr(0, arrived.size()) ? "" : ", not in order"));

    // A close with output held by the stopped line ends within the bound.
    lineEnd.askOrEmpty("stop");
    try {
        device.write("700", 3);
    } catch (const SerialError &) {
        // the stall fails it; the close comes next
    }
    const ULONGLONG began = GetTickCount64();
    device.close();
    const ULONGLONG closing = GetTickCount64() - began;
    check("a close on a stalled line ends within the bound", closing < 2500,
        std::to_string(closing) + " ms");
    lineEnd.askOrEmpty("take");
}

void testHangUp(const std::string &port, LineEnd &lineEnd)
{
    serial::Win32Device device;
    if (!openPort(device, port, "port opens again after close"))
        return;
    check("a live line is not gone", !device.isGone());
    std::string answer;
    if (!lineEnd.ask("hangup", &answer)) {
        check("write on a hung-up line fails", false, "the pty helper did not answer");
        return;
    }
    SerialError error(Operation::Open, 0);
    if (!catchError(
            "write on a hung-up line fails", [&] { device.write("700", 3); }, &error))
        return;
    const std::string message = messageOf(error.operation(), error.osCode());
    const std::string prefix = "WriteFile function failed (win error code: ";
    check("write on a hung-up line fails",
        error.operation() == Operation::Write && error.osCode() != 0
            && message.compare(0, prefix.size(), prefix) == 0,
        "got " + std::string(operationName(error.operation())) + " '" + message + "'");
    std::printf("     (the hung-up write gave: %s)\n", message.c_str());
    check("a hung-up line is gone", device.isGone(), "after " + message);
    device.close();
    check("close after a failed write", !device.isOpen());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <port> <exchange folder>\n", argc ? argv[0] : "tst");
        return 2;
    }
    const std::string port = argv[1];
    LineEnd lineEnd(argv[2]);

    testPortList(port);
    testPortListChanges();
    testOpenFailures();
    testClosedDevice();
    testDcbFromSettings();
    {
        auto device = serial::makeDevice();
        check("makeDevice gives the Win32 backend",
            dynamic_cast<serial::Win32Device *>(device.get()) != nullptr);
    }
    {
        serial::Win32Device device;
        if (openPort(device, port, "port opens and takes the usual set-up")) {
            testLineSettings(device, lineEnd);
            testWrites(device, lineEnd);
            device.close();
            check("close", !device.isOpen());
        }
    }
    testCloseKeepsWrittenCodes(port, lineEnd);
    testStalledLine(port, lineEnd);
    testHangUp(port, lineEnd);

    std::printf("Totals: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
