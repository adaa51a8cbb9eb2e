#include "serial_device_win32.h"

#include <algorithm>

namespace serial {

namespace {

[[noreturn]] void fail(Operation operation, DWORD code)
{
    throw SerialError(operation, static_cast<int>(code));
}

[[noreturn]] void failWithLastError(Operation operation)
{
    fail(operation, GetLastError());
}

BYTE parityValue(Parity parity)
{
    switch (parity) {
    case NoParity:
        return NOPARITY;
    case OddParity:
        return ODDPARITY;
    case EvenParity:
        return EVENPARITY;
    case MarkParity:
        return MARKPARITY;
    case SpaceParity:
        return SPACEPARITY;
    }
    return NOPARITY;
}

BYTE stopBitsValue(StopBits bits)
{
    switch (bits) {
    case OneStop:
        return ONESTOPBIT;
    case OneAndHalfStop:
        return ONE5STOPBITS;
    case TwoStop:
        return TWOSTOPBITS;
    }
    return ONESTOPBIT;
}

DWORD dtrControlValue(DtrControl control)
{
    switch (control) {
    case DtrOff:
        return DTR_CONTROL_DISABLE;
    case DtrOn:
        return DTR_CONTROL_ENABLE;
    case DtrHandshake:
        return DTR_CONTROL_HANDSHAKE;
    }
    return DTR_CONTROL_DISABLE;
}

DWORD rtsControlValue(RtsControl control)
{
    switch (control) {
    case RtsOff:
        return RTS_CONTROL_DISABLE;
    case RtsOn:
        return RTS_CONTROL_ENABLE;
    case RtsHandshake:
        return RTS_CONTROL_HANDSHAKE;
    case RtsToggle:
        return RTS_CONTROL_TOGGLE;
    }
    return RTS_CONTROL_DISABLE;
}

std::wstring widen(const std::string &text)
{
    if (text.empty())
        return std::wstring();
    const int length = MultiByteToWideChar(
        CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
        wide.data(), length);
    return wide;
}

// The driver's output queue of an open port, for the close.
class Win32OutputQueue final : public OutputQueue
{
public:
    explicit Win32OutputQueue(HANDLE handle)
        : m_handle(handle)
    { }

    long queuedBytes() override
    {
        DWORD errors = 0;
        COMSTAT status {};
        // A device that has gone fails the request: nothing can leave.
        if (!ClearCommError(m_handle, &errors, &status))
            return -1;
        return static_cast<long>(std::min<DWORD>(status.cbOutQue, 0x7FFFFFFF));
    }
    void pause() override { Sleep(2); }
    Clock::time_point now() override { return Clock::now(); }
    // FlushFileBuffers has no time-out; what a held line keeps is dropped instead.
    void discard() override { PurgeComm(m_handle, PURGE_TXABORT | PURGE_TXCLEAR); }

private:
    HANDLE m_handle;
};

} // namespace

int timedOutCode()
{
    return ERROR_TIMEOUT;
}

std::wstring win32DevicePath(const std::string &portName)
{
    const std::wstring name = widen(portName);
    if (name.rfind(L"\\\\.\\", 0) == 0)
        return name;
    return L"\\\\.\\" + name;
}

bool namesSamePort(const std::string &first, const std::string &second)
{
    const std::wstring a = win32DevicePath(first);
    const std::wstring b = win32DevicePath(second);
    return CompareStringOrdinal(
               a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE)
        == CSTR_EQUAL;
}

DCB lineSettingsDcb(const DCB &current, const LineSettings &settings, int inputQueueSize)
{
    DCB dcb = current;
    dcb.DCBlength = sizeof(dcb);
    const FlowSettings &flow = settings.flow;
    const int rate = baudRateValue(settings.baudRate, settings.customBaudRate);
    dcb.BaudRate = static_cast<DWORD>(rate > 0 ? rate : 0);
    dcb.ByteSize = static_cast<BYTE>(dataBitsValue(settings.dataBits));
    dcb.Parity = parityValue(settings.parity);
    dcb.StopBits = stopBitsValue(settings.stopBits);
    dcb.fBinary = TRUE;
    // Received bytes are never looked at, so their parity is not checked either.
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = flow.outCtsFlow ? TRUE : FALSE;
    dcb.fOutxDsrFlow = flow.outDsrFlow ? TRUE : FALSE;
    dcb.fDtrControl = dtrControlValue(flow.dtrControl);
    dcb.fRtsControl = rtsControlValue(flow.rtsControl);
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = flow.xonXoffOut ? TRUE : FALSE;
    dcb.fInX = flow.xonXoffIn ? TRUE : FALSE;
    dcb.XonChar = flow.xonChar;
    dcb.XoffChar = flow.xoffChar;
    // Xoff is sent when the input queue has a quarter of its room left, Xon once it holds no more
    // than a quarter.
    const int limit = std::clamp(inputQueueSize / 4, 0, 0xFFFF);
    dcb.XonLim = static_cast<WORD>(limit);
    dcb.XoffLim = static_cast<WORD>(limit);
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    return dcb;
}

Win32Device::~Win32Device()
{
    close();
}

void Win32Device::open(const std::string &portName)
{
    if (isOpen())
        return;
    if (!portName.empty() && widen(portName).empty())
        fail(Operation::Open, ERROR_NO_UNICODE_TRANSLATION);
    const std::wstring path = win32DevicePath(portName);
    // Share mode 0: nobody else may hold the port while it is open here.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
        OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        failWithLastError(Operation::Open);
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) {
        const DWORD code = GetLastError();
        CloseHandle(handle);
        fail(Operation::Open, code);
    }
    m_handle = handle;
    m_writeEvent = event;
    m_foundDcb.DCBlength = sizeof(m_foundDcb);
    m_lineFound = GetCommState(handle, &m_foundDcb) && GetCommTimeouts(handle, &m_foundTimeouts);
}

void Win32Device::setupQueues(int inputSize, int outputSize)
{
    if (!isOpen())
        fail(Operation::SetupQueues, ERROR_INVALID_HANDLE);
    if (inputSize <= 0 || outputSize <= 0)
        fail(Operation::SetupQueues, ERROR_INVALID_PARAMETER);
    if (!SetupComm(m_handle, static_cast<DWORD>(inputSize), static_cast<DWORD>(outputSize)))
        failWithLastError(Operation::SetupQueues);
    m_inputQueueSize = inputSize;
}

void Win32Device::applyLineSettings(const LineSettings &settings)
{
    if (!isOpen())
        fail(Operation::SetLineSettings, ERROR_INVALID_HANDLE);
    const int rate = baudRateValue(settings.baudRate, settings.customBaudRate);
    if (rate <= 0)
        fail(Operation::SetLineSettings, ERROR_INVALID_PARAMETER);

    DCB dcb {};
    dcb.DCBlength = sizeof(dcb);
    if (!GetCommState(m_handle, &dcb))
        failWithLastError(Operation::SetLineSettings);

    dcb = lineSettingsDcb(dcb, settings, m_inputQueueSize);
    if (!SetCommState(m_handle, &dcb))
        failWithLastError(Operation::SetLineSettings);
    m_settings = settings;
    m_dtrRaised = settings.flow.dtrControl != DtrOff;
}

void Win32Device::applyTimeouts(const WriteTimeouts &timeouts)
{
    if (!isOpen())
        fail(Operation::SetTimeouts, ERROR_INVALID_HANDLE);
    COMMTIMEOUTS values {};
    // A read returns at once with what is queued: the wait for input is WaitCommEvent's.
    values.ReadIntervalTimeout = MAXDWORD;
    values.ReadTotalTimeoutMultiplier = 0;
    values.ReadTotalTimeoutConstant = 0;
    values.WriteTotalTimeoutMultiplier = static_cast<DWORD>(timeouts.totalMultiplierMs);
    values.WriteTotalTimeoutConstant = static_cast<DWORD>(timeouts.totalConstantMs);
    if (!SetCommTimeouts(m_handle, &values))
        failWithLastError(Operation::SetTimeouts);
}

std::size_t Win32Device::writeSome(const char *data, std::size_t size)
{
    m_lastWriteError = 0;
    try {
        if (!isOpen())
            fail(Operation::Write, ERROR_INVALID_HANDLE);
        if (!m_inFlight.empty()) {
            std::size_t went = 0;
            if (!endWrite(&went))
                return 0;
            // What the ended write took is counted first; the rest is offered again.
            if (went > 0)
                return went;
        }
        return size > 0 ? startWrite(data, size) : 0;
    } catch (const SerialError &error) {
        m_lastWriteError = static_cast<DWORD>(error.osCode());
        throw;
    }
}

// Whether the write in flight has ended, and how many of its bytes went.
bool Win32Device::endWrite(std::size_t *went)
{
    DWORD written = 0;
    const BOOL ended = GetOverlappedResult(m_handle, &m_overlapped, &written, FALSE);
    const DWORD code = ended ? ERROR_SUCCESS : GetLastError();
    if (code == ERROR_IO_INCOMPLETE)
        return false;
    m_inFlight.clear();
    // Windows ends a write that its time-out cut with success and fewer bytes, Wine with
    // ERROR_TIMEOUT: the bytes not taken are offered again.
    if (code != ERROR_SUCCESS && code != ERROR_TIMEOUT)
        fail(Operation::Write, code);
    *went = written;
    return true;
}

// Starts a write of the first bytes; returns how many went when it ended at once, else 0 with the
// write in flight.
std::size_t Win32Device::startWrite(const char *data, std::size_t size)
{
    const std::size_t tenthOfASecond = std::max<std::size_t>(1, outputLimit(m_settings) / 10);
    m_inFlight.assign(data, std::min({size, tenthOfASecond, std::size_t(0x7FFFFFFF)}));
    m_overlapped = OVERLAPPED {};
    m_overlapped.hEvent = m_writeEvent;
    ResetEvent(m_writeEvent);
    // With overlapped I/O the count comes from the OVERLAPPED, not from WriteFile.
    if (!WriteFile(m_handle, m_inFlight.data(), static_cast<DWORD>(m_inFlight.size()), nullptr,
            &m_overlapped)
        && GetLastError() != ERROR_IO_PENDING) {
        const DWORD code = GetLastError();
        m_inFlight.clear();
        fail(Operation::Write, code);
    }
    std::size_t went = 0;
    return endWrite(&went) ? went : 0;
}

Readiness Win32Device::readiness() const
{
    if (!isOpen())
        return Readiness {};
    return Readiness {Readiness::Signalled, reinterpret_cast<std::intptr_t>(m_writeEvent)};
}

// Cancels the write in flight and waits for its end, so that its buffer may go.
void Win32Device::abandonWrite() noexcept
{
    if (m_inFlight.empty())
        return;
    CancelIoEx(m_handle, &m_overlapped);
    DWORD written = 0;
    GetOverlappedResult(m_handle, &m_overlapped, &written, TRUE);
    m_inFlight.clear();
}

bool Win32Device::mayRestartBoard() const
{
    return isOpen() && m_dtrRaised;
}

void Win32Device::startReading()
{
    if (!isOpen())
        fail(Operation::Read, ERROR_INVALID_HANDLE);
    if (m_reading)
        return;
    for (HANDLE *event : {&m_inputEvent, &m_readEvent}) {
        if (!*event)
            *event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!*event)
            failWithLastError(Operation::Read);
    }
    if (!SetCommMask(m_handle, EV_RXCHAR))
        failWithLastError(Operation::Read);
    m_reading = true;
    try {
        waitForInput();
    } catch (const SerialError &) {
        stopReading();
        throw;
    }
}

// Starts the wait for a received character; one that ends at once leaves the event signalled,
// so that the loop reads at once too.
void Win32Device::waitForInput()
{
    m_inputWait = OVERLAPPED {};
    m_inputWait.hEvent = m_inputEvent;
    m_inputEvents = 0;
    ResetEvent(m_inputEvent);
    if (WaitCommEvent(m_handle, &m_inputEvents, &m_inputWait)) {
        SetEvent(m_inputEvent);
        return;
    }
    if (GetLastError() != ERROR_IO_PENDING)
        failWithLastError(Operation::Read);
    m_inputWaitInFlight = true;
}

std::size_t Win32Device::readSome(char *data, std::size_t size)
{
    if (!isOpen())
        fail(Operation::Read, ERROR_INVALID_HANDLE);
    DWORD waitFailure = ERROR_SUCCESS;
    if (m_inputWaitInFlight) {
        DWORD ignored = 0;
        const BOOL ended = GetOverlappedResult(m_handle, &m_inputWait, &ignored, FALSE);
        const DWORD code = ended ? ERROR_SUCCESS : GetLastError();
        if (code != ERROR_IO_INCOMPLETE) {
            m_inputWaitInFlight = false;
            waitFailure = code;
        }
    }
    const std::size_t got = readQueued(data, size);
    // Wine ends the wait on a line without modem lines as cancelled when bytes come, and now and
    // then with none; a wait that keeps failing with nothing to read is a failure to tell, not
    // one to wait on again and again.
    if (got > 0 || waitFailure == ERROR_SUCCESS)
        m_failedWaits = 0;
    else if (++m_failedWaits > kMostFailedWaits)
        fail(Operation::Read, waitFailure);
    // Nothing queued: the next byte ends a new wait.
    if (got == 0 && m_reading && !m_inputWaitInFlight)
        waitForInput();
    return got;
}

// What the driver has queued, without waiting: no more than it says it holds, which a read takes
// at once. (An overlapped read that finds nothing does not end at once under Wine, whatever the
// time-outs say.)
std::size_t Win32Device::readQueued(char *data, std::size_t size)
{
    DWORD errors = 0;
    COMSTAT status {};
    if (!ClearCommError(m_handle, &errors, &status))
        failWithLastError(Operation::Read);
    size = std::min<std::size_t>(size, status.cbInQue);
    if (size == 0)
        return 0;
    OVERLAPPED overlapped {};
    overlapped.hEvent = m_readEvent;
    ResetEvent(m_readEvent);
    if (!ReadFile(m_handle, data, static_cast<DWORD>(std::min<std::size_t>(size, 0x7FFFFFFF)),
            nullptr, &overlapped)
        && GetLastError() != ERROR_IO_PENDING) {
        failWithLastError(Operation::Read);
    }
    DWORD got = 0;
    if (!GetOverlappedResult(m_handle, &overlapped, &got, TRUE))
        failWithLastError(Operation::Read);
    return got;
}

Readiness Win32Device::inputReadiness() const
{
    if (!isOpen() || !m_reading)
        return Readiness {};
    return Readiness {Readiness::Signalled, reinterpret_cast<std::intptr_t>(m_inputEvent)};
}

// Ends the wait for input: a new mask ends it at once, and it is waited for, so that the mask it
// fills may go.
void Win32Device::stopReading() noexcept
{
    if (!m_reading)
        return;
    SetCommMask(m_handle, 0);
    if (m_inputWaitInFlight) {
        CancelIoEx(m_handle, &m_inputWait);
        DWORD ignored = 0;
        GetOverlappedResult(m_handle, &m_inputWait, &ignored, TRUE);
    }
    m_inputWaitInFlight = false;
    m_reading = false;
    m_failedWaits = 0;
}

bool Win32Device::isGone() const
{
    if (!isOpen())
        return false;
    switch (m_lastWriteError) {
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
        return true;
    default:
        break;
    }
    DWORD errors = 0;
    COMSTAT status {};
    return !ClearCommError(m_handle, &errors, &status);
}

void Win32Device::purge()
{
    if (!isOpen())
        fail(Operation::Purge, ERROR_INVALID_HANDLE);
    // Input only: output already written is left to leave (see close()).
    if (!PurgeComm(m_handle, PURGE_RXABORT | PURGE_RXCLEAR))
        failWithLastError(Operation::Purge);
}

void Win32Device::close(std::string_view unsent) noexcept
{
    if (isOpen()) {
        stopReading();
        Win32OutputQueue queue(m_handle);
        drainOutput(queue, m_settings, unsent,
            [this](const char *data, std::size_t size) { return writeSome(data, size); });
        abandonWrite();
        if (m_lineFound) {
            SetCommState(m_handle, &m_foundDcb);
            SetCommTimeouts(m_handle, &m_foundTimeouts);
        }
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
    m_lineFound = false;
    m_lastWriteError = 0;
    m_dtrRaised = false;
    for (HANDLE *event : {&m_writeEvent, &m_inputEvent, &m_readEvent}) {
        if (*event)
            CloseHandle(*event);
        *event = nullptr;
    }
}

std::unique_ptr<Device> makeDevice()
{
    return std::make_unique<Win32Device>();
}

} // namespace serial
