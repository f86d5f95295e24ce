#include "platform/linux/store/hive_registry_store.h"

#include "platform/linux/store/registry.h"
#include "qt/qt_utf8.h"

namespace tevrin {

namespace {

QByteArray bytesOf(std::string_view data)
{
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

class HiveRegistryAccessor : public RegistryAccessor {
public:
    explicit HiveRegistryAccessor(const QString& hivePath) : registry_(hivePath) {}

    bool openKey(std::string_view path, bool canCreate, KeyAccess access) override
    {
        try {
            return registry_.openKey(toQString(path), canCreate, access);
        } catch (const std::exception&) {
            return false;
        }
    }

    std::optional<RegValueInfo> valueInfo(std::string_view name) const override
    {
        const std::optional<ValueInfo> info = registry_.valueInfo(toQString(name));
        if (!info)
            return std::nullopt;
        return RegValueInfo{info->type, static_cast<std::size_t>(info->size)};
    }

    std::optional<std::string> readValue(std::string_view name) const override
    {
        try {
            return registry_.readValue(toQString(name)).toStdString();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    bool writeValue(std::string_view name, std::uint32_t type, std::string_view data) override
    {
        try {
            registry_.writeValue(toQString(name), type, bytesOf(data));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    bool deleteValue(std::string_view name) override
    {
        try {
            registry_.deleteValue(toQString(name));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    int lastError() const override { return registry_.fileError(); }

private:
    Registry registry_;
};

} // namespace

std::unique_ptr<RegistryAccessor> HiveRegistryStore::accessor()
{
    return std::make_unique<HiveRegistryAccessor>(hivePath_);
}

std::string HiveRegistryStore::errorText(int error) const
{
    return qt_error_string(error).toStdString();
}

} // namespace tevrin
