#include "platform/windows/autostart.h"

#include "platform/windows/utf16.h"

#include <windows.h>

namespace tevrin {

namespace {

constexpr wchar_t ValueName[] = L"Tevrin";

bool isFullPath(std::wstring_view path)
{
    const auto isSlash = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    const bool drive =
        path.size() >= 3 &&
        ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
        path[1] == L':' && isSlash(path[2]);
    const bool share =
        path.size() >= 3 && isSlash(path[0]) && isSlash(path[1]) && !isSlash(path[2]);
    return drive || share;
}

} // namespace

bool RunKeyAutostart::canName(std::string_view programPath)
{
    const std::optional<std::wstring> path = win::toUtf16(programPath);
    return path && isFullPath(*path) && !win::hasControl(*path) &&
           path->find_first_of(L"\"\xfffd") == std::wstring::npos;
}

std::optional<std::wstring> RunKeyAutostart::runValue(std::string_view programPath)
{
    if (!canName(programPath))
        return std::nullopt;
    std::wstring path = *win::toUtf16(programPath);
    if (path.find(L' ') != std::wstring::npos)
        path = L'"' + path + L'"';
    return path;
}

bool RunKeyAutostart::write()
{
    const std::optional<std::wstring> value = runValue(programPath_);
    if (!value)
        return false;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, runKey_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const auto bytes = static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)); // with its zero
    const LSTATUS rc = RegSetValueExW(key, ValueName, 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(value->c_str()), bytes);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool RunKeyAutostart::remove()
{
    HKEY key = nullptr;
    LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, runKey_.c_str(), 0, KEY_SET_VALUE, &key);
    if (rc == ERROR_FILE_NOT_FOUND)
        return true; // no Run key, no value
    if (rc != ERROR_SUCCESS)
        return false;
    rc = RegDeleteValueW(key, ValueName);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

bool RunKeyAutostart::present() const
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, runKey_.c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return false;
    const LSTATUS rc = RegQueryValueExW(key, ValueName, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

std::string runningProgramPath()
{
    // The path may be longer than MAX_PATH: the buffer grows until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return win::toUtf8(path);
        }
        if (path.size() >= 32768) // the longest path Windows has
            return {};
        path.resize(path.size() * 2);
    }
}

} // namespace tevrin
