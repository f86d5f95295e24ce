#pragma once

#include "settings/hive.h"
#include "settings/hive_format.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace tevrin::test {

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// A fresh folder standing in for $XDG_CONFIG_HOME; the hive goes where the
// program puts it.
class TempConfig {
public:
    TempConfig() { EXPECT_TRUE(dir_.isValid()); }

    QString path() const { return dir_.path(); }
    QString hiveFolder() const { return dir_.path() + QStringLiteral("/tevrin"); }
    QString hivePath() const { return hiveFolder() + QStringLiteral("/registry.reg"); }

    // Writes the hive file by hand, as a person or another program would.
    void writeHive(const QByteArray& text) const
    {
        QDir().mkpath(hiveFolder());
        writeFile(hivePath(), text);
    }

    QByteArray hiveBytes() const { return readFile(hivePath()); }

private:
    QTemporaryDir dir_;
};

inline const HiveKey* findKey(const HiveKey& root, const QStringList& path)
{
    const HiveKey* key = &root;
    for (const QString& name : path) {
        key = key->subkey(name);
        if (!key)
            return nullptr;
    }
    return key;
}

inline QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(static_cast<char>(b));
    return out;
}

inline std::string hex(const QByteArray& data)
{
    return data.toHex(' ').toStdString();
}

} // namespace tevrin::test
