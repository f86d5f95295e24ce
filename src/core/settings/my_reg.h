#pragma once

#include "core/ports/registry_store.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tevrin {

// The settings key of this program, as its main window configures MyReg.
inline constexpr char DesignRegKey[] = "\\Software\\Garrund Software\\Tevrin\\";

// A write that was not done: where the store keeps its data, the system's
// code (0 when no system call failed, e.g. for an invalid key path) and its
// words for it.
struct RegWriteFailure {
    std::string file;
    int error = 0;
    std::string reason;
};

// Typed values under one key of HKEY_CURRENT_USER, one subkey per section.
// It never fails in the caller's face: every error is swallowed, a read that
// cannot be done returns the caller's default, a write that cannot be done is
// not done. Each operation opens, uses and closes its own accessor.
// Texts are UTF-8 and stored as their bytes.
class TMyReg {
public:
    explicit TMyReg(RegistryStore& store);
    TMyReg(const TMyReg&) = delete;
    TMyReg& operator=(const TMyReg&) = delete;
    ~TMyReg();

    // The key path; the section is appended to it without a separator.
    const std::string& RegKey() const { return regKey_; }
    void setRegKey(std::string key) { regKey_ = std::move(key); }

    // Informational (_About, _Version); assignments are kept aside and
    // change nothing visible.
    const std::string& about() const { return about_; }
    void setAbout(std::string text) { scratch_ = std::move(text); }
    const std::string& version() const { return version_; }
    void setVersion(std::string text) { scratch_ = std::move(text); }

    void WriteString(std::string_view section, std::string_view name, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view name, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view name, bool value);

    // The stored text up to its first zero byte. An empty stored text reads
    // as empty; a missing one, or a value of a type other than
    // REG_SZ/REG_EXPAND_SZ, as the default.
    std::string ReadString(std::string_view section, std::string_view name, std::string_view def);
    // The REG_DWORD's number; the default when the value is missing, of
    // another type, or holds other than exactly four bytes.
    std::int32_t ReadInteger(std::string_view section, std::string_view name, std::int32_t def);
    // ReadInteger's number is not 0.
    bool ReadBool(std::string_view section, std::string_view name, bool def);

    // The first write that was not done since the last call, and forgets it.
    // The operations stay silent; a caller that cares asks afterwards.
    std::optional<RegWriteFailure> takeWriteFailure();

private:
    // Runs `step` with the key RegKey + section opened (made when `create`),
    // dropping every exception; the accessor stays until the operation
    // releases it. The step's answer, false when it threw.
    template <typename Step> bool frame(std::string_view section, bool create, Step&& step);
    // Keeps why the write just framed was not done, unless an earlier one is kept.
    void noteWriteFailure();

    RegistryStore& store_;
    std::unique_ptr<RegistryAccessor> registry_; // only during an operation
    std::string regKey_;
    std::string scratch_;
    std::string about_;
    std::string version_;
    std::optional<RegWriteFailure> writeFailure_;
};

// The values the main window gives its MyReg after construction.
void applyDesignValues(TMyReg& reg);

} // namespace tevrin
