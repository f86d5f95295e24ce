#pragma once

#include "settings/registry.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace tevrin {

// The settings key of this program, as its main window configures MyReg.
inline constexpr char DesignRegKey[] = "\\Software\\Garrund Software\\Tevrin\\";

// A write that was not done: the hive's file and why (an errno value; 0 when
// no system call failed, e.g. for an invalid key path).
struct RegWriteFailure {
    QString file;
    int error = 0;

    // The system's words for the error.
    QString reason() const;
};

// Typed values under one key of HKEY_CURRENT_USER, one subkey per section.
// It never fails in the caller's face: every error is swallowed, a read that
// cannot be done returns the caller's default, a write that cannot be done is
// not done. Each operation opens, uses and closes its own accessor.
class TMyReg : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString RegKey READ RegKey WRITE setRegKey)
    Q_PROPERTY(QString _About READ about WRITE setAbout)
    Q_PROPERTY(QString _Version READ version WRITE setVersion)

public:
    // hivePath: the file that holds HKEY_CURRENT_USER (see defaultHivePath()).
    explicit TMyReg(QString hivePath, QObject* owner = nullptr);
    ~TMyReg() override;

    // The key path; the section is appended to it without a separator.
    QString RegKey() const { return regKey_; }
    void setRegKey(const QString& key) { regKey_ = key; }

    // Informational; assignments are kept aside and change nothing visible.
    QString about() const { return about_; }
    void setAbout(const QString& text) { scratch_ = text; }
    QString version() const { return version_; }
    void setVersion(const QString& text) { scratch_ = text; }

    void WriteString(const QString& section, const QString& name, const QString& value);
    void WriteInteger(const QString& section, const QString& name, std::int32_t value);
    void WriteBool(const QString& section, const QString& name, bool value);

    // An empty stored text reads as empty; a missing one, or a value of a
    // type other than REG_SZ/REG_EXPAND_SZ, as the default.
    QString ReadString(const QString& section, const QString& name, const QString& def);
    // The REG_DWORD's number; the default when the value is missing, of
    // another type, or holds other than exactly four bytes.
    std::int32_t ReadInteger(const QString& section, const QString& name, std::int32_t def);
    // ReadInteger's number is not 0.
    bool ReadBool(const QString& section, const QString& name, bool def);

    // The first write that was not done since the last call, and forgets it.
    // The operations stay silent; a caller that cares asks afterwards.
    std::optional<RegWriteFailure> takeWriteFailure();

private:
    // Runs `step` with the key RegKey + section opened (made when `create`),
    // dropping every exception; the accessor is released afterwards. True
    // when the step ran to its end.
    template <typename Step> bool frame(const QString& section, bool create, Step&& step);
    // Keeps why the write just framed was not done, unless an earlier one is kept.
    void noteWriteFailure();

    std::unique_ptr<Registry> registry_; // only during an operation
    QString regKey_;
    QString scratch_;
    QString about_;
    QString version_;
    QString hivePath_;
    std::optional<RegWriteFailure> writeFailure_;
};

// The values the main window gives its MyReg after construction.
void applyDesignValues(TMyReg& reg);

} // namespace tevrin
