#include "port_list.h"

#include "serial_device.h"

#include "win32_api.h"

namespace serial {

namespace {

// Closes the key when the listing ends, however it ends.
class RegistryKey
{
public:
    explicit RegistryKey(HKEY key)
        : m_key(key)
    { }
    ~RegistryKey() { RegCloseKey(m_key); }
    RegistryKey(const RegistryKey &) = delete;
    RegistryKey &operator=(const RegistryKey &) = delete;
    HKEY get() const { return m_key; }

private:
    HKEY m_key;
};

std::string narrow(const wchar_t *text, std::size_t length)
{
    if (length == 0)
        return std::string();
    const int size = WideCharToMultiByte(
        CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(
        CP_UTF8, 0, text, static_cast<int>(length), result.data(), size, nullptr, nullptr);
    return result;
}

} // namespace

std::vector<std::string> listPorts()
{
    HKEY opened = nullptr;
    const LONG openResult = RegOpenKeyExW(
        HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &opened);
    if (openResult != ERROR_SUCCESS)
        throw SerialError(Operation::ListPorts, static_cast<int>(openResult));
    const RegistryKey key(opened);

    DWORD longestName = 0;
    DWORD longestData = 0;
    const LONG infoResult = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, &longestName, &longestData, nullptr, nullptr);
    if (infoResult != ERROR_SUCCESS)
        throw SerialError(Operation::ListPorts, static_cast<int>(infoResult));

    std::vector<std::string> ports;
    std::wstring name(longestName + 1, L'\0');
    // The data in wide characters, with room for a terminator the registry may have left off.
    std::wstring data(longestData / sizeof(wchar_t) + 2, L'\0');
    DWORD index = 0;
    for (;;) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = 0;
        DWORD dataBytes = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
        const LONG result = RegEnumValueW(key.get(), index, name.data(), &nameLength, nullptr,
            &type, reinterpret_cast<BYTE *>(data.data()), &dataBytes);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result == ERROR_MORE_DATA) {
            // A value grown since the key was measured: read the same one again with more room.
            name.assign(name.size() * 2, L'\0');
            data.assign(data.size() * 2, L'\0');
            continue;
        }
        if (result != ERROR_SUCCESS)
            throw SerialError(Operation::ListPorts, static_cast<int>(result));
        ++index;
        if (type != REG_SZ)
            continue;
        std::size_t length = dataBytes / sizeof(wchar_t);
        while (length > 0 && data[length - 1] == L'\0')
            --length;
        if (length > 0)
            ports.push_back(narrow(data.data(), length));
    }
    return ports;
}

std::string describePort(const std::string &)
{
    // The registry list carries no description of its ports.
    return std::string();
}

} // namespace serial
