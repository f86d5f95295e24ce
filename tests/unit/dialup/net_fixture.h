#pragma once

#include "platform/linux/dialup/linux_dialup_config.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace tevrin::test {

// A class/net folder in a temporary directory, laid out as sysfs lays out an
// interface: type, ifindex, flags, carrier, uevent and statistics/{tx,rx}_bytes.
// Files are rewritten in place, as sysfs values change in place.
class NetFixture {
public:
    struct Link {
        QString name;
        std::uint32_t ifindex = 0;
        int type = 512;
        unsigned flags = 0x1091;        // IFF_UP | IFF_POINTOPOINT | IFF_RUNNING | IFF_NOARP
        std::optional<int> carrier = 1; // nullopt: no carrier file (it can't be read)
        std::uint64_t tx = 0;
        std::uint64_t rx = 0;
        QString devType; // DEVTYPE in uevent; none when empty
    };

    NetFixture()
    {
        EXPECT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath(QStringLiteral("net"));
    }

    // A connection's settings that look for links and pid files here only.
    LinuxDialUpConfig config() const
    {
        LinuxDialUpConfig config;
        config.classNetDir = classNet();
        config.pidFileDirs = {root()};
        return config;
    }

    QString root() const { return dir_.path(); }
    QString classNet() const { return dir_.path() + QStringLiteral("/net"); }
    QString path(const QString& name) const { return classNet() + QLatin1Char('/') + name; }

    void add(const Link& link)
    {
        QDir().mkpath(path(link.name) + QStringLiteral("/statistics"));
        write(link.name, "type", QString::number(link.type));
        write(link.name, "ifindex", QString::number(link.ifindex));
        setFlags(link.name, link.flags);
        if (link.carrier)
            setCarrier(link.name, *link.carrier);
        setCounters(link.name, link.tx, link.rx);
        QString uevent =
            link.devType.isEmpty() ? QString() : QStringLiteral("DEVTYPE=%1\n").arg(link.devType);
        uevent += QStringLiteral("INTERFACE=%1\nIFINDEX=%2").arg(link.name).arg(link.ifindex);
        write(link.name, "uevent", uevent);
    }

    void setFlags(const QString& name, unsigned flags)
    {
        write(name, "flags", QStringLiteral("0x%1").arg(flags, 0, 16));
    }
    void setCarrier(const QString& name, int carrier)
    {
        write(name, "carrier", QString::number(carrier));
    }
    void setType(const QString& name, int type) { write(name, "type", QString::number(type)); }
    void setCounters(const QString& name, std::uint64_t tx, std::uint64_t rx)
    {
        write(name, "statistics/tx_bytes", QString::number(tx));
        write(name, "statistics/rx_bytes", QString::number(rx));
    }
    // Gone at once, as an interface leaves sysfs: a folder emptied file by file
    // would show a reader a link that is there but down.
    void remove(const QString& name)
    {
        const QString gone = root() + QStringLiteral("/gone-") + name;
        QDir(gone).removeRecursively();
        QDir().rename(path(name), gone);
        QDir(gone).removeRecursively();
    }
    void rename(const QString& from, const QString& to) { QDir().rename(path(from), path(to)); }
    // A plain file in the folder, as bonding_masters is in sysfs.
    void addPlainFile(const QString& name) { writeFile(path(name), QStringLiteral("")); }

    void write(const QString& name, const char* attr, const QString& value)
    {
        writeFile(path(name) + QLatin1Char('/') + QLatin1String(attr), value + QLatin1Char('\n'));
    }

    // A FIFO where the attribute's file was: what someone able to write the
    // folder could plant to make a reader wait forever.
    void plantFifo(const QString& name, const char* attr)
    {
        const QString file = path(name) + QLatin1Char('/') + QLatin1String(attr);
        QFile::remove(file);
        ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0600), 0) << file.toStdString();
    }

    static void writeFile(const QString& file, const QString& text)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
        f.write(text.toUtf8());
    }

private:
    QTemporaryDir dir_;
};

// A link with the usual flags, carrier and zero counters.
inline NetFixture::Link link(const char* name, std::uint32_t ifindex, int type = 512,
                             const char* devType = "")
{
    NetFixture::Link l;
    l.name = QString::fromLatin1(name);
    l.ifindex = ifindex;
    l.type = type;
    l.devType = QString::fromLatin1(devType);
    return l;
}

} // namespace tevrin::test
