#include "support/memory_registry_store.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace tevrin::test {

namespace {

// A name as it matches: ASCII letters in lower case.
std::string fold(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Where the value of that name stands among a key's values.
template <typename Values> auto position(Values& values, std::string_view name)
{
    const std::string key = fold(name);
    return std::find_if(values.begin(), values.end(),
                        [&](const auto& v) { return fold(v.name) == key; });
}

} // namespace

MemoryRegistryStore::Path MemoryRegistryStore::folded(const std::vector<std::string>& names)
{
    Path path;
    for (const std::string& name : names)
        path.push_back(fold(name));
    return path;
}

class MemoryRegistryAccessor : public RegistryAccessor {
public:
    explicit MemoryRegistryAccessor(MemoryRegistryStore& store) : store_(store)
    {
        ++store_.live_;
        ++store_.made_;
    }
    ~MemoryRegistryAccessor() override { --store_.live_; }

    bool openKey(std::string_view path, bool canCreate, KeyAccess access) override
    {
        std::vector<std::string> names;
        if (!path.empty() && path.front() == '\\')
            path.remove_prefix(1);
        else if (open_)
            names = *open_;
        open_.reset();
        // Every name between separators, one after a trailing "\\" too, must
        // be a name: an empty one makes the path invalid.
        for (bool more = !path.empty(); more;) {
            const std::size_t cut = path.find('\\');
            const std::string_view name = path.substr(0, cut);
            if (name.empty())
                return false;
            names.emplace_back(name);
            more = cut != std::string_view::npos;
            if (more)
                path.remove_prefix(cut + 1);
        }
        if (access == KeyAccess::All && store_.readOnly_) {
            error_ = store_.refusal_;
            return false;
        }
        MemoryRegistryStore::Path key;
        for (const std::string& name : names) {
            key.push_back(fold(name));
            if (store_.keys_.count(key) != 0)
                continue;
            if (!canCreate)
                return false;
            store_.keys_.insert(key);
        }
        open_ = std::move(key);
        access_ = access;
        return true;
    }

    std::optional<RegValueInfo> valueInfo(std::string_view name) const override
    {
        const MemoryRegistryStore::Value* value = find(name);
        if (!value)
            return std::nullopt;
        return RegValueInfo{value->type, value->data.size()};
    }

    std::optional<std::string> readValue(std::string_view name) const override
    {
        const MemoryRegistryStore::Value* value = find(name);
        if (!value)
            return std::nullopt;
        return value->data;
    }

    bool writeValue(std::string_view name, std::uint32_t type, std::string_view data) override
    {
        if (!open_ || access_ != KeyAccess::All)
            return false;
        std::vector<MemoryRegistryStore::Value>& values = store_.values_[*open_];
        if (auto it = position(values, name); it != values.end()) {
            it->type = type;
            it->data = data;
        } else {
            values.push_back({std::string(name), type, std::string(data)});
        }
        return true;
    }

    bool deleteValue(std::string_view name) override
    {
        if (!open_ || access_ != KeyAccess::All)
            return false;
        std::vector<MemoryRegistryStore::Value>& values = store_.values_[*open_];
        const auto it = position(values, name);
        if (it == values.end())
            return false;
        values.erase(it);
        return true;
    }

    int lastError() const override { return error_; }

private:
    const MemoryRegistryStore::Value* find(std::string_view name) const
    {
        if (!open_)
            return nullptr;
        const auto values = store_.values_.find(*open_);
        if (values == store_.values_.end())
            return nullptr;
        const auto it = position(values->second, name);
        return it == values->second.end() ? nullptr : &*it;
    }

    MemoryRegistryStore& store_;
    std::optional<MemoryRegistryStore::Path> open_;
    KeyAccess access_ = KeyAccess::Read;
    int error_ = 0;
};

std::unique_ptr<RegistryAccessor> MemoryRegistryStore::accessor()
{
    return std::make_unique<MemoryRegistryAccessor>(*this);
}

void MemoryRegistryStore::put(const std::vector<std::string>& key, std::string_view name,
                              std::uint32_t type, std::string data)
{
    MemoryRegistryAccessor accessor(*this);
    std::string path;
    for (const std::string& n : key)
        path += "\\" + n;
    accessor.openKey(path, true, KeyAccess::All);
    accessor.writeValue(name, type, data);
}

const MemoryRegistryStore::Value* MemoryRegistryStore::find(const std::vector<std::string>& key,
                                                            std::string_view name) const
{
    const auto values = values_.find(folded(key));
    if (values == values_.end())
        return nullptr;
    const auto it = position(values->second, name);
    return it == values->second.end() ? nullptr : &*it;
}

bool MemoryRegistryStore::hasKey(const std::vector<std::string>& key) const
{
    return keys_.count(folded(key)) != 0;
}

std::vector<MemoryRegistryStore::Value>
MemoryRegistryStore::values(const std::vector<std::string>& key) const
{
    const auto it = values_.find(folded(key));
    return it == values_.end() ? std::vector<Value>() : it->second;
}

} // namespace tevrin::test
