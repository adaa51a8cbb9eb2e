#include "port_list.h"

#include "port_devices.h"
#include "serial_device.h"

#include "win32_api.h"

#include <setupapi.h>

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

// The device class "Ports (COM & LPT)", {4D36E978-E325-11CE-BFC1-08002BE10318}.
constexpr GUID kPortsClass
    = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// Destroys the device list when the reading ends, however it ends.
class DeviceList
{
public:
    explicit DeviceList(HDEVINFO list)
        : m_list(list)
    { }
    ~DeviceList()
    {
        if (m_list != INVALID_HANDLE_VALUE)
            SetupDiDestroyDeviceInfoList(m_list);
    }
    DeviceList(const DeviceList &) = delete;
    DeviceList &operator=(const DeviceList &) = delete;
    HDEVINFO get() const { return m_list; }

private:
    HDEVINFO m_list;
};

// A text property of the device (the first string of a list); empty when it has none.
std::string deviceProperty(HDEVINFO list, SP_DEVINFO_DATA &device, DWORD property)
{
    wchar_t text[512] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(list, &device, property, &type,
            reinterpret_cast<BYTE *>(text), sizeof text - sizeof(wchar_t), nullptr)
        || (type != REG_SZ && type != REG_MULTI_SZ)) {
        return std::string();
    }
    return narrow(text, wcslen(text));
}

// The device's "PortName" from its hardware key ("COM3").
std::string portNameOf(HDEVINFO list, SP_DEVINFO_DATA &device)
{
    const HKEY opened
        = SetupDiOpenDevRegKey(list, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (opened == INVALID_HANDLE_VALUE)
        return std::string();
    const RegistryKey key(opened);
    wchar_t text[64] = {};
    DWORD type = 0;
    DWORD bytes = sizeof text - sizeof(wchar_t);
    if (RegQueryValueExW(
            key.get(), L"PortName", nullptr, &type, reinterpret_cast<BYTE *>(text), &bytes)
            != ERROR_SUCCESS
        || type != REG_SZ) {
        return std::string();
    }
    return narrow(text, wcslen(text));
}

std::string instanceIdOf(HDEVINFO list, SP_DEVINFO_DATA &device)
{
    wchar_t text[512] = {};
    if (!SetupDiGetDeviceInstanceIdW(list, &device, text, 511, nullptr))
        return std::string();
    return narrow(text, wcslen(text));
}

// What SetupAPI knows of the present devices of the Ports class. Nothing when it knows nothing
// (Wine's SetupAPI finds no port at all): the descriptions are an addition to the names.
std::vector<PortDevice> portDevices()
{
    const DeviceList list(SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT));
    std::vector<PortDevice> devices;
    if (list.get() == INVALID_HANDLE_VALUE)
        return devices;
    SP_DEVINFO_DATA device {};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(list.get(), index, &device); ++index) {
        PortDevice port;
        port.portName = portNameOf(list.get(), device);
        port.friendlyName = deviceProperty(list.get(), device, SPDRP_FRIENDLYNAME);
        if (port.friendlyName.empty())
            port.friendlyName = deviceProperty(list.get(), device, SPDRP_DEVICEDESC);
        port.maker = deviceProperty(list.get(), device, SPDRP_MFG);
        port.hardwareId = deviceProperty(list.get(), device, SPDRP_HARDWAREID);
        port.instanceId = instanceIdOf(list.get(), device);
        devices.push_back(std::move(port));
    }
    return devices;
}

// The registry's list of port names.
std::vector<std::string> registryPortNames()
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

} // namespace

std::vector<PortEntry> listPorts()
{
    return entriesOfPorts(registryPortNames(), portDevices());
}

PortListChanges::PortListChanges()
    : m_event(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP", 0, KEY_NOTIFY, &key)
        == ERROR_SUCCESS) {
        m_key = key;
    }
}

PortListChanges::~PortListChanges()
{
    if (m_key)
        RegCloseKey(static_cast<HKEY>(m_key));
    if (m_event)
        CloseHandle(m_event);
}

bool PortListChanges::watch()
{
    // The whole device map: SERIALCOMM is made only when the first port starts.
    return m_key && m_event
        && RegNotifyChangeKeyValue(static_cast<HKEY>(m_key), TRUE,
               REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, m_event, TRUE)
        == ERROR_SUCCESS;
}

} // namespace serial
