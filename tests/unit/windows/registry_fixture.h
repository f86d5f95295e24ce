#pragma once

// The registry as another program sees it, through the W functions
// directly, and a key of each test's own under HKEY_CURRENT_USER, so that
// no test touches the program's settings.

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace tevrin::test {

// The system's UTF-16 for UTF-8 (embedded zeros kept).
inline std::wstring widen(const std::string& text)
{
    if (text.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

inline std::string bytesOf(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// Bytes as "0a 1b ..", so that a failing comparison shows them.
inline std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A wide name for a trace line (ASCII names only).
inline std::string toUtf8ForTrace(const std::wstring& name)
{
    return std::string(name.begin(), name.end());
}

struct RawValue {
    DWORD type = REG_NONE;
    std::string bytes;
};

inline bool keyExists(const std::wstring& key)
{
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

inline std::optional<RawValue> rawValue(const std::wstring& key, const std::wstring& name)
{
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return std::nullopt;
    RawValue v;
    v.bytes.resize(65536);
    DWORD size = static_cast<DWORD>(v.bytes.size());
    const LSTATUS rc = RegQueryValueExW(h, name.c_str(), nullptr, &v.type,
                                        reinterpret_cast<BYTE*>(v.bytes.data()), &size);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    v.bytes.resize(size);
    return v;
}

inline void putRaw(const std::wstring& key, const std::wstring& name, DWORD type,
                   const std::string& bytes)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    const LSTATUS rc =
        RegSetValueExW(h, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
    RegCloseKey(h);
    ASSERT_EQ(rc, ERROR_SUCCESS);
}

// The names of a key's values, as the registry keeps them.
inline std::vector<std::wstring> valueNames(const std::wstring& key)
{
    std::vector<std::wstring> names;
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumValueW(h, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(h);
    return names;
}

// A key below HKEY_CURRENT_USER\Software\Tevrin tests, not made until a test
// makes it, removed with everything below it when the test ends.
class TestKey {
public:
    TestKey()
        : name_(L"Software\\Tevrin tests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++count()))
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str()); // left by a run that was stopped
    }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;
    ~TestKey()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str());
        // The shared parent goes with the last test key (refused while others remain).
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Tevrin tests");
    }

    const std::wstring& wide() const { return name_; }
    std::string utf8() const
    {
        return std::string(name_.begin(), name_.end()); // ASCII
    }
    // A key below this one, the names joined by "\".
    std::wstring below(const std::vector<std::string>& names) const
    {
        std::wstring key = name_;
        for (const std::string& n : names)
            key += L"\\" + widen(n);
        return key;
    }

private:
    static int& count()
    {
        static int n = 0;
        return n;
    }

    std::wstring name_;
};

} // namespace tevrin::test
