#pragma once

#include "platform/linux/store/hive.h"
#include "platform/linux/store/hive_format.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// A small tmpfs of its own mounted on a folder (made when missing), which a
// test fills to the last block once the files it needs are in place. Needs
// root; unmounted when it goes.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const QString& folder) : folder_(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        mounted_ =
            ::mount("tevrin-test", folder_.constData(), "tmpfs", 0, "size=256k,mode=0700") == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }

    // Takes every free block with a file of its own (".filler"); true when it
    // got them all.
    bool fill() const { return fillFolder(QFile::decodeName(folder_)); }
    static bool fillFolder(const QString& folder)
    {
        const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/.filler")).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::vector<char> block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    QByteArray folder_;
    bool mounted_ = false;
};

// The messages of one logging category while it lives (each text as it went
// to the handler), with every other message passed on as before.
class CapturedMessages {
public:
    explicit CapturedMessages(const char* category) : category_(category)
    {
        current() = this;
        previous_ = qInstallMessageHandler(&CapturedMessages::handle);
    }
    ~CapturedMessages()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;

    QStringList texts() const
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        return texts_;
    }

private:
    static CapturedMessages*& current()
    {
        static CapturedMessages* capture = nullptr;
        return capture;
    }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        CapturedMessages* self = current();
        if (self && context.category && qstrcmp(context.category, self->category_) == 0) {
            const std::lock_guard<std::mutex> hold(self->mutex_);
            self->texts_.append(text);
        } else if (self && self->previous_) {
            self->previous_(type, context, text);
        }
    }

    const char* category_;
    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    QStringList texts_;
};

} // namespace tevrin::test
