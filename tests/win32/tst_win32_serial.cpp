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
    case Operation::Read:
        return "Read";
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
        {"write", [&] { device.writeSome("700", 3); }, Operation::Write},
        {"purge", [&] { device.purge(); }, Operation::Purge},
        {"startReading", [&] { device.startReading(); }, Operation::Read},
        {"readSome",
            [&] {
                char byte = 0;
                device.readSome(&byte, 1);
            },
            Operation::Read},
    };
    for (const auto &entry : cases) {
        expectError(std::string(entry.name) + " on a closed device", entry.action, entry.operation,
            ERROR_INVALID_HANDLE);
    }
    checkEqual("write error message on a closed device",
        messageOf(Operation::Write, ERROR_INVALID_HANDLE),
        std::string("WriteFile function failed (win error code: 6)"));
    check("a closed device restarts no board", !device.mayRestartBoard());
    check("a closed device is not read", device.inputReadiness().kind == serial::Readiness::None);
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

// Drives an output over the device as the program's port does on the GUI thread: a write hands
// its code over and returns, the event of the write in flight is waited on a moment at a time and
// then what waits is moved on, and a line that took nothing for kStallTime while bytes waited
// counts as stalled. Keeps the longest any one call into the output took.
class Driver
{
public:
    explicit Driver(serial::Win32Device &device)
        : m_device(device)
    { }

    // Throws the output's SerialError.
    void write(const std::string &code)
    {
        timed([&] { m_output.write(code.data(), code.size(), writeSome()); });
        follow();
    }
    // Runs the loop for the given time.
    void run(ULONGLONG ms)
    {
        const ULONGLONG until = GetTickCount64() + ms;
        while (GetTickCount64() < until)
            turn();
    }
    // Runs the loop until nothing waits; false when that takes longer than the given time.
    bool drain(ULONGLONG ms)
    {
        const ULONGLONG until = GetTickCount64() + ms;
        while (!m_output.waiting().empty() && GetTickCount64() < until)
            turn();
        return m_output.waiting().empty();
    }

    serial::Output &output() { return m_output; }
    int stalls() const { return m_stalls; }
    ULONGLONG longestCall() const { return m_longestCall; }

private:
    serial::WriteSome writeSome()
    {
        return [this](const char *data, std::size_t size) {
            const std::size_t went = m_device.writeSome(data, size);
            if (went > 0)
                m_since = GetTickCount64();
            return went;
        };
    }
    template<class Call> void timed(Call &&call)
    {
        const ULONGLONG began = GetTickCount64();
        try {
            call();
        } catch (...) {
            m_longestCall = std::max(m_longestCall, GetTickCount64() - began);
            follow();
            throw;
        }
        m_longestCall = std::max(m_longestCall, GetTickCount64() - began);
    }
    void follow()
    {
        if (m_output.waiting().empty())
            m_waited = false;
        else if (!m_waited) {
            m_waited = true;
            m_since = GetTickCount64();
        }
    }
    void turn()
    {
        const serial::Readiness ready = m_device.readiness();
        if (!m_output.waiting().empty() && ready.kind == serial::Readiness::Signalled)
            WaitForSingleObject(reinterpret_cast<HANDLE>(ready.handle), 5);
        else
            Sleep(1);
        if (m_output.waiting().empty())
            return;
        timed([&] { m_output.move(writeSome()); });
        follow();
        if (!m_output.stalled() && !m_output.waiting().empty()
            && GetTickCount64() - m_since >= ULONGLONG(serial::kStallTime.count())) {
            m_output.markStalled();
            ++m_stalls;
        }
    }

    serial::Win32Device &m_device;
    serial::Output m_output;
    ULONGLONG m_since = 0;
    bool m_waited = false;
    int m_stalls = 0;
    ULONGLONG m_longestCall = 0;
};

// Hands all the bytes to the device, waiting on the event of each write in flight; false when
// they have not all gone within ten seconds.
bool writeAll(serial::Win32Device &device, const std::string &bytes)
{
    std::size_t went = 0;
    const ULONGLONG until = GetTickCount64() + 10000;
    while (went < bytes.size() && GetTickCount64() < until) {
        went += device.writeSome(bytes.data() + went, bytes.size() - went);
        if (went < bytes.size())
            WaitForSingleObject(reinterpret_cast<HANDLE>(device.readiness().handle), 100);
    }
    return went == bytes.size();
}

void testWrites(serial::Win32Device &device, LineEnd &lineEnd)
{
    try {
        check("a write of a command goes", writeAll(device, "700"));
        checkEqual(
            "the command arrives on the line", lineEnd.askOrEmpty("take"), std::string("700"));

        for (const char *command : {"701", "702", "703"})
            writeAll(device, command);
        checkEqual("commands in a row arrive in order", lineEnd.askOrEmpty("take"),
            std::string("701702703"));

        // More than a driver queue's worth, and many writes in flight one after another.
        std::string many;
        for (int i = 0; i < 1000; ++i)
            many += std::to_string(100 + i % 900);
        check("a long write goes", writeAll(device, many));
        const std::string arrived = lineEnd.askOrEmpty("take");
        check("a long write arrives whole", arrived == many,
            std::to_string(arrived.size()) + " of " + std::to_string(many.size()) + " bytes arrived"
                + (arrived == many.substr(0, arrived.size()) ? "" : ", not in order"));

        device.purge();
        check("write after a purge", writeAll(device, "704"));
        checkEqual(
            "the command after a purge arrives", lineEnd.askOrEmpty("take"), std::string("704"));
    } catch (const SerialError &error) {
        check("writes", false, messageOf(error.operation(), error.osCode()));
    }
}

// Waits for the input's event and reads until the bytes wanted have come; what came, when ten
// seconds have passed first.
std::string readUntil(serial::Win32Device &device, std::size_t wanted)
{
    std::string got;
    const ULONGLONG until = GetTickCount64() + 10000;
    while (got.size() < wanted && GetTickCount64() < until) {
        const serial::Readiness ready = device.inputReadiness();
        if (ready.kind != serial::Readiness::Signalled)
            break;
        if (WaitForSingleObject(reinterpret_cast<HANDLE>(ready.handle), 100) != WAIT_OBJECT_0)
            continue;
        char buffer[4];
        for (std::size_t n; (n = device.readSome(buffer, sizeof buffer)) > 0;)
            got.append(buffer, n);
    }
    return got;
}

// The port may restart its board when the settings raise DTR. Its input is read only while it
// is watched: the event of the wait for input says when the board's bytes came, a read takes
// them without waiting, also in pieces, and a new wait follows by itself; the port is not read
// before or after.
void testReads(const std::string &port, LineEnd &lineEnd)
{
    serial::Win32Device device;
    if (!openPort(device, port, "reads: port opens"))
        return;
    try {
        check("DTR off: no restart", !device.mayRestartBoard());
        check(
            "not read before it is asked", device.inputReadiness().kind == serial::Readiness::None);
        for (const DtrControl dtr : {DtrOn, DtrHandshake}) {
            LineSettings raised;
            raised.flow.dtrControl = dtr;
            device.applyLineSettings(raised);
            check(std::string("DTR ") + (dtr == DtrOn ? "on" : "handshake")
                    + ": the board may restart",
                device.mayRestartBoard());
        }

        device.purge();
        device.startReading();
        char byte = 0;
        checkEqual("nothing to read yet", device.readSome(&byte, 1), std::size_t(0));
        const serial::Readiness ready = device.inputReadiness();
        check("the wait for input is in flight",
            ready.kind == serial::Readiness::Signalled
                && WaitForSingleObject(reinterpret_cast<HANDLE>(ready.handle), 0) == WAIT_TIMEOUT);
        const std::string greeting = "LatasRGB\r\n";
        for (const char *round : {"the greeting is read", "a second greeting is read too"}) {
            lineEnd.askOrEmpty("greet");
            checkEqual(round, readUntil(device, greeting.size()), greeting);
            check(std::string(round) + ", and a new wait is in flight",
                WaitForSingleObject(reinterpret_cast<HANDLE>(ready.handle), 0) == WAIT_TIMEOUT);
        }

        device.stopReading();
        check("stopped, the port is not read",
            device.inputReadiness().kind == serial::Readiness::None);
        lineEnd.askOrEmpty("greet");
        Sleep(200);
        device.purge();
        device.startReading();
        lineEnd.askOrEmpty("greet");
        std::string read = readUntil(device, greeting.size());
        Sleep(200);
        read += readUntil(device, 0);
        char more[32];
        read.append(more, device.readSome(more, sizeof more));
        checkEqual("what came while it was not read is dropped with the input", read, greeting);
        check("and writes go on meanwhile", writeAll(device, "700"));
        checkEqual(
            "the code after the reads arrives", lineEnd.askOrEmpty("take"), std::string("700"));
    } catch (const SerialError &error) {
        check("reads", false, messageOf(error.operation(), error.osCode()));
    }
    device.close();
    check("a port read until its close closes", !device.isOpen());
}

// The program's close drops unread input and then releases the port: a code written just before,
// still in flight or waiting in the output, must still reach the line. The loss was a race, so
// the close is repeated.
void testCloseKeepsWrittenCodes(const std::string &port, LineEnd &lineEnd)
{
    int lost = 0;
    std::string last;
    for (int round = 0; round < 20; ++round) {
        serial::Win32Device device;
        if (!openPort(device, port, "port opens for a close after a write"))
            return;
        serial::Output output;
        const std::string code = std::to_string(700 + round);
        try {
            output.write(code.data(), code.size(),
                [&](const char *data, std::size_t size) { return device.writeSome(data, size); });
            device.purge();
        } catch (const SerialError &error) {
            check("write, then close", false, messageOf(error.operation(), error.osCode()));
            return;
        }
        device.close(output.waiting());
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

// A line that stops taking bytes or takes them slowly, as on Linux: no call waits; a second of the
// line (320 codes at 9600 baud) waits and the writes beyond it fail at once; a line that has taken
// nothing for a second is stalled once and refuses writes until it moves; once it drains, every
// code that waited arrives whole and in order.
void testStalledLine(const std::string &port, LineEnd &lineEnd)
{
    const struct
    {
        const char *name;
        const char *hold; // the helper's command that holds the line
        const char *free; // and the one that frees it after 3 s
        int codesARound; // written every few milliseconds: past the bound within a second
        int stalls; // -1: not counted (a slow line may pause longer than a second)
    } rows[] = {
        {"reader stopped, drains after 3 s: ", "stop", "take", 4, 1},
        {"XOFF from the board, XON after 3 s: ", "xoff", "xon", 4, 1},
        {"slow-draining line: ", "slow", "take", 20, -1},
    };
    for (const auto &row : rows) {
        const std::string how = row.name;
        serial::Win32Device device;
        if (!openPort(device, port, how + "port opens"))
            return;
        if (std::string(row.hold) == "xoff")
            device.applyLineSettings(withFlow(LineSettings(), false, true));
        lineEnd.askOrEmpty(row.hold);
        Driver driver(device);
        std::string sent;
        std::string refusals;
        int code = 0;
        const ULONGLONG began = GetTickCount64();
        while (GetTickCount64() - began < 3000) {
            for (int i = 0; i < row.codesARound; ++i, ++code) {
                const std::string digits = std::to_string(100 + code % 900);
                try {
                    driver.write(digits);
                    sent += digits;
                } catch (const SerialError &error) {
                    const std::string message = messageOf(error.operation(), error.osCode());
                    if (refusals.find(message) == std::string::npos)
                        refusals += message + ";";
                }
            }
            driver.run(1);
        }
        const std::string freed = lineEnd.askOrEmpty(row.free);
        std::string line = std::string(row.free) == "take" ? freed : std::string();
        check(how + "what waited drains", driver.drain(10000),
            std::to_string(driver.output().waiting().size()) + " bytes still wait");
        line = withoutFiller(line + lineEnd.askOrEmpty("take"));
        check(how + "every code that waited arrived whole, in order", line == sent,
            std::to_string(line.size()) + " of " + std::to_string(sent.size()) + " bytes"
                + (line == sent.substr(0, line.size()) ? "" : ", not in order"));
        // A held line takes exactly a second of the line; a slow one more, as it moves.
        if (row.stalls >= 0)
            checkEqual(how + "a second of the line waited", sent.size(),
                serial::outputLimit(LineSettings()));
        check(how + "the codes past it were refused",
            !sent.empty() && sent.size() < std::size_t(code) * 3,
            std::to_string(sent.size() / 3) + " of " + std::to_string(code) + " codes went");
        checkEqual(how + "refused with the time-out's error", refusals,
            messageOf(Operation::Write, ERROR_TIMEOUT) + ";");
        if (row.stalls >= 0)
            checkEqual(how + "stalled once", driver.stalls(), row.stalls);
        check(how + "no call waited", driver.longestCall() < 200,
            std::to_string(driver.longestCall()) + " ms");
        try {
            driver.write("999");
            check(how + "the next code goes at once",
                driver.drain(2000) && withoutFiller(lineEnd.askOrEmpty("take")) == "999");
        } catch (const SerialError &error) {
            check(how + "the next code goes at once", false,
                messageOf(error.operation(), error.osCode()));
        }
    }

    // A close with codes waiting on the stopped line ends within the bound.
    serial::Win32Device device;
    if (!openPort(device, port, "close on a stalled line: port opens"))
        return;
    lineEnd.askOrEmpty("stop");
    Driver driver(device);
    for (int i = 0; i < 300; ++i)
        driver.write("700");
    const ULONGLONG began = GetTickCount64();
    device.close(driver.output().waiting());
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
    // The write fails when it is handed over, or when the write in flight ends.
    SerialError error(Operation::Open, 0);
    if (!catchError(
            "write on a hung-up line fails", [&] { writeAll(device, "700"); }, &error))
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
    testReads(port, lineEnd);
    testCloseKeepsWrittenCodes(port, lineEnd);
    testStalledLine(port, lineEnd);
    testHangUp(port, lineEnd);

    std::printf("Totals: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
