#pragma once

#include "core/ports/registry_store.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tevrin::test {

// A registry store in memory, for the core's tests: keys and values as the
// registry has them (names match without regard to ASCII case and keep the
// case they were made with), opens that ask for All refused while it is
// read-only, and a count of the accessors alive, so a test sees that no
// operation keeps one.
class MemoryRegistryStore : public RegistryStore {
public:
    struct Value {
        std::string name;
        std::uint32_t type = RegNone;
        std::string data;
    };

    std::unique_ptr<RegistryAccessor> accessor() override;
    std::string location() const override { return "memory:HKEY_CURRENT_USER"; }
    std::string errorText(int error) const override { return "error " + std::to_string(error); }

    // While set, opens for All fail and lastError() gives `refusal`.
    void setReadOnly(bool readOnly, int refusal = 13)
    {
        readOnly_ = readOnly;
        refusal_ = refusal;
    }

    // A value put in place as another program would, making its key.
    void put(const std::vector<std::string>& key, std::string_view name, std::uint32_t type,
             std::string data);
    // The value as stored; null when missing.
    const Value* find(const std::vector<std::string>& key, std::string_view name) const;
    bool hasKey(const std::vector<std::string>& key) const;
    // The values of a key in the order they were made.
    std::vector<Value> values(const std::vector<std::string>& key) const;
    // Whether anything at all is stored (a key or a value).
    bool empty() const { return keys_.empty(); }

    int liveAccessors() const { return live_; }
    int accessorsMade() const { return made_; }

private:
    friend class MemoryRegistryAccessor;
    using Path = std::vector<std::string>; // folded names

    static Path folded(const std::vector<std::string>& names);

    std::set<Path> keys_;
    std::map<Path, std::vector<Value>> values_;
    bool readOnly_ = false;
    int refusal_ = 0;
    int live_ = 0;
    int made_ = 0;
};

} // namespace tevrin::test
