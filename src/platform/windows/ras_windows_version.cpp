#include "platform/windows/ras_windows_version.h"

#include "platform/windows/ras_api.h"

#include <vector>

namespace tevrin {

namespace {
using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
} // namespace

std::string windowsVersionText()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto getVersion = ntdll == nullptr
                                ? nullptr
                                : reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void (*)()>(
                                      GetProcAddress(ntdll, "RtlGetVersion")));
    RTL_OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (getVersion == nullptr || getVersion(&info) != 0)
        return "Windows";
    std::string text = "Windows " + std::to_string(info.dwMajorVersion) + "." +
                       std::to_string(info.dwMinorVersion) + " build " +
                       std::to_string(info.dwBuildNumber);
    info.szCSDVersion[std::size(info.szCSDVersion) - 1] = L'\0';
    if (info.szCSDVersion[0] != L'\0')
        text += " " + utf8FromWide(info.szCSDVersion);
    return text;
}

std::string moduleVersionText(HMODULE module, const char* fallbackName)
{
    if (module == nullptr)
        return fallbackName;
    std::vector<WCHAR> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return fallbackName;
        if (length < path.size())
            break;
        path.resize(path.size() * 2);
    }
    const WCHAR* name = path.data();
    for (const WCHAR* p = path.data(); *p != L'\0'; ++p) {
        if (*p == L'\\' || *p == L'/')
            name = p + 1;
    }
    std::string text = utf8FromWide(name);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.data(), &ignored);
    if (size == 0)
        return text;
    std::vector<BYTE> data(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (!GetFileVersionInfoW(path.data(), 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
        fixed == nullptr || fixedSize < sizeof(VS_FIXEDFILEINFO) ||
        fixed->dwSignature != 0xFEEF04BD) {
        return text;
    }
    text += " " + std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
            std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
            std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
            std::to_string(LOWORD(fixed->dwFileVersionLS));
    return text;
}

} // namespace tevrin
