#pragma once

#include "core/base/errors.h"
#include "platform/linux/store/hive_file.h"
#include "qt/qt_utf8.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace tevrin {

// What an open asks for (KeyAccess) is the core's: a hive that cannot be
// written refuses opens that ask for All.

struct ValueInfo {
    std::uint32_t type = RegNone;
    qsizetype size = 0;
};

class RegistryError : public Error {
public:
    explicit RegistryError(const QString& message) : Error(toUtf8String(message)) {}
};

// An accessor rooted at HKEY_CURRENT_USER of one hive file, with at most one
// key open. What it reads is the hive as it stood when the key was opened or
// last written through this accessor.
class Registry {
public:
    explicit Registry(const QString& hivePath) : file_(hivePath) {}

    // Opens a key, closing the one open before. A path beginning with "\"
    // counts from the root; any other counts from the open key, or from the
    // root when none is open. With canCreate every missing key along the path
    // is made. A path with an empty key name, or deeper than the registry
    // allows, is invalid. False when the key could not be opened.
    bool openKey(const QString& path, bool canCreate, KeyAccess access = KeyAccess::All);
    void closeKey();
    bool hasOpenKey() const { return path_.has_value(); }

    // The type and size of a value of the open key; nothing when no key is
    // open or the value does not exist.
    std::optional<ValueInfo> valueInfo(const QString& name) const;

    // The value's data. Throws RegistryError when no key is open or the value
    // does not exist.
    QByteArray readValue(const QString& name) const;

    // Sets (creates or replaces) a value of the open key, or deletes one.
    // Throw RegistryError when that cannot be done.
    void writeValue(const QString& name, std::uint32_t type, const QByteArray& data);
    void deleteValue(const QString& name);

    // Why the hive's file refused the last open for full access or the last
    // change that failed: an errno value, 0 when it refused nothing (a failure
    // of another kind, such as an invalid name, leaves 0).
    int fileError() const { return fileError_; }

private:
    const HiveKey* openedKey() const;
    bool update(const std::function<bool(HiveKey&)>& change);

    HiveFile file_;
    std::optional<QStringList> path_; // the open key's names below the root
    KeyAccess access_ = KeyAccess::Read;
    HiveFile::Snapshot snapshot_;
    int fileError_ = 0;
};

} // namespace tevrin
