#pragma once

#include <cstdint>
#include <memory>
#include <ras.h>
#include <raserror.h>
#include <string>
#include <vector>
#include <windows.h>

namespace tevrin {

// The RAS structures as Windows 7's headers declare them for _WIN32_WINNT
// 0x0601, which is the size every later Windows accepts in dwSize.
// mingw-w64's RASCONNW stops at luid and its RASCONNSTATUSW at szPhoneNumber,
// the sizes of Windows XP; the members Windows 7 added follow them here, under
// the same 4-byte packing.
#include <pshpack4.h>
struct RasConnection7 {
    RASCONNW conn;
    GUID guidCorrelationId;
};
struct RasTunnelEndPoint {
    DWORD dwType;
    BYTE address[16]; // an IPv4 or an IPv6 address
};
struct RasConnStatus7 {
    RASCONNSTATUSW status;
    RasTunnelEndPoint localEndPoint;
    RasTunnelEndPoint remoteEndPoint;
    DWORD rasconnsubstate;
};
#include <poppack.h>
// The sizes Windows expects, as the documented layouts add up.
static_assert(sizeof(RasConnection7) == (sizeof(void*) == 8 ? 1388 : 1384));
static_assert(sizeof(RasConnStatus7) == 608);
static_assert(sizeof(RAS_STATS) == 60);

// rasapi32.dll loaded at run time, so that a Windows without RAS still runs
// the program, and the functions the dial-up roles call. Shared by the
// connection and the statistics role, with the handles of the latest list.
class RasApi {
public:
    using EnumConnectionsFn = DWORD(WINAPI*)(RasConnection7*, DWORD*, DWORD*);
    using GetConnectStatusFn = DWORD(WINAPI*)(HRASCONN, RasConnStatus7*);
    using HangUpFn = DWORD(WINAPI*)(HRASCONN);
    using GetErrorStringFn = DWORD(WINAPI*)(UINT, LPWSTR, DWORD);
    using GetConnectionStatisticsFn = DWORD(WINAPI*)(HRASCONN, RAS_STATS*);
    using ClearConnectionStatisticsFn = DWORD(WINAPI*)(HRASCONN);

    // Loads `library` (the system's rasapi32.dll unless a test names
    // another); a library that is missing or lacks a function the connection
    // role needs leaves installed() false.
    explicit RasApi(const std::wstring& library = L"rasapi32.dll");
    ~RasApi();
    RasApi(const RasApi&) = delete;
    RasApi& operator=(const RasApi&) = delete;

    bool installed() const { return installed_; }
    HMODULE module() const { return module_; }

    EnumConnectionsFn enumConnections = nullptr;
    GetConnectStatusFn getConnectStatus = nullptr;
    HangUpFn hangUp = nullptr;
    GetErrorStringFn getErrorString = nullptr;
    // Null where the statistics are not offered; the connection role works
    // without them.
    GetConnectionStatisticsFn getConnectionStatistics = nullptr;
    // Null where Windows keeps no statistics of its own to clear.
    ClearConnectionStatisticsFn clearConnectionStatistics = nullptr;

    // Reads the list of active connections into connections(); false (and
    // an empty list) when it cannot be read. The buffer grows as the list
    // asks and is kept, so a list that fits costs no allocation.
    bool enumerate();
    struct Listed {
        HRASCONN handle;
        const WCHAR* entryName;
    };
    const std::vector<Listed>& connections() const { return listed_; }

    // The roles' 32-bit handle of a connection: its low 32 bits. Windows
    // keeps a handle's meaning in those bits, and a 64-bit process may see
    // them sign-extended; a handle of the latest list is given back whole.
    static std::uint32_t toHandle(HRASCONN h);
    HRASCONN fromHandle(std::uint32_t handle) const;
    // The listed connection with this handle, or null.
    const Listed* find(std::uint32_t handle) const;

    // The platform's text for a RAS error code, as UTF-8; the core's own
    // when the library has none for it or RAS is not installed.
    std::string errorText(int code) const;

private:
    HMODULE module_ = nullptr;
    bool installed_ = false;
    std::vector<RasConnection7> buffer_;
    std::vector<Listed> listed_;
};

// UTF-16 to UTF-8, for the texts Windows gives.
std::string utf8FromWide(const WCHAR* text, int length = -1);

} // namespace tevrin
