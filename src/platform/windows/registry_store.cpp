#include "platform/windows/registry_store.h"

#include "platform/windows/utf16.h"

#include <utility>
#include <vector>
#include <windows.h>

namespace tevrin {

namespace {

// The registry allows no deeper keys.
constexpr std::size_t MaxKeyDepth = 512;

bool isText(std::uint32_t type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

class KeyHandle {
public:
    KeyHandle() = default;
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    ~KeyHandle() { reset(); }

    HKEY get() const { return key_; }
    void adopt(HKEY key)
    {
        reset();
        key_ = key;
    }
    void reset()
    {
        if (key_)
            RegCloseKey(key_);
        key_ = nullptr;
    }

private:
    HKEY key_ = nullptr;
};

class WindowsRegistryAccessor : public RegistryAccessor {
public:
    // root: nothing when no key can stand for the root (its name is not UTF-8).
    explicit WindowsRegistryAccessor(std::optional<std::wstring> root) : root_(std::move(root)) {}

    bool openKey(std::string_view path, bool canCreate, KeyAccess access) override
    {
        std::vector<std::wstring> names;
        std::string_view rest = path;
        if (!rest.empty() && rest.front() == '\\')
            rest.remove_prefix(1);
        else if (key_.get())
            names = names_;
        key_.reset();
        names_.clear();
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find('\\'), rest.size());
            const std::optional<std::wstring> name = win::toUtf16(rest.substr(0, end));
            // An empty name (a doubled or trailing "\") names no key.
            if (!name || name->empty() || win::hasControl(*name))
                return false;
            names.push_back(*name);
            if (end == rest.size())
                break;
            rest.remove_prefix(end + 1);
            if (rest.empty())
                return false;
        }
        if (names.size() > MaxKeyDepth || !root_)
            return false;

        std::wstring subkey = *root_;
        for (const std::wstring& name : names) {
            if (!subkey.empty())
                subkey += L'\\';
            subkey += name;
        }
        const REGSAM sam = access == KeyAccess::All ? KEY_READ | KEY_WRITE : KEY_READ;
        HKEY key = nullptr;
        const LSTATUS rc =
            canCreate ? RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr,
                                        REG_OPTION_NON_VOLATILE, sam, nullptr, &key, nullptr)
                      : RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, sam, &key);
        if (rc != ERROR_SUCCESS) {
            // A key that is not there was not refused.
            if (access == KeyAccess::All && rc != ERROR_FILE_NOT_FOUND)
                lastError_ = static_cast<int>(rc);
            return false;
        }
        key_.adopt(key);
        names_ = std::move(names);
        access_ = access;
        return true;
    }

    std::optional<RegValueInfo> valueInfo(std::string_view name) const override
    {
        const std::optional<std::wstring> wname = valueName(name);
        if (!wname)
            return std::nullopt;
        DWORD type = REG_NONE;
        DWORD size = 0;
        const LSTATUS rc =
            RegQueryValueExW(key_.get(), wname->c_str(), nullptr, &type, nullptr, &size);
        if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
            return std::nullopt;
        if (!isText(type))
            return RegValueInfo{type, size};
        // A text's size is that of its UTF-8.
        const std::optional<Raw> raw = query(*wname);
        if (!raw)
            return std::nullopt;
        return RegValueInfo{raw->type, coreData(*raw).size()};
    }

    std::optional<std::string> readValue(std::string_view name) const override
    {
        const std::optional<std::wstring> wname = valueName(name);
        if (!wname)
            return std::nullopt;
        const std::optional<Raw> raw = query(*wname);
        if (!raw)
            return std::nullopt;
        return coreData(*raw);
    }

    bool writeValue(std::string_view name, std::uint32_t type, std::string_view data) override
    {
        if (!writable())
            return false;
        const std::optional<std::wstring> wname = valueName(name);
        if (!wname)
            return false;
        if (!isText(type))
            return setValue(*wname, type, data.data(), data.size());
        std::optional<std::wstring> text = win::toUtf16(data);
        if (!text)
            return false;
        const std::size_t size = text->size() * sizeof(wchar_t);
        // The system takes a zero unit just past the data for a terminator
        // left uncounted, and stores it too; a unit that is not zero there
        // keeps the text's units as they were given.
        text->push_back(L'\xffff');
        return setValue(*wname, type, text->data(), size);
    }

    bool deleteValue(std::string_view name) override
    {
        if (!writable())
            return false;
        const std::optional<std::wstring> wname = valueName(name);
        if (!wname)
            return false;
        const LSTATUS rc = RegDeleteValueW(key_.get(), wname->c_str());
        // A value that is not there is no refusal of the system's.
        return rc == ERROR_FILE_NOT_FOUND ? false : succeeded(rc);
    }

    int lastError() const override { return lastError_; }

private:
    struct Raw {
        DWORD type = REG_NONE;
        std::string bytes;
    };

    bool setValue(const std::wstring& name, std::uint32_t type, const void* data, std::size_t size)
    {
        if (size > MAXDWORD)
            return false;
        return succeeded(RegSetValueExW(key_.get(), name.c_str(), 0, type,
                                        static_cast<const BYTE*>(data), static_cast<DWORD>(size)));
    }

    bool writable() const { return key_.get() && access_ == KeyAccess::All; }

    // A value name in UTF-16; nothing with no key open or a name that no
    // value can have here (not UTF-8, or holding a control character).
    std::optional<std::wstring> valueName(std::string_view name) const
    {
        if (!key_.get())
            return std::nullopt;
        std::optional<std::wstring> wname = win::toUtf16(name);
        if (!wname || win::hasControl(*wname))
            return std::nullopt;
        return wname;
    }

    bool succeeded(LSTATUS rc)
    {
        if (rc == ERROR_SUCCESS)
            return true;
        lastError_ = static_cast<int>(rc);
        return false;
    }

    // The value's type and bytes, asked again while it grows between the
    // asking of its size and the reading.
    std::optional<Raw> query(const std::wstring& name) const
    {
        Raw raw;
        DWORD size = 0;
        LSTATUS rc = RegQueryValueExW(key_.get(), name.c_str(), nullptr, &raw.type, nullptr, &size);
        for (int tries = 0; tries < 16 && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA); ++tries) {
            if (rc == ERROR_SUCCESS && size <= raw.bytes.size()) {
                raw.bytes.resize(size);
                return raw;
            }
            raw.bytes.resize(size);
            rc = RegQueryValueExW(key_.get(), name.c_str(), nullptr, &raw.type,
                                  reinterpret_cast<BYTE*>(raw.bytes.data()), &size);
        }
        return std::nullopt;
    }

    // The data as the core holds it: a text's UTF-16 as UTF-8 (an odd last
    // byte, which no UTF-16 unit can hold, left off), other types as they are.
    static std::string coreData(const Raw& raw)
    {
        if (!isText(raw.type))
            return raw.bytes;
        std::wstring text(raw.bytes.size() / sizeof(wchar_t), L'\0');
        raw.bytes.copy(reinterpret_cast<char*>(text.data()), text.size() * sizeof(wchar_t));
        return win::toUtf8(text);
    }

    std::optional<std::wstring> root_;
    KeyHandle key_;
    std::vector<std::wstring> names_; // the open key's names below the root
    KeyAccess access_ = KeyAccess::Read;
    int lastError_ = 0;
};

} // namespace

std::unique_ptr<RegistryAccessor> WindowsRegistryStore::accessor()
{
    return std::make_unique<WindowsRegistryAccessor>(win::toUtf16(root_));
}

std::string WindowsRegistryStore::location() const
{
    std::string text = "HKEY_CURRENT_USER";
    if (!root_.empty())
        text += "\\" + root_;
    return text;
}

std::string WindowsRegistryStore::errorText(int error) const
{
    wchar_t buffer[512];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(error), 0, buffer,
                                        static_cast<DWORD>(std::size(buffer)), nullptr);
    std::wstring_view text(buffer, length);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.remove_suffix(1);
    if (text.empty())
        return "error " + std::to_string(error);
    return win::toUtf8(text);
}

} // namespace tevrin
