/*
 * Checks names and keeps one key's subkeys and values in the order they were added, each list with
 * an index from folded name to position. Lookups go through the index, so a change to a list must
 * leave its positions right. Names are stored as first given; only the index holds the folded
 * form.
 */
#include "settings/hive.h"

namespace tevrin {

namespace {

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

bool hasNoControl(QStringView name)
{
    for (QChar c : name) {
        if (isControl(c))
            return false;
    }
    return true;
}

} // namespace

bool isValidKeyName(QStringView name)
{
    // The backslash joins key names into a path, so a single name cannot hold one.
    return !name.isEmpty() && !name.contains(QLatin1Char('\\')) && hasNoControl(name) &&
           name.isValidUtf16();
}

bool isValidValueName(QStringView name)
{
    // Unlike a key name, this may be empty (the value written as "@") and may hold backslashes.
    return hasNoControl(name) && name.isValidUtf16();
}

HiveKey* HiveKey::subkey(QStringView name)
{
    const auto it = subkeyIndex_.constFind(fold(name));
    return it == subkeyIndex_.cend() ? nullptr : subkeys_[static_cast<size_t>(*it)].get();
}

const HiveKey* HiveKey::subkey(QStringView name) const
{
    return const_cast<HiveKey*>(this)->subkey(name);
}

HiveKey& HiveKey::addSubkey(const QString& name, bool* created)
{
    const QString folded = fold(name);
    const auto it = subkeyIndex_.constFind(folded);
    if (created)
        *created = it == subkeyIndex_.cend();
    if (it != subkeyIndex_.cend())
        return *subkeys_[static_cast<size_t>(*it)];
    subkeyIndex_.insert(folded, static_cast<qsizetype>(subkeys_.size()));
    subkeys_.push_back(std::make_unique<HiveKey>(name));
    return *subkeys_.back();
}

const HiveValue* HiveKey::value(QStringView name) const
{
    const auto it = valueIndex_.constFind(fold(name));
    return it == valueIndex_.cend() ? nullptr : &values_[static_cast<size_t>(*it)];
}

void HiveKey::setValue(const QString& name, std::uint32_t type, const QByteArray& data)
{
    const QString folded = fold(name);
    const auto it = valueIndex_.constFind(folded);
    // Overwriting keeps the value's place and the spelling of its first name.
    if (it != valueIndex_.cend()) {
        HiveValue& v = values_[static_cast<size_t>(*it)];
        v.type = type;
        v.data = data;
        return;
    }
    valueIndex_.insert(folded, static_cast<qsizetype>(values_.size()));
    values_.push_back(HiveValue{name, type, data});
}

bool HiveKey::removeValue(QStringView name)
{
    const auto it = valueIndex_.constFind(fold(name));
    if (it == valueIndex_.cend())
        return false;
    // Erasing moves the later values down, so the index is rebuilt: with position 1 of three
    // removed, the value at 2 is now at 1.
    values_.erase(values_.begin() + *it);
    valueIndex_.clear();
    for (size_t i = 0; i < values_.size(); ++i)
        valueIndex_.insert(fold(values_[i].name), static_cast<qsizetype>(i));
    return true;
}

bool HiveKey::sameAs(const HiveKey& other) const
{
    if (name_ != other.name_ || values_ != other.values_ ||
        subkeys_.size() != other.subkeys_.size())
        return false;
    // Subkeys are compared by position: the same ones added in another order count as different.
    for (size_t i = 0; i < subkeys_.size(); ++i) {
        if (!subkeys_[i]->sameAs(*other.subkeys_[i]))
            return false;
    }
    return true;
}

} // namespace tevrin
