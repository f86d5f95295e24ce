#include "platform/linux/store/registry.h"

#include "platform/linux/store/hive_format.h"

namespace tevrin {

namespace {

template <typename Key> // HiveKey or const HiveKey
Key* findKey(Key& root, const QStringList& path)
{
    Key* key = &root;
    for (const QString& name : path) {
        key = key->subkey(name);
        if (!key)
            return nullptr;
    }
    return key;
}

} // namespace

bool Registry::openKey(const QString& path, bool canCreate, KeyAccess access)
{
    QStringList names;
    QStringView rest(path);
    if (rest.startsWith(QLatin1Char('\\')))
        rest = rest.mid(1);
    else if (path_)
        names = *path_;
    closeKey();
    if (!rest.isEmpty()) {
        for (QStringView name : rest.split(QLatin1Char('\\'))) {
            if (!isValidKeyName(name))
                return false;
            names.append(name.toString());
        }
    }
    if (names.size() > MaxKeyDepth)
        return false;

    // Full access needs a hive that can be written, whether or not the key is made.
    HiveFile::Snapshot snap;
    if (access == KeyAccess::All) {
        if (const SysResult<void> writable = file_.loadWritable(snap); !writable) {
            fileError_ = writable.error();
            return false;
        }
    } else {
        snap = file_.load();
    }
    if (snap.state == HiveFile::State::Refused)
        return false;
    if (findKey(*snap.root, names)) {
        snapshot_ = std::move(snap);
    } else {
        if (!canCreate)
            return false;
        const bool ok = update([&names](HiveKey& root) {
            // Another writer may have made it meanwhile.
            bool changed = false;
            HiveKey* key = &root;
            for (const QString& name : names) {
                bool created = false;
                key = &key->addSubkey(name, &created);
                changed = changed || created;
            }
            return changed;
        });
        if (!ok)
            return false;
    }
    path_ = std::move(names);
    access_ = access;
    return true;
}

void Registry::closeKey()
{
    path_.reset();
    snapshot_ = HiveFile::Snapshot();
}

const HiveKey* Registry::openedKey() const
{
    return path_ ? findKey(*snapshot_.root, *path_) : nullptr;
}

bool Registry::update(const std::function<bool(HiveKey&)>& change)
{
    SysResult<void> updated;
    try {
        updated = file_.update(change, snapshot_);
    } catch (...) {
        snapshot_ = file_.load();
        throw;
    }
    if (!updated) {
        fileError_ = updated.error();
        snapshot_ = file_.load(); // reads go on from the file as it is
    }
    return updated.ok();
}

std::optional<ValueInfo> Registry::valueInfo(const QString& name) const
{
    const HiveKey* key = openedKey();
    const HiveValue* value = key ? key->value(name) : nullptr;
    if (!value)
        return std::nullopt;
    return ValueInfo{value->type, value->data.size()};
}

QByteArray Registry::readValue(const QString& name) const
{
    const HiveKey* key = openedKey();
    if (!key)
        throw RegistryError(QStringLiteral("No key is open"));
    const HiveValue* value = key->value(name);
    if (!value)
        throw RegistryError(QStringLiteral("No value '%1'").arg(name));
    return value->data;
}

void Registry::writeValue(const QString& name, std::uint32_t type, const QByteArray& data)
{
    if (!path_ || access_ != KeyAccess::All)
        throw RegistryError(QStringLiteral("No key is open for writing"));
    if (!isValidValueName(name))
        throw RegistryError(QStringLiteral("Invalid value name"));
    const QStringList& names = *path_;
    const bool ok = update([&](HiveKey& root) {
        HiveKey* key = findKey(root, names);
        if (!key)
            throw RegistryError(QStringLiteral("The key was deleted"));
        const HiveValue* old = key->value(name);
        if (old && old->type == type && old->data == data)
            return false; // the same bytes again: nothing to write
        key->setValue(name, type, data);
        return true;
    });
    if (!ok)
        throw RegistryError(QStringLiteral("Cannot write value '%1'").arg(name));
}

void Registry::deleteValue(const QString& name)
{
    if (!path_ || access_ != KeyAccess::All)
        throw RegistryError(QStringLiteral("No key is open for writing"));
    const QStringList& names = *path_;
    const bool ok = update([&](HiveKey& root) {
        HiveKey* key = findKey(root, names);
        if (!key || !key->removeValue(name))
            throw RegistryError(QStringLiteral("No value '%1'").arg(name));
        return true;
    });
    if (!ok)
        throw RegistryError(QStringLiteral("Cannot delete value '%1'").arg(name));
}

} // namespace tevrin
