/*
 * Keeps the hive in memory as a tree of keys and values that are found by name whatever its case.
 * Each key has its values and subkeys in vectors, in order of creation, and beside each vector a
 * hash from folded name to position. Lookups go through the hash, so adding and removing must
 * change both together or a position would lead to the wrong entry. Names are not checked when
 * they are added; the two validity functions are there for the caller.
 */
#include "platform/linux/store/hive.h"

namespace tevrin {

namespace {

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

bool hasNoControl(QStringView name)
{
    for (QChar c : name)
        if (isControl(c))
            return false;
    return true;
}

} // namespace

bool isValidKeyName(QStringView name)
{
    // The empty test is needed because hasNoControl accepts an empty name.
    return !name.isEmpty() && !name.contains(QLatin1Char('\\')) && hasNoControl(name) &&
           name.isValidUtf16();
}

bool isValidValueName(QStringView name)
{
    return hasNoControl(name) && name.isValidUtf16();
}

namespace {

// The folded code points of a name, one by one. Most names are ASCII,
// which folds without the Unicode tables.
class Folded {
public:
    explicit Folded(QStringView s) : p_(s.utf16()), end_(p_ + s.size()) {}

    bool atEnd() const { return p_ == end_; }
    char32_t next()
    {
        const char16_t u = *p_++;
        if (u < 0x80)
            return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
        char32_t c = u;
        // A lone surrogate stays as it is, so broken UTF-16 still compares and hashes; the end
        // test keeps a trailing high surrogate from reading past the text.
        if (QChar::isHighSurrogate(u) && p_ != end_ && QChar::isLowSurrogate(*p_))
            c = QChar::surrogateToUcs4(u, *p_++);
        return QChar::toCaseFolded(c);
    }

private:
    const char16_t* p_;
    const char16_t* end_;
};

HiveName keyOf(QStringView name)
{
    return HiveName{name.toString()};
}

} // namespace

bool operator==(const HiveName& a, const HiveName& b)
{
    Folded x(a.name);
    Folded y(b.name);
    while (!x.atEnd() && !y.atEnd())
        if (x.next() != y.next())
            return false;
    return x.atEnd() && y.atEnd();
}

// Must fold just as operator== does: names that compare equal have to hash equal, or lookups would
// miss them.
size_t qHash(const HiveName& key, size_t seed)
{
    // FNV-1a over the folded code points.
    size_t h = 14695981039346656037ull ^ seed;
    for (Folded f(key.name); !f.atEnd();)
        h = (h ^ f.next()) * 1099511628211ull;
    return h;
}

HiveKey* HiveKey::subkey(QStringView name)
{
    const auto it = subkeyIndex_.constFind(keyOf(name));
    return it == subkeyIndex_.cend() ? nullptr : subkeys_[*it].get();
}

const HiveKey* HiveKey::subkey(QStringView name) const
{
    return const_cast<HiveKey*>(this)->subkey(name);
}

HiveKey& HiveKey::addSubkey(const QString& name, bool* created)
{
    // One lookup: the index grows when the name is new.
    const qsizetype before = subkeyIndex_.size();
    size_t& slot = subkeyIndex_[HiveName{name}];
    // The slot cannot tell this: a fresh one reads 0, which is also the first subkey's position.
    const bool isNew = subkeyIndex_.size() != before;
    if (created)
        *created = isNew;
    if (isNew) {
        slot = subkeys_.size();
        // Each subkey has its own allocation, so references handed out earlier survive the
        // vector's growth.
        subkeys_.push_back(std::make_unique<HiveKey>(name));
    }
    return *subkeys_[slot];
}

const HiveValue* HiveKey::value(QStringView name) const
{
    const auto it = valueIndex_.constFind(keyOf(name));
    return it == valueIndex_.cend() ? nullptr : &values_[*it];
}

void HiveKey::setValue(const QString& name, std::uint32_t type, const QByteArray& data)
{
    setValue(HiveValue{name, type, data});
}

void HiveKey::setValue(HiveValue&& value)
{
    const qsizetype before = valueIndex_.size();
    size_t& slot = valueIndex_[HiveName{value.name}];
    if (valueIndex_.size() != before) {
        slot = values_.size();
        values_.push_back(std::move(value));
        return;
    }
    HiveValue& old = values_[slot];
    old.type = value.type;
    old.data = std::move(value.data);
}

bool HiveKey::removeValue(QStringView name)
{
    const auto it = valueIndex_.find(keyOf(name));
    if (it == valueIndex_.end())
        return false;
    const size_t index = *it;
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(index));
    valueIndex_.erase(it);
    // Later values have moved up by one: with a, b, c at 0, 1, 2, removing b takes c from 2 to 1.
    for (size_t& i : valueIndex_)
        if (i > index)
            --i;
    return true;
}

bool HiveKey::sameAs(const HiveKey& other) const
{
    // The indexes need no comparing, as they follow from the names and their order.
    if (name_ != other.name_ || values_ != other.values_ ||
        subkeys_.size() != other.subkeys_.size())
        return false;
    for (size_t i = 0; i < subkeys_.size(); ++i)
        if (!subkeys_[i]->sameAs(*other.subkeys_[i]))
            return false;
    return true;
}

} // namespace tevrin
