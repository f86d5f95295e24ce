#pragma once

#include "core/ports/registry_store.h"

#include <string>

namespace tevrin {

// The registry store on Windows: the registry itself. Names and texts cross
// from UTF-8 to UTF-16 here; the text types (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) hold UTF-16 in the registry and UTF-8 in the core, so that
// another program (regedit) reads what this one wrote. Other types keep
// their bytes. Errors are the system's codes (ERROR_ACCESS_DENIED, ...).
class WindowsRegistryStore : public RegistryStore {
public:
    // The accessors' root: HKEY_CURRENT_USER itself, or a key below it
    // (UTF-8, without a leading "\") that stands in for it, which is what the
    // tests use to keep out of the program's own key.
    explicit WindowsRegistryStore(std::string root = {}) : root_(std::move(root)) {}

    std::unique_ptr<RegistryAccessor> accessor() override;
    // "HKEY_CURRENT_USER", with the root key after it when there is one.
    std::string location() const override;
    // The system's message for the code, without the line break it ends in.
    std::string errorText(int error) const override;

private:
    std::string root_;
};

} // namespace tevrin
