/*
 * Keeps typed values under one registry key, turning texts and numbers into the bytes the store
 * takes and back. An operation runs its work as a step inside frame(), which opens the key and
 * swallows exceptions, and releases the accessor at its end. In between, while the accessor is
 * still there, a write that was not done records its reason for takeWriteFailure(), and ReadString
 * asks once more whether the value exists.
 */
#include "core/settings/my_reg.h"

#include <utility>

namespace tevrin {

namespace {

constexpr char AboutText[] = "Garrund Software Inc.";
constexpr char VersionText[] = "1.1";

// The number a REG_DWORD of exactly four bytes holds, least significant byte
// first. A missing value, or data of another type or length, is no number:
// the caller's default. (Asked first rather than read and checked after: a
// first run reads every setting from an empty store.)
std::optional<std::int32_t> readDword(const RegistryAccessor& reg, std::string_view name)
{
    const std::optional<RegValueInfo> info = reg.valueInfo(name);
    if (!info || info->type != RegDword || info->size != 4)
        return std::nullopt;
    const std::optional<std::string> data = reg.readValue(name);
    // The loop below indexes four bytes, so the length is checked on the data itself and not only
    // on the info.
    if (!data || data->size() != 4)
        return std::nullopt;
    // Built from the highest byte down: the bytes 2C 01 00 00 pass through 0, 0 and 1 to 0x12C,
    // which is 300.
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | static_cast<unsigned char>((*data)[static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(u);
}

} // namespace

TMyReg::TMyReg(RegistryStore& store)
    : store_(store), regKey_("\\Software\\Company Name\\Software Name"), about_(AboutText),
      version_(VersionText)
{
    // The section is appended as it is, so the path must end in a separator; setRegKey adds none,
    // so its caller has to supply it.
    if (regKey_.empty() || regKey_.back() != '\\')
        regKey_ += '\\';
}

TMyReg::~TMyReg() = default;

template <typename Step> bool TMyReg::frame(std::string_view section, bool create, Step&& step)
{
    try {
        // Kept in the member and not in a local, because the operation still needs the accessor
        // after the step. If this call throws, registry_ stays null, as the previous operation
        // left it.
        registry_ = store_.accessor();
        std::string path = regKey_;
        path += section;
        // The answer is not examined: with no key open, the step fails.
        registry_->openKey(path, create, KeyAccess::All);
        return step(*registry_);
    } catch (...) {
    }
    return false;
}

void TMyReg::noteWriteFailure()
{
    if (writeFailure_)
        return;
    // The code comes from the accessor, so this must run before the operation resets registry_;
    // without an accessor it is 0.
    const int error = registry_ ? registry_->lastError() : 0;
    writeFailure_ = RegWriteFailure{store_.location(), error,
                                    error != 0 ? store_.errorText(error)
                                               : std::string("the key could not be written")};
}

std::optional<RegWriteFailure> TMyReg::takeWriteFailure()
{
    // The exchange leaves the optional empty; a plain move would leave it engaged, and
    // noteWriteFailure would then ignore later failures.
    return std::exchange(writeFailure_, std::nullopt);
}

void TMyReg::WriteString(std::string_view section, std::string_view name, std::string_view value)
{
    const bool done = frame(section, true, [&](RegistryAccessor& reg) {
        std::string data(value);
        // The closing zero is part of the data, so even an empty text is stored as one byte.
        data.push_back('\0');
        return reg.writeValue(name, RegSz, data);
    });
    if (!done)
        noteWriteFailure();
    registry_.reset();
}

void TMyReg::WriteInteger(std::string_view section, std::string_view name, std::int32_t value)
{
    const bool done = frame(section, true, [&](RegistryAccessor& reg) {
        const auto u = static_cast<std::uint32_t>(value);
        std::string data(4, '\0');
        for (std::size_t i = 0; i < 4; ++i)
            data[i] = static_cast<char>((u >> (8 * i)) & 0xff);
        return reg.writeValue(name, RegDword, data);
    });
    if (!done)
        noteWriteFailure();
    registry_.reset();
}

void TMyReg::WriteBool(std::string_view section, std::string_view name, bool value)
{
    WriteInteger(section, name, value ? 1 : 0);
}

std::string TMyReg::ReadString(std::string_view section, std::string_view name,
                               std::string_view def)
{
    std::string result;
    frame(section, false, [&](RegistryAccessor& reg) {
        const std::optional<RegValueInfo> info = reg.valueInfo(name);
        if (!info || info->size == 0)
            return true; // the empty text
        if (info->type != RegSz && info->type != RegExpandSz) {
            result = def;
            return false;
        }
        const std::optional<std::string> data = reg.readValue(name);
        if (!data)
            return false;
        result = data->substr(0, data->find('\0'));
        return true;
    });
    // A value that is not there, or no key at all, gives the default.
    try {
        // The step's answer is not used, as it is true for a missing value and for an empty one
        // alike. Asking again tells them apart: the empty text stays, the missing value becomes
        // the default.
        if (!registry_ || !registry_->valueInfo(name))
            result = def;
    } catch (...) {
        result = def;
    }
    registry_.reset();
    return result;
}

std::int32_t TMyReg::ReadInteger(std::string_view section, std::string_view name, std::int32_t def)
{
    std::int32_t result = def;
    frame(section, false, [&](RegistryAccessor& reg) {
        result = readDword(reg, name).value_or(def);
        return true;
    });
    registry_.reset();
    return result;
}

bool TMyReg::ReadBool(std::string_view section, std::string_view name, bool def)
{
    bool result = def;
    frame(section, false, [&](RegistryAccessor& reg) {
        if (const std::optional<std::int32_t> n = readDword(reg, name))
            result = *n != 0;
        return true;
    });
    registry_.reset();
    return result;
}

void applyDesignValues(TMyReg& reg)
{
    reg.setRegKey(DesignRegKey);
    reg.setAbout(AboutText);
    reg.setVersion(VersionText);
}

} // namespace tevrin
