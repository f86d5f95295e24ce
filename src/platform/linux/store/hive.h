#pragma once

#include "core/ports/registry_store.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

namespace tevrin {

// The value types (RegSz, RegDword, ...) are the core's (registry_store.h).

// One value: its name (empty for a key's default value), its type and its
// data, kept as the raw bytes they were set with.
struct HiveValue {
    QString name;
    std::uint32_t type = RegNone;
    QByteArray data;

    friend bool operator==(const HiveValue&, const HiveValue&) = default;
};

// A key name is one or more characters, none of them a backslash (the path
// separator) or a control character (which the hive's line syntax cannot carry).
bool isValidKeyName(QStringView name);
// A value name may be empty (the default value) but holds no control character.
bool isValidValueName(QStringView name);

// A name as an index key: equal to every spelling of the name that differs
// only in case (simple Unicode case folding, code point by code point).
// Holds the name itself, so keys cost no copy of their own.
struct HiveName {
    QString name;
};
bool operator==(const HiveName& a, const HiveName& b);
size_t qHash(const HiveName& key, size_t seed = 0);

// One key of the hive with its values and subkeys, each in the order it was
// made. Names match without regard to case and keep the case they were made
// with.
class HiveKey {
public:
    HiveKey() = default;
    explicit HiveKey(QString name) : name_(std::move(name)) {}
    HiveKey(const HiveKey&) = delete;
    HiveKey& operator=(const HiveKey&) = delete;
    HiveKey(HiveKey&&) = default;
    HiveKey& operator=(HiveKey&&) = default;

    const QString& name() const { return name_; }

    const std::vector<std::unique_ptr<HiveKey>>& subkeys() const { return subkeys_; }
    HiveKey* subkey(QStringView name);
    const HiveKey* subkey(QStringView name) const;
    // The subkey of that name, made when missing; `created` tells which.
    HiveKey& addSubkey(const QString& name, bool* created = nullptr);

    const std::vector<HiveValue>& values() const { return values_; }
    const HiveValue* value(QStringView name) const;
    // Sets the value; a value that exists keeps its name's case.
    void setValue(const QString& name, std::uint32_t type, const QByteArray& data);
    void setValue(HiveValue&& value);
    bool removeValue(QStringView name);

    // Same names (case included), values and subkeys in the same order.
    bool sameAs(const HiveKey& other) const;

private:
    QString name_;
    std::vector<HiveValue> values_;
    QHash<HiveName, size_t> valueIndex_;
    std::vector<std::unique_ptr<HiveKey>> subkeys_;
    QHash<HiveName, size_t> subkeyIndex_;
};

} // namespace tevrin
