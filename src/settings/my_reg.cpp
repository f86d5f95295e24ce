/*
 * Turns strings, integers and booleans into registry values and back, with a short-lived accessor
 * per call. A read or write hands its work as a lambda to frame(), which opens the section's key
 * in registry_ and runs it. The accessor is still there when frame() returns: ReadString() asks it
 * whether the value exists, and noteWriteFailure() takes the errno value from it. Only then does
 * the operation reset registry_, so that order has to stay.
 */
#include "settings/my_reg.h"

#include "settings/hive_syntax.h"

#include <utility>

namespace tevrin {

namespace {

const QString AboutText = QStringLiteral("Garrund Software Inc.");
const QString VersionText = QStringLiteral("1.1");

// The number a REG_DWORD of exactly four bytes holds, least significant byte
// first. A missing value, or data of another type or length, is no number:
// the caller's default. (Asked first rather than left to throw: a first run
// reads every setting from an empty hive.)
std::optional<std::int32_t> readDword(const Registry& reg, const QString& name)
{
    const std::optional<ValueInfo> info = reg.valueInfo(name);
    if (!info || info->type != RegDword || info->size != 4)
        return std::nullopt;
    const QByteArray data = reg.readValue(name);
    // The size check above makes data[3] valid. Bytes 2c 01 00 00 give 0x0000012c, which is 300,
    // and ff ff ff ff comes back as -1.
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | static_cast<unsigned char>(data[i]);
    return static_cast<std::int32_t>(u);
}

} // namespace

TMyReg::TMyReg(QString hivePath, QObject* owner) : QObject(owner), hivePath_(std::move(hivePath))
{
    regKey_ = QStringLiteral("\\Software\\Company Name\\Software Name");
    about_ = AboutText;
    version_ = VersionText;
    // Without this backslash the section "Main" would name the key "Software NameMain".
    // setRegKey() adds none, so its caller has to supply it.
    if (!regKey_.endsWith(QLatin1Char('\\')))
        regKey_ += QLatin1Char('\\');
}

TMyReg::~TMyReg() = default;

QString RegWriteFailure::reason() const
{
    return error != 0 ? qt_error_string(error) : QStringLiteral("the key could not be written");
}

template <typename Step> bool TMyReg::frame(const QString& section, bool create, Step&& step)
{
    try {
        registry_ = std::make_unique<Registry>(hivePath_);
        // The answer is not examined: with no key open, the step fails.
        registry_->openKey(regKey_ + section, create, KeyAccess::All);
        // With no key open writeValue() throws, which ends in false; the read steps merely find no
        // value and end normally.
        step(*registry_);
        return true;
    } catch (...) {
    }
    return false;
}

void TMyReg::noteWriteFailure()
{
    // Has to run before registry_ is reset, as the errno value is kept there. A missing accessor
    // counts as 0.
    if (!writeFailure_)
        writeFailure_ = RegWriteFailure{hivePath_, registry_ ? registry_->fileError() : 0};
}

std::optional<RegWriteFailure> TMyReg::takeWriteFailure()
{
    return std::exchange(writeFailure_, std::nullopt);
}

void TMyReg::WriteString(const QString& section, const QString& name, const QString& value)
{
    const bool done = frame(section, true, [&](Registry& reg) {
        QByteArray data = value.toUtf8();
        // The closing zero is part of the stored data: "ab" becomes 61 62 00, and an empty text is
        // one byte long.
        data.append('\0');
        reg.writeValue(name, RegSz, data);
    });
    if (!done)
        noteWriteFailure();
    registry_.reset();
}

void TMyReg::WriteInteger(const QString& section, const QString& name, std::int32_t value)
{
    const bool done = frame(section, true, [&](Registry& reg) {
        // Unsigned, so that the shifts work on plain bits: -2 is stored as fe ff ff ff.
        const auto u = static_cast<std::uint32_t>(value);
        QByteArray data(4, '\0');
        for (int i = 0; i < 4; ++i)
            data[i] = static_cast<char>((u >> (8 * i)) & 0xff);
        reg.writeValue(name, RegDword, data);
    });
    if (!done)
        noteWriteFailure();
    registry_.reset();
}

void TMyReg::WriteBool(const QString& section, const QString& name, bool value)
{
    WriteInteger(section, name, value ? 1 : 0);
}

QString TMyReg::ReadString(const QString& section, const QString& name, const QString& def)
{
    QString result;
    frame(section, false, [&](Registry& reg) {
        const std::optional<ValueInfo> info = reg.valueInfo(name);
        // A missing value gives empty text here too; the check after frame() turns that into the
        // default.
        if (!info || info->size == 0) {
            result.clear();
            return;
        }
        const QByteArray data = reg.readValue(name);
        if (info->type != RegSz && info->type != RegExpandSz) {
            result = def;
            throw RegistryError(QStringLiteral("Not a text value"));
        }
        // The text ends at the first zero byte, so 61 00 62 00 reads as "a"; data without a zero
        // is taken whole.
        const qsizetype zero = data.indexOf('\0');
        result = hive_syntax::utf8Text(zero < 0 ? data : data.first(zero));
    });
    try {
        if (!registry_ || !registry_->valueInfo(name))
            result = def;
    } catch (...) {
        result = def;
    }
    registry_.reset();
    return result;
}

std::int32_t TMyReg::ReadInteger(const QString& section, const QString& name, std::int32_t def)
{
    std::int32_t result = def;
    frame(section, false, [&](Registry& reg) { result = readDword(reg, name).value_or(def); });
    registry_.reset();
    return result;
}

bool TMyReg::ReadBool(const QString& section, const QString& name, bool def)
{
    bool result = def;
    frame(section, false, [&](Registry& reg) {
        // Any number but 0 is true, so 2 and -1 are as well. Without a number the default set
        // above stays.
        if (const std::optional<std::int32_t> n = readDword(reg, name))
            result = *n != 0;
    });
    registry_.reset();
    return result;
}

// Has to come before the first read or write meant for the program's own key, since until then the
// constructor's key is in force.
void applyDesignValues(TMyReg& reg)
{
    reg.setRegKey(QString::fromLatin1(DesignRegKey));
    reg.setAbout(AboutText);
    reg.setVersion(VersionText);
}

} // namespace tevrin
