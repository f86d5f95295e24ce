/*
 * Checks how a hive, a registry tree kept as a text file, is read and changed on disk, and how an
 * accessor opens keys and values in it. The first half drives HiveFile: load() gives a snapshot
 * with a state and a tree, and update() hands the tree to a change whose answer tells whether to
 * write. The tests look at the bytes, modes and neighbouring files left behind, and at what later
 * reads see after changes that failed. The second half drives Registry on the same file, including
 * what happens when another writer works on it between two calls.
 */
#include "hive_test_util.h"
#include "platform/linux/store/hive_file.h"
#include "platform/linux/store/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace tevrin {
namespace {

using test::TempConfig;

const QByteArray Header = QByteArray(HiveHeader) + "\n";

// Creates the key if need be and stores the text with a closing zero byte, which is why the tests
// expect QByteArray("1", 2): the digit and the zero after it. Returning true tells update() that
// there is something to write.
SysResult<void> setValue(HiveFile& file, const QString& key, const QString& name,
                         const QByteArray& text)
{
    return file.update([&](HiveKey& root) {
        root.addSubkey(key).setValue(name, RegSz, text + QByteArray(1, '\0'));
        return true;
    });
}

QStringList badCopies(const TempConfig& cfg)
{
    return QDir(cfg.hiveFolder())
        .entryList({QStringLiteral("registry.reg.bad-*")}, QDir::Files | QDir::Hidden);
}

// Sets the umask for the length of a scope. The mask belongs to the whole process, so without the
// destructor an early return from an ASSERT would leave it changed for the tests that follow.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(HiveFile, FirstChangeMakesAPrivateFolderAndFileWhateverTheUmask)
{
    // With a mask of 0 the modes asked for at creation stay as they are, and with 0277 even the
    // owner's write bit goes: 0700 would come out as 0500 and 0600 as 0400. The expected modes are
    // the same for all three masks, so they cannot be left to the mask.
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        TempConfig cfg;
        // Declared after cfg, so the temporary folder is set up before the mask changes and taken
        // down after it is back.
        const Umask pinned(mask);
        HiveFile file(cfg.hivePath());
        EXPECT_EQ(file.load().state, HiveFile::State::Missing);
        ASSERT_TRUE(setValue(file, QStringLiteral("K"), QStringLiteral("v"), "1")) << mask;
        EXPECT_EQ(test::modeOf(cfg.hiveFolder()), mode_t(0700)) << mask;
        EXPECT_EQ(test::modeOf(cfg.hivePath()), mode_t(0600)) << mask;
        EXPECT_EQ(file.load().state, HiveFile::State::Clean);
        EXPECT_FALSE(QFile::exists(cfg.hivePath() + QStringLiteral(".tmp")));
    }
}

// Starts from a folder and a file that others may read; one ordinary change has to tighten both.
TEST(HiveFile, ReplacingKeepsTheFileItsOwnersOnly)
{
    TempConfig cfg;
    cfg.writeHive(Header);
    ::chmod(QFile::encodeName(cfg.hiveFolder()).constData(), 0755);
    ::chmod(QFile::encodeName(cfg.hivePath()).constData(), 0644);
    HiveFile file(cfg.hivePath());
    ASSERT_TRUE(setValue(file, QStringLiteral("K"), QStringLiteral("v"), "1"));
    EXPECT_EQ(test::modeOf(cfg.hiveFolder()), mode_t(0700));
    EXPECT_EQ(test::modeOf(cfg.hivePath()), mode_t(0600));
}

// Even a missing hive is not created when the change answers false.
TEST(HiveFile, NoChangeWritesNothing)
{
    TempConfig cfg;
    HiveFile file(cfg.hivePath());
    ASSERT_TRUE(file.update([](HiveKey&) { return false; }));
    EXPECT_FALSE(QFile::exists(cfg.hivePath()));
}

TEST(HiveFile, FailingChangeLeavesTheFileAsItWas)
{
    TempConfig cfg;
    HiveFile file(cfg.hivePath());
    ASSERT_TRUE(setValue(file, QStringLiteral("K"), QStringLiteral("v"), "1"));
    const QByteArray before = cfg.hiveBytes();
    // The return type is written out because a body that has no return statement would be deduced
    // as void, which update() could not use as an answer.
    EXPECT_THROW(file.update([](HiveKey& root) -> bool {
        root.addSubkey(QStringLiteral("New"));
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(cfg.hiveBytes(), before);
    // The lock went with the failure.
    EXPECT_TRUE(setValue(file, QStringLiteral("K"), QStringLiteral("w"), "2"));
    EXPECT_EQ(parseHive(cfg.hiveBytes()).root.subkey(u"New"), nullptr);
}

// Edits a value that is there and adds a key that is not, so a leak of either kind can be told
// from the stored "1".
void touchTree(HiveKey& root)
{
    root.addSubkey(QStringLiteral("K")).setValue(QStringLiteral("v"), RegSz, "4");
    root.addSubkey(QStringLiteral("New"));
}

// The process keeps the tree it read; whatever a change did to it without
// reaching the file must not show in later reads, through any HiveFile.
TEST(HiveFile, ChangesThatWroteNothingLeaveNothingBehindForReaders)
{
    // prepare and change are plain function pointers, so the lambdas in the table may capture
    // nothing; what they need comes in as arguments.
    struct Row {
        const char* what;
        void (*prepare)(const TempConfig& cfg);
        bool (*change)(HiveKey& root);
        bool succeeds;
    };
    const Row rows[] = {
        {"edited, then reported no change", [](const TempConfig&) {},
         [](HiveKey& root) {
             touchTree(root);
             return false;
         },
         true},
        {"edited, then threw", [](const TempConfig&) {},
         [](HiveKey& root) -> bool {
             touchTree(root);
             throw std::runtime_error("stop");
         },
         false},
        {"edited, but the new file could not be written",
         [](const TempConfig& cfg) {
             // The temporary file's name is taken by a folder.
             ASSERT_TRUE(QDir().mkdir(cfg.hivePath() + QStringLiteral(".tmp")));
         },
         [](HiveKey& root) {
             touchTree(root);
             return true;
         },
         false},
    };
    for (const Row& row : rows) {
        TempConfig cfg;
        HiveFile file(cfg.hivePath());
        ASSERT_TRUE(setValue(file, QStringLiteral("K"), QStringLiteral("v"), "1")) << row.what;
        ASSERT_EQ(file.load().state, HiveFile::State::Clean) << row.what; // read and kept
        const QByteArray before = cfg.hiveBytes();
        row.prepare(cfg);
        // The row whose change throws ends up in the catch, where its exception is expected, and
        // then goes through the same checks on bytes and readers as the others.
        try {
            EXPECT_EQ(file.update(row.change).ok(), row.succeeds) << row.what;
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(cfg.hiveBytes(), before) << row.what;
        const HiveFile other(cfg.hivePath());
        // Asks both the object that made the change and a new one on the same path, since a tree
        // shared within the process could show the edit through either.
        for (const HiveFile* reader : {static_cast<const HiveFile*>(&file), &other}) {
            const HiveFile::Snapshot snap = reader->load();
            const HiveKey* k = test::findKey(*snap.root, {QStringLiteral("K")});
            ASSERT_NE(k, nullptr) << row.what;
            ASSERT_NE(k->value(u"v"), nullptr) << row.what;
            EXPECT_EQ(k->value(u"v")->data, QByteArray("1", 2)) << row.what;
            EXPECT_EQ(snap.root->subkey(u"New"), nullptr) << row.what;
        }
    }
}

// For each kind, the refusal has to hold for load(), writable() and update() alike, and the thing
// itself must stay where it is.
TEST(HiveFile, LinksAndSpecialFilesAreRefused)
{
    struct Row {
        const char* what;
        void (*make)(const TempConfig& cfg, const QString& target);
    };
    const Row rows[] = {
        {"symbolic link to a hive",
         [](const TempConfig& cfg, const QString& target) {
             ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                                 QFile::encodeName(cfg.hivePath()).constData()),
                       0);
         }},
        {"dangling symbolic link",
         [](const TempConfig& cfg, const QString& target) {
             ASSERT_EQ(::symlink(QFile::encodeName(target + QStringLiteral(".none")).constData(),
                                 QFile::encodeName(cfg.hivePath()).constData()),
                       0);
         }},
        {"named pipe",
         [](const TempConfig& cfg, const QString&) {
             // Opening a pipe for reading normally waits for a writer, so code that opened it
             // before looking at its type would hang here.
             ASSERT_EQ(::mkfifo(QFile::encodeName(cfg.hivePath()).constData(), 0600), 0);
         }},
        {"folder",
         [](const TempConfig& cfg, const QString&) { ASSERT_TRUE(QDir().mkpath(cfg.hivePath())); }},
    };
    for (const Row& row : rows) {
        TempConfig cfg;
        QDir().mkpath(cfg.hiveFolder());
        const QString target = cfg.path() + QStringLiteral("/elsewhere.reg");
        // A well-formed hive: if the link were followed, the key K would turn up in the snapshot,
        // and a write through it would change this text.
        const QByteArray targetText = Header + "[HKEY_CURRENT_USER\\K]\n\"v\"=\"1\"\n";
        test::writeFile(target, targetText);
        row.make(cfg, target);

        HiveFile file(cfg.hivePath());
        const HiveFile::Snapshot snap = file.load();
        EXPECT_EQ(snap.state, HiveFile::State::Refused) << row.what;
        EXPECT_TRUE(snap.root->subkeys().empty()) << row.what;
        EXPECT_FALSE(file.writable()) << row.what;
        EXPECT_FALSE(setValue(file, QStringLiteral("K"), QStringLiteral("v"), "2")) << row.what;
        EXPECT_EQ(test::readFile(target), targetText) << row.what;
        EXPECT_NE(test::modeOf(cfg.hivePath()), mode_t(0)) << row.what; // still there
    }
}

// Runs the change in the background and waits a while; a change still blocked
// by then (in opening a pipe) is let go by a reader of that pipe.
bool updateWithin(HiveFile& file, const QString& pipe, bool& finished)
{
    // Needs a thread of its own; a deferred task would not start until get(), and there would be
    // nothing to wait for.
    auto done = std::async(std::launch::async, [&file] {
        return setValue(file, QStringLiteral("K"), QStringLiteral("v"), "2");
    });
    finished = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished) {
        // A non-blocking open for reading succeeds at once on a pipe and frees a writer stuck in
        // its own open. The descriptor stays open until get() has returned, so the writer finds a
        // reader there. Without this a stuck change would hold up the test for good, in get() or
        // in the future's destructor.
        const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
        const bool ok = done.get().ok();
        ::close(reader);
        return ok;
    }
    return done.get().ok();
}

// Where others may write, anything may stand under the names of the files
// that go beside the hive: none of it is ever opened, and none of it becomes
// the hive.
TEST(HiveFile, NothingPlantedBesideTheHiveIsOpened)
{
    // saves tells the two outcomes apart: something in the way of the temporary file is replaced
    // and the change goes through, while a lock file that cannot be used stops the change.
    struct Row {
        const char* what;
        const char* name; // beside registry.reg
        void (*plant)(const QString& path, const QString& target);
        bool saves;
    };
    const auto fifo = [](const QString& path, const QString&) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
    };
    const Row rows[] = {
        {"named pipe as the temporary file", ".tmp", fifo, true},
        {"link to another file as the temporary file", ".tmp",
         [](const QString& path, const QString& target) {
             ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                                 QFile::encodeName(path).constData()),
                       0);
         },
         true},
        {"file left by a crash as the temporary file", ".tmp",
         [](const QString& path, const QString&) { test::writeFile(path, "half a hive"); }, true},
        {"named pipe as the lock file", ".lock", fifo, false},
    };
    for (const Row& row : rows) {
        TempConfig cfg;
        HiveFile file(cfg.hivePath());
        ASSERT_TRUE(setValue(file, QStringLiteral("K"), QStringLiteral("v"), "1")) << row.what;
        const QString planted = cfg.hivePath() + QLatin1String(row.name);
        const QString target = cfg.path() + QStringLiteral("/elsewhere");
        test::writeFile(target, "not ours to write");
        // The first change may have left a file under this name, and mkfifo() and symlink() fail
        // with EEXIST on a name that is taken.
        QFile::remove(planted);
        row.plant(planted, target);
        const QByteArray before = cfg.hiveBytes();

        bool finished = false;
        EXPECT_EQ(updateWithin(file, planted, finished), row.saves) << row.what;
        EXPECT_TRUE(finished) << row.what << ": blocked";
        EXPECT_EQ(test::readFile(target), QByteArray("not ours to write")) << row.what;
        const HiveFile::Snapshot snap = file.load();
        EXPECT_EQ(snap.state, HiveFile::State::Clean) << row.what;
        const HiveKey* k = test::findKey(*snap.root, {QStringLiteral("K")});
        ASSERT_NE(k, nullptr) << row.what;
        ASSERT_NE(k->value(u"v"), nullptr) << row.what;
        EXPECT_EQ(k->value(u"v")->data, QByteArray(row.saves ? "2" : "1", 2)) << row.what;
        // After a save nothing planted may remain under the name. exists() follows links and so
        // misses one that leads nowhere; isSymLink() catches that case.
        if (row.saves)
            EXPECT_FALSE(QFileInfo::exists(planted) || QFileInfo(planted).isSymLink()) << row.what;
        else
            EXPECT_EQ(cfg.hiveBytes(), before) << row.what;
    }
}

// A failed change says why, in the system's own terms.
TEST(HiveFile, FailedChangeTellsWhy)
{
    struct Row {
        const char* what;
        bool needsRoot;
        // Makes the change fail; false when it could not be arranged.
        bool (*arrange)(const TempConfig& cfg, std::unique_ptr<test::SmallFileSystem>& fs);
        int error;
    };
    const Row rows[] = {
        {"folder without the owner's write bit", false,
         [](const TempConfig& cfg, std::unique_ptr<test::SmallFileSystem>&) {
             return ::chmod(QFile::encodeName(cfg.hiveFolder()).constData(), 0500) == 0;
         },
         EACCES},
        {"file system full", true,
         [](const TempConfig& cfg, std::unique_ptr<test::SmallFileSystem>& fs) {
             // The hive moves onto a small file system of its own, which then fills up.
             const QByteArray text = cfg.hiveBytes();
             // The text was read beforehand because the file is removed here and the new file
             // system is then mounted over its folder. It is put back before fill(), while there
             // is still room.
             QFile::remove(cfg.hivePath());
             fs = std::make_unique<test::SmallFileSystem>(cfg.hiveFolder());
             if (!fs->mounted())
                 return false;
             test::writeFile(cfg.hivePath(), text);
             ::chmod(QFile::encodeName(cfg.hivePath()).constData(), 0600);
             return fs->fill();
         },
         ENOSPC},
        {"file of another user", true,
         [](const TempConfig& cfg, std::unique_ptr<test::SmallFileSystem>&) {
             return ::chown(QFile::encodeName(cfg.hivePath()).constData(), 65534, 65534) == 0;
         },
         EPERM},
    };
    for (const Row& row : rows) {
        if (row.needsRoot && ::geteuid() != 0) {
            // Prints and goes on instead of using GTEST_SKIP(), which would return from the test
            // and mark all of it as skipped.
            std::cout << "skipped without root: " << row.what << '\n';
            continue;
        }
        TempConfig cfg;
        // Declared outside the lambda that fills it, so the file system lasts through the checks,
        // and after cfg, so it goes before the folder it stands on.
        std::unique_ptr<test::SmallFileSystem> fs;
        HiveFile file(cfg.hivePath());
        ASSERT_TRUE(setValue(file, QStringLiteral("K"), QStringLiteral("v"), "1")) << row.what;
        ASSERT_TRUE(row.arrange(cfg, fs)) << row.what;
        const QByteArray before = cfg.hiveBytes();
        const SysResult<void> refused =
            setValue(file, QStringLiteral("K"), QStringLiteral("v"), "2");
        EXPECT_FALSE(refused) << row.what;
        EXPECT_EQ(refused.error(), row.error) << row.what << ": " << strerror(refused.error());
        EXPECT_EQ(cfg.hiveBytes(), before) << row.what;
        EXPECT_FALSE(QFileInfo::exists(cfg.hivePath() + QStringLiteral(".tmp"))) << row.what;
        if (row.error != ENOSPC) { // a full file system is found only by writing
            const SysResult<void> writable = file.writable();
            EXPECT_FALSE(writable) << row.what;
            EXPECT_EQ(writable.error(), row.error) << row.what;
        }
        // With the write bit back the same object must succeed and report 0: an error belongs to
        // the result of its own call and does not linger in the HiveFile.
        if (row.error == EACCES) {
            ::chmod(QFile::encodeName(cfg.hiveFolder()).constData(), 0700);
            const SysResult<void> written =
                setValue(file, QStringLiteral("K"), QStringLiteral("v"), "3");
            EXPECT_TRUE(written);
            EXPECT_EQ(written.error(), 0) << "the reason outlived its failure";
        }
    }
}

// In a folder others may write, a hive of another user may have been planted
// there; a folder of another user may be anyone's. Neither is read, written
// or made private, and the user is told once.
TEST(HiveFile, AnotherUsersHiveOrFolderIsLeftAloneAndSaidOnce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give files to another user";
    constexpr uid_t Other = 65534;
    struct Row {
        const char* what;
        bool folderTheirs;
        bool fileTheirs;
        bool withFile;
    };
    // A foreign owner of either the file or the folder is enough to refuse: in the last row the
    // hive is ours and is still not used, because its folder is not.
    const Row rows[] = {
        {"their hive in our folder", false, true, true},
        {"their open folder, no hive yet", true, false, false},
        {"their open folder holding our hive", true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempConfig cfg;
        const QByteArray planted = Header + "[HKEY_CURRENT_USER\\K]\n\"v\"=\"planted\"\n";
        QDir().mkpath(cfg.hiveFolder());
        const QByteArray folder = QFile::encodeName(cfg.hiveFolder());
        const QByteArray hive = QFile::encodeName(cfg.hivePath());
        if (row.withFile) {
            cfg.writeHive(planted);
            if (row.fileTheirs) {
                ASSERT_EQ(::chown(hive.constData(), Other, Other), 0);
            }
        }
        if (row.folderTheirs) {
            ASSERT_EQ(::chown(folder.constData(), Other, Other), 0);
            // Open to everyone, so the refusal cannot come from missing permission bits; it has to
            // come from the owner.
            ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
        }
        // Taken before the first HiveFile call, so that a lock or temporary file made later would
        // show as a difference.
        const QStringList before =
            QDir(cfg.hiveFolder()).entryList(QDir::AllEntries | QDir::Hidden);

        test::CapturedMessages said("tevrin.settings");
        HiveFile file(cfg.hivePath());
        // Three rounds of load(), writable() and a change, and one openKey() after them, make ten
        // occasions to complain; the count below allows a single message, although the Registry is
        // a different object.
        for (int round = 0; round < 3; ++round) {
            const HiveFile::Snapshot snap = file.load();
            EXPECT_EQ(snap.state, HiveFile::State::Refused) << row.what;
            EXPECT_TRUE(snap.root->subkeys().empty()) << row.what;
            EXPECT_FALSE(file.writable()) << row.what;
            const SysResult<void> refused =
                setValue(file, QStringLiteral("K"), QStringLiteral("v"), "mine");
            EXPECT_FALSE(refused) << row.what;
            EXPECT_EQ(refused.error(), EPERM) << row.what;
        }
        Registry reg(cfg.hivePath());
        EXPECT_FALSE(reg.openKey(QStringLiteral("\\K"), false, KeyAccess::Read)) << row.what;

        if (row.folderTheirs) {
            EXPECT_EQ(QDir(cfg.hiveFolder()).entryList(QDir::AllEntries | QDir::Hidden), before)
                << row.what << ": something was made in it";
        }
        if (row.withFile) {
            EXPECT_EQ(cfg.hiveBytes(), planted) << row.what;
        }
        if (row.folderTheirs) {
            EXPECT_EQ(test::modeOf(cfg.hiveFolder()), mode_t(0777)) << row.what;
        }
        const QString refused = row.folderTheirs ? cfg.hiveFolder() : cfg.hivePath();
        ASSERT_EQ(said.texts().size(), 1)
            << row.what << ": " << said.texts().join('|').toStdString();
        EXPECT_EQ(said.texts().first(), QStringLiteral("Not using %1: it belongs to user 65534, "
                                                       "not to this user")
                                            .arg(refused))
            << row.what;
    }
}

// Root ignores permissions, so a cleared owner write bit is what makes a
// hive read-only here, as it would for any other user.
TEST(HiveFile, ClearedOwnerWriteBitMakesTheHiveReadOnly)
{
    struct Row {
        const char* what;
        bool folder;
        mode_t mode;
    };
    const Row rows[] = {
        {"file 0400", false, 0400},
        {"file 0444", false, 0444},
        {"folder 0500", true, 0500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempConfig cfg;
        HiveFile file(cfg.hivePath());
        ASSERT_TRUE(setValue(file, QStringLiteral("K"), QStringLiteral("v"), "1"));
        EXPECT_TRUE(file.writable());
        const QByteArray before = cfg.hiveBytes();
        const QByteArray target = QFile::encodeName(row.folder ? cfg.hiveFolder() : cfg.hivePath());
        // Kept so that the mode can be put back below; the last change then shows that the refusal
        // follows the mode on disk and is not remembered by the object.
        const mode_t old = test::modeOf(QFile::decodeName(target));
        ASSERT_EQ(::chmod(target.constData(), row.mode), 0);

        EXPECT_FALSE(file.writable()) << row.what;
        EXPECT_FALSE(setValue(file, QStringLiteral("K"), QStringLiteral("v"), "2")) << row.what;
        EXPECT_EQ(cfg.hiveBytes(), before) << row.what;
        EXPECT_EQ(file.load().state, HiveFile::State::Clean) << row.what; // still readable

        ASSERT_EQ(::chmod(target.constData(), old), 0);
        EXPECT_TRUE(setValue(file, QStringLiteral("K"), QStringLiteral("v"), "2")) << row.what;
    }
}

TEST(HiveFile, DamagedFileLoadsWhatItCanAndIsKeptAsideAtTheFirstChange)
{
    TempConfig cfg;
    // The value "broken" lacks its closing quote, while the lines before and after it are sound.
    // Two of the three values are therefore expected from the load, and the damage must not
    // swallow the line that follows it.
    const QByteArray damaged = Header +
                               "[HKEY_CURRENT_USER\\K]\n\"good\"=\"1\"\n\"broken\"=\"no end\n"
                               "\"also good\"=dword:00000002\n";
    cfg.writeHive(damaged);
    HiveFile file(cfg.hivePath());

    HiveFile::Snapshot snap = file.load();
    EXPECT_EQ(snap.state, HiveFile::State::Damaged);
    const HiveKey* k = test::findKey(*snap.root, {QStringLiteral("K")});
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->values().size(), 2u);

    // A change that changes nothing leaves the file alone.
    ASSERT_TRUE(file.update([](HiveKey&) { return false; }));
    EXPECT_TRUE(badCopies(cfg).isEmpty());
    EXPECT_EQ(cfg.hiveBytes(), damaged);

    // The first change that really writes, so now the damaged bytes must turn up in one copy,
    // exact to the byte and private like the hive itself.
    ASSERT_TRUE(setValue(file, QStringLiteral("K"), QStringLiteral("new"), "3"));
    const QStringList copies = badCopies(cfg);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^registry\\.reg\\.bad-\\d{8}T\\d{6}Z$"))
                    .match(copies[0])
                    .hasMatch())
        << copies[0].toStdString();
    EXPECT_EQ(test::readFile(cfg.hiveFolder() + QLatin1Char('/') + copies[0]), damaged);
    EXPECT_EQ(test::modeOf(cfg.hiveFolder() + QLatin1Char('/') + copies[0]), mode_t(0600));

    snap = file.load();
    EXPECT_EQ(snap.state, HiveFile::State::Clean);
    // Looked up again because the old pointer led into the tree of the snapshot that was just
    // replaced.
    k = test::findKey(*snap.root, {QStringLiteral("K")});
    ASSERT_NE(k, nullptr);
    EXPECT_NE(k->value(u"good"), nullptr);
    EXPECT_NE(k->value(u"also good"), nullptr);
    EXPECT_NE(k->value(u"new"), nullptr);
    EXPECT_EQ(k->value(u"broken"), nullptr);

    // The mended file is not kept aside again.
    ASSERT_TRUE(setValue(file, QStringLiteral("K"), QStringLiteral("new"), "4"));
    EXPECT_EQ(badCopies(cfg).size(), 1);
}

TEST(HiveFile, FileThatIsNoHiveGivesNothingAndIsKeptAsideEachTime)
{
    TempConfig cfg;
    // The section itself is well formed. It is the missing first line that makes this NotAHive,
    // where nothing is taken over, and not Damaged, where the readable part is.
    const QByteArray foreign = "[HKEY_CURRENT_USER\\K]\n\"v\"=\"1\"\n"; // no header
    cfg.writeHive(foreign);
    HiveFile file(cfg.hivePath());
    const HiveFile::Snapshot snap = file.load();
    EXPECT_EQ(snap.state, HiveFile::State::NotAHive);
    EXPECT_TRUE(snap.root->subkeys().empty());

    ASSERT_TRUE(setValue(file, QStringLiteral("Other"), QStringLiteral("w"), "2"));
    HiveFile::Snapshot after = file.load();
    EXPECT_EQ(after.state, HiveFile::State::Clean);
    EXPECT_EQ(test::findKey(*after.root, {QStringLiteral("K")}), nullptr);
    EXPECT_NE(test::findKey(*after.root, {QStringLiteral("Other")}), nullptr);

    // A second bad file within the same second gets a name of its own.
    cfg.writeHive(foreign + "2");
    // Setting a foreign file aside is not a one-time act: the hive was clean in between, and the
    // new bad file needs a second copy.
    ASSERT_TRUE(setValue(file, QStringLiteral("Other"), QStringLiteral("w"), "3"));
    const QStringList copies = badCopies(cfg);
    ASSERT_EQ(copies.size(), 2);
    QList<QByteArray> kept;
    for (const QString& c : copies)
        kept.append(test::readFile(cfg.hiveFolder() + QLatin1Char('/') + c));
    EXPECT_TRUE(kept.contains(foreign));
    EXPECT_TRUE(kept.contains(foreign + "2"));
}

// --- the accessor ---

TEST(Registry, OpenFollowsTheRegistrysPathRules)
{
    TempConfig cfg;
    {
        Registry reg(cfg.hivePath());
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\A\\B"), true));
        reg.writeValue(QStringLiteral("v"), RegSz, QByteArray("1", 2));
    }
    struct Row {
        const char* what;
        QString path;
        bool opens;
    };
    // A path is a chain of non-empty names. One leading backslash is optional, the empty path and
    // a single backslash both open, and an empty name fails wherever it stands: in the middle, at
    // the end or after a doubled first backslash.
    const Row rows[] = {
        {"from the root", QStringLiteral("\\A\\B"), true},
        {"without the leading backslash", QStringLiteral("A\\B"), true},
        {"other case", QStringLiteral("\\a\\b"), true},
        {"the root itself", QStringLiteral("\\"), true},
        {"the empty path", QString(), true},
        {"missing key", QStringLiteral("\\A\\C"), false},
        {"empty key name", QStringLiteral("\\A\\\\B"), false},
        {"trailing backslash", QStringLiteral("\\A\\B\\"), false},
        {"two leading backslashes", QStringLiteral("\\\\A\\B"), false},
        {"control character", QStringLiteral("\\A\\B\n"), false},
    };
    for (const Row& row : rows) {
        // A new accessor for each row, because a path without the leading backslash depends on the
        // key already open; here there is none, and "A\B" counts from the root.
        Registry reg(cfg.hivePath());
        EXPECT_EQ(reg.openKey(row.path, false), row.opens) << row.what;
        EXPECT_EQ(reg.hasOpenKey(), row.opens) << row.what;
    }
    // Without the leading backslash a path counts from the open key.
    Registry reg(cfg.hivePath());
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\A"), false));
    ASSERT_TRUE(reg.openKey(QStringLiteral("B"), false));
    // Written as "v" and read as "V": value names ignore case, as key names do.
    EXPECT_EQ(reg.readValue(QStringLiteral("V")), QByteArray("1", 2));
}

// Asks for creation with paths whose first part, A, is valid. The hive must not even come into
// being, so a bad path may not leave its good beginning behind as a key.
TEST(Registry, InvalidPathsCreateNothing)
{
    TempConfig cfg;
    for (const QString& path :
         {QStringLiteral("\\A\\\\B"), QStringLiteral("\\A\\B\\"), QStringLiteral("\\A\\B\x01")}) {
        Registry reg(cfg.hivePath());
        EXPECT_FALSE(reg.openKey(path, true));
    }
    EXPECT_FALSE(QFile::exists(cfg.hivePath()));
}

TEST(Registry, ValuesNeedAnOpenKeyAndWritesNeedFullAccess)
{
    TempConfig cfg;
    Registry reg(cfg.hivePath());
    // Without an open key valueInfo() answers with nothing, whereas reading and writing throw.
    EXPECT_FALSE(reg.valueInfo(QStringLiteral("v")));
    EXPECT_THROW(reg.readValue(QStringLiteral("v")), RegistryError);
    EXPECT_THROW(reg.writeValue(QStringLiteral("v"), RegSz, "x"), RegistryError);

    ASSERT_TRUE(reg.openKey(QStringLiteral("\\K"), true));
    reg.writeValue(QStringLiteral("Name"), RegBinary, test::bytes({1, 2}));
    // Found under another case, and the size is the number of bytes stored, 2 for the two given.
    const std::optional<ValueInfo> info = reg.valueInfo(QStringLiteral("NAME"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, RegBinary);
    EXPECT_EQ(info->size, 2);
    EXPECT_THROW(reg.readValue(QStringLiteral("missing")), RegistryError);
    EXPECT_THROW(reg.writeValue(QStringLiteral("bad\nname"), RegSz, "x"), RegistryError);

    // The same key opened for reading only: values come out, but changing and deleting throw.
    Registry readOnly(cfg.hivePath());
    ASSERT_TRUE(readOnly.openKey(QStringLiteral("\\K"), false, KeyAccess::Read));
    EXPECT_EQ(readOnly.readValue(QStringLiteral("name")), test::bytes({1, 2}));
    EXPECT_THROW(readOnly.writeValue(QStringLiteral("v"), RegSz, "x"), RegistryError);
    EXPECT_THROW(readOnly.deleteValue(QStringLiteral("name")), RegistryError);

    reg.deleteValue(QStringLiteral("name"));
    EXPECT_FALSE(reg.valueInfo(QStringLiteral("Name")));
    EXPECT_THROW(reg.deleteValue(QStringLiteral("name")), RegistryError);
    Registry again(cfg.hivePath());
    ASSERT_TRUE(again.openKey(QStringLiteral("\\K"), false));
    EXPECT_FALSE(again.valueInfo(QStringLiteral("Name")));
}

TEST(Registry, ReadOnlyHiveRefusesFullAccessButOpensForReading)
{
    TempConfig cfg;
    {
        Registry reg(cfg.hivePath());
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\K"), true));
        reg.writeValue(QStringLiteral("v"), RegSz, QByteArray("1", 2));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(cfg.hivePath()).constData(), 0400), 0);
    Registry reg(cfg.hivePath());
    // The key exists, so the refusal comes from the access asked for; asking to create it makes no
    // difference.
    EXPECT_FALSE(reg.openKey(QStringLiteral("\\K"), false, KeyAccess::All));
    EXPECT_FALSE(reg.openKey(QStringLiteral("\\K"), true, KeyAccess::All));
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\K"), false, KeyAccess::Read));
    EXPECT_EQ(reg.readValue(QStringLiteral("v")), QByteArray("1", 2));
}

// An accessor writes on the tree it read when the file is still that one,
// and on the file as it now is when anyone changed it meanwhile.
TEST(Registry, ChangesMadeMeanwhileByOthersAreKept)
{
    struct Row {
        const char* what;
        void (*meddle)(const TempConfig& cfg);
    };
    const Row rows[] = {
        {"another writer replaced the file",
         [](const TempConfig& cfg) {
             // setValue() takes a reference that a temporary cannot bind to; dereferencing the
             // unique_ptr gives one, and the object lives to the end of the statement.
             ASSERT_TRUE(setValue(*std::make_unique<HiveFile>(cfg.hivePath()), QStringLiteral("K"),
                                  QStringLiteral("other"), "o"));
         }},
        {"edited in place",
         [](const TempConfig& cfg) {
             QByteArray text = cfg.hiveBytes();
             text.append("\"other\"=\"o\"\n"); // K is the last section
             QFile f(cfg.hivePath());
             // Writes over the old text without truncating, which is enough as the new text is
             // longer. A comparison of inodes alone would miss this change. f closes at the end of
             // the lambda, so the bytes are out before the accessor writes again.
             ASSERT_TRUE(f.open(QIODevice::ReadWrite)); // same inode
             ASSERT_EQ(f.write(text), text.size());
         }},
    };
    for (const Row& row : rows) {
        TempConfig cfg;
        Registry reg(cfg.hivePath());
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\K"), true)) << row.what;
        reg.writeValue(QStringLiteral("first"), RegSz, QByteArray("1", 2));
        // Falls between two writes through the same open key, so the second write must start from
        // the changed file and not from the tree read before.
        row.meddle(cfg);
        reg.writeValue(QStringLiteral("mine"), RegSz, QByteArray("m", 2));
        const HiveParse p = parseHive(cfg.hiveBytes());
        ASSERT_TRUE(p.clean()) << row.what;
        const HiveKey* k = test::findKey(p.root, {QStringLiteral("K")});
        ASSERT_NE(k, nullptr) << row.what;
        EXPECT_NE(k->value(u"first"), nullptr) << row.what;
        EXPECT_NE(k->value(u"other"), nullptr) << row.what;
        EXPECT_NE(k->value(u"mine"), nullptr) << row.what;
        // What the accessor reads follows the file too.
        EXPECT_TRUE(reg.valueInfo(QStringLiteral("other"))) << row.what;
    }
}

// Accessors of one process share what they read; a write through one of
// them must not show through another's open key.
TEST(Registry, OpenKeyKeepsWhatItReadWhileAnotherAccessorWrites)
{
    TempConfig cfg;
    const auto text = [](const Registry& reg, const char* name) {
        return reg.valueInfo(QString::fromLatin1(name)) ? reg.readValue(QString::fromLatin1(name))
                                                        : QByteArray("(none)");
    };
    {
        Registry setup(cfg.hivePath());
        ASSERT_TRUE(setup.openKey(QStringLiteral("\\K"), true));
        setup.writeValue(QStringLiteral("v"), RegSz, QByteArray("1", 2));
    }
    Registry reader(cfg.hivePath());
    ASSERT_TRUE(reader.openKey(QStringLiteral("\\K"), false, KeyAccess::Read));
    Registry writer(cfg.hivePath());
    ASSERT_TRUE(writer.openKey(QStringLiteral("\\K"), false));
    writer.writeValue(QStringLiteral("v"), RegSz, QByteArray("2", 2));
    writer.writeValue(QStringLiteral("w"), RegSz, QByteArray("3", 2));

    // The reader still sees the state of its own openKey(): the old value, and no w. Opening the
    // key again is what brings it up to date.
    EXPECT_EQ(text(reader, "v"), QByteArray("1", 2));
    EXPECT_EQ(text(reader, "w"), QByteArray("(none)"));
    EXPECT_EQ(text(writer, "v"), QByteArray("2", 2));
    ASSERT_TRUE(reader.openKey(QStringLiteral("\\K"), false, KeyAccess::Read));
    EXPECT_EQ(text(reader, "v"), QByteArray("2", 2));
    EXPECT_EQ(text(reader, "w"), QByteArray("3", 2));
    const HiveParse p = parseHive(cfg.hiveBytes());
    const HiveKey* k = test::findKey(p.root, {QStringLiteral("K")});
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->values().size(), 2u);
}

TEST(Registry, KeyDeletedByAnotherWriterCannotTakeValues)
{
    TempConfig cfg;
    Registry reg(cfg.hivePath());
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\K\\Sub"), true));
    // Puts a new root in place of the old one, so K and its subkey vanish from the file while reg
    // still has the key open.
    HiveFile(cfg.hivePath()).update([](HiveKey& root) {
        root = HiveKey();
        root.addSubkey(QStringLiteral("Other"));
        return true;
    });
    // Throws instead of making the key again; the last check confirms that K did not come back.
    EXPECT_THROW(reg.writeValue(QStringLiteral("v"), RegSz, "x"), RegistryError);
    EXPECT_EQ(test::findKey(*HiveFile(cfg.hivePath()).load().root, {QStringLiteral("K")}), nullptr);
}

} // namespace
} // namespace tevrin
