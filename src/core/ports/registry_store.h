#pragma once

// The registry as the core sees it: the current user's part of it, reached
// through accessors that each open one key at a time. Each edition gives
// its own store (the .reg hive file on Linux, the registry itself on
// Windows).
//
// Failures are values: an open or change that cannot be done answers false,
// a value that is not there answers nothing, and the accessor keeps the
// system's code of the last refusal. Nothing here throws on purpose; what
// may still escape (no memory) is the caller's to catch.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tevrin {

// Value types, numbered as the registry numbers them.
inline constexpr std::uint32_t RegNone = 0;
inline constexpr std::uint32_t RegSz = 1;
inline constexpr std::uint32_t RegExpandSz = 2;
inline constexpr std::uint32_t RegBinary = 3;
inline constexpr std::uint32_t RegDword = 4;

// What an open asks for. A store that cannot be written refuses opens that
// ask for All.
enum class KeyAccess { Read, All };

struct RegValueInfo {
    std::uint32_t type = RegNone;
    std::size_t size = 0; // bytes of data
};

// One accessor, rooted at HKEY_CURRENT_USER, with at most one key open.
// Names and paths are UTF-8; key and value names match without regard to
// case. Value data is bytes, held in a std::string.
class RegistryAccessor {
public:
    virtual ~RegistryAccessor() = default;

    // Opens a key, closing the one open before. A path beginning with "\"
    // counts from the root; any other counts from the open key, or from the
    // root when none is open. With canCreate every missing key along the
    // path is made. False when the key could not be opened.
    virtual bool openKey(std::string_view path, bool canCreate, KeyAccess access) = 0;

    // The type and size of a value of the open key; nothing when no key is
    // open or the value does not exist.
    virtual std::optional<RegValueInfo> valueInfo(std::string_view name) const = 0;

    // The value's data; nothing when no key is open or the value does not exist.
    virtual std::optional<std::string> readValue(std::string_view name) const = 0;

    // Sets (creates or replaces) a value of a key opened for All, or deletes
    // one. False when that cannot be done.
    virtual bool writeValue(std::string_view name, std::uint32_t type, std::string_view data) = 0;
    virtual bool deleteValue(std::string_view name) = 0;

    // The system's code for why the store refused the last open for All or
    // the last change that failed (an errno value here, a system error code
    // on Windows); 0 when the system refused nothing (a failure of another
    // kind, such as an invalid name, leaves 0).
    virtual int lastError() const = 0;
};

class RegistryStore {
public:
    virtual ~RegistryStore() = default;

    // A new accessor with no key open.
    virtual std::unique_ptr<RegistryAccessor> accessor() = 0;

    // Where the store keeps its data, as a person would look for it (the
    // hive's file): named in the line that says the settings were not saved.
    virtual std::string location() const = 0;

    // The system's words for one of lastError()'s codes.
    virtual std::string errorText(int error) const = 0;
};

} // namespace tevrin
