#include "platform/windows/ras_api.h"

#include "core/dialup/state_texts.h"

#include <algorithm>
#include <cwchar>

namespace tevrin {

namespace {

// Room for a few connections at first; more than one is rare.
constexpr std::size_t InitialEntries = 4;
// The list may grow between the call that asks for room and the next; after
// this many rounds it counts as unreadable for this refresh.
constexpr int EnumAttempts = 4;
// RasGetErrorString's texts fit in 256 characters; twice that is safe.
constexpr DWORD ErrorTextSize = 512;

template <typename Fn> bool resolve(HMODULE module, const char* name, Fn& fn)
{
    // Through void(*)(), the one function type a FARPROC converts from
    // without a warning.
    fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return fn != nullptr;
}

} // namespace

std::string utf8FromWide(const WCHAR* text, int length)
{
    if (length < 0)
        length = static_cast<int>(std::wcslen(text));
    if (length == 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

RasApi::RasApi(const std::wstring& library) : module_(LoadLibraryW(library.c_str()))
{
    if (module_ == nullptr)
        return;
    const bool connections = resolve(module_, "RasEnumConnectionsW", enumConnections);
    const bool status = resolve(module_, "RasGetConnectStatusW", getConnectStatus);
    const bool hangUps = resolve(module_, "RasHangUpW", hangUp);
    const bool texts = resolve(module_, "RasGetErrorStringW", getErrorString);
    resolve(module_, "RasGetConnectionStatistics", getConnectionStatistics);
    resolve(module_, "RasClearConnectionStatistics", clearConnectionStatistics);
    installed_ = connections && status && hangUps && texts;
}

RasApi::~RasApi()
{
    if (module_ != nullptr)
        FreeLibrary(module_);
}

bool RasApi::enumerate()
{
    listed_.clear();
    if (!installed_)
        return false;
    if (buffer_.empty())
        buffer_.resize(InitialEntries);
    for (int attempt = 0; attempt < EnumAttempts; ++attempt) {
        DWORD bytes = static_cast<DWORD>(buffer_.size() * sizeof(RasConnection7));
        DWORD count = 0;
        // Windows reads the version of the structure from the first entry.
        buffer_[0].conn.dwSize = sizeof(RasConnection7);
        const DWORD result = enumConnections(buffer_.data(), &bytes, &count);
        if (result == ERROR_BUFFER_TOO_SMALL) {
            // The room it asks for, or twice the buffer if it asks for none more.
            const std::size_t asked = (bytes + sizeof(RasConnection7) - 1) / sizeof(RasConnection7);
            buffer_.resize(asked > buffer_.size() ? asked : buffer_.size() * 2);
            continue;
        }
        if (result != ERROR_SUCCESS)
            return false;
        count = static_cast<DWORD>(std::min<std::size_t>(count, buffer_.size()));
        for (DWORD i = 0; i < count; ++i) {
            RASCONNW& c = buffer_[i].conn;
            c.szEntryName[RAS_MaxEntryName] = L'\0';
            listed_.push_back({c.hrasconn, c.szEntryName});
        }
        return true;
    }
    return false;
}

std::uint32_t RasApi::toHandle(HRASCONN h)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h));
}

const RasApi::Listed* RasApi::find(std::uint32_t handle) const
{
    if (handle == 0)
        return nullptr;
    const auto it = std::find_if(listed_.begin(), listed_.end(), [handle](const Listed& l) {
        return toHandle(l.handle) == handle;
    });
    return it == listed_.end() ? nullptr : &*it;
}

HRASCONN RasApi::fromHandle(std::uint32_t handle) const
{
    if (const Listed* l = find(handle))
        return l->handle;
    return reinterpret_cast<HRASCONN>(static_cast<std::uintptr_t>(handle));
}

std::string RasApi::errorText(int code) const
{
    // A library that is not installed as a whole is not asked anything.
    if (installed_ && code >= 0) {
        WCHAR text[ErrorTextSize] = {};
        if (getErrorString(static_cast<UINT>(code), text, ErrorTextSize) == ERROR_SUCCESS) {
            text[ErrorTextSize - 1] = L'\0';
            // A message text may end in a line break; a log line may not.
            std::size_t length = std::wcslen(text);
            while (length > 0 && std::wcschr(L" \t\r\n", text[length - 1]) != nullptr)
                --length;
            if (length > 0)
                return utf8FromWide(text, static_cast<int>(length));
        }
    }
    return ::tevrin::errorText(code);
}

} // namespace tevrin
