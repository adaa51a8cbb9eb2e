#include "browser_opening.h"

#include <QDir>
#include <QFileInfo>
#include <QWinEventNotifier>

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

namespace {

// The file name of the program behind a process handle, in lower case; empty when unknown.
QString programOf(HANDLE process)
{
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    if (!QueryFullProcessImageNameW(process, 0, path, &size))
        return {};
    return QFileInfo(QString::fromWCharArray(path, int(size))).fileName().toLower();
}

// A started program's handle, watched for its end and closed when the watch goes (which leaves
// the program running).
class ProcessWatch : public QObject
{
public:
    ProcessWatch(HANDLE process, QObject *parent)
        : QObject(parent)
        , m_process(process)
        , m_ended(process, this)
    { }
    ~ProcessWatch() override { CloseHandle(m_process); }

    QWinEventNotifier &ended() { return m_ended; }
    DWORD exitCode() const
    {
        DWORD code = 1;
        GetExitCodeProcess(m_process, &code);
        return code;
    }

private:
    HANDLE m_process;
    QWinEventNotifier m_ended;
};

// The shell's answer, with COM set up as the shell's extensions need it.
bool shellOpen(const QString &file, HANDLE *process)
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring path = QDir::toNativeSeparators(file).toStdWString();
    SHELLEXECUTEINFOW execute {};
    execute.cbSize = sizeof execute;
    // No box of the shell's own: the caller says what went wrong.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    execute.lpVerb = L"open";
    execute.lpFile = path.c_str();
    execute.nShow = SW_SHOWNORMAL;
    const bool opened = ShellExecuteExW(&execute);
    if (SUCCEEDED(com))
        CoUninitialize();
    *process = opened ? execute.hProcess : nullptr;
    return opened;
}

} // namespace

void BrowserOpening::start()
{
    HANDLE process = nullptr;
    if (!shellOpen(m_file, &process)) {
        answer(false);
        return;
    }
    if (!process || programOf(process) != QLatin1String("winebrowser.exe")) {
        if (process)
            CloseHandle(process);
        answer(true);
        return;
    }
    auto *watch = new ProcessWatch(process, this);
    connect(&watch->ended(), &QWinEventNotifier::activated, this,
        [this, watch] { answer(watch->exitCode() == 0); });
    m_answerTime.start();
}
