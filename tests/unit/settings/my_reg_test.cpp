/*
 * Runs TMyReg against real hive files in temporary folders and checks both ends: what its reads
 * return, and what its writes leave on disk. Writes go through TMyReg and are checked by parsing
 * the file afresh, while reads are fed by storeRaw or hand-written text that bypasses TMyReg, so a
 * mistake shared by its reading and writing cannot hide. Each test, and each row of the path and
 * permission tables, has its own TempConfig, which must outlive the HiveReg using its path. The
 * later tests cover refused, linked and damaged hives.
 */
#include "hive_reg.h"
#include "hive_test_util.h"
#include "platform/linux/store/hive_file.h"
#include "support/my_reg_cases.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tevrin {
namespace {

using test::bytes;
using test::hex;
using test::TempConfig;

// Where values land once applyDesignValues has run. A TMyReg without that call starts from the
// built-in key instead, so its values are not found here.
const QStringList TevrinKey = {"Software", "Garrund Software", "Tevrin"};

QStringList keyOf(const QString& section)
{
    // The braces make a one-name list, so keyOf("Position") is the four names Software, Garrund
    // Software, Tevrin, Position.
    return TevrinKey + QStringList{section};
}

// The value as the hive file holds it, read from the file itself.
const HiveValue* storedValue(const HiveParse& p, const QStringList& key, const QString& name)
{
    // The result points into p, so the caller keeps the HiveParse in a variable for as long as it
    // uses the value; a temporary would leave the pointer dangling.
    const HiveKey* k = test::findKey(p.root, key);
    return k ? k->value(name) : nullptr;
}

// Puts any type and bytes in the hive without TMyReg, including pairs its own writes would not
// produce. A failed ASSERT_TRUE here returns from this helper only; the calling test runs on.
void storeRaw(const TempConfig& cfg, const QStringList& key, const QString& name,
              std::uint32_t type, const QByteArray& data)
{
    ASSERT_TRUE(HiveFile(cfg.hivePath()).update([&](HiveKey& root) {
        HiveKey* k = &root;
        // Steps down one name at a time, so k ends on the last key of the path and the value is
        // set there.
        for (const QString& n : key)
            k = &k->addSubkey(n);
        k->setValue(name, type, data);
        return true;
    }));
}

class MyRegTest : public ::testing::Test {
protected:
    MyRegTest() { applyDesignValues(reg); }

    // The order of these members matters: hive needs the path from cfg, and reg refers into hive.
    // Destruction runs in reverse, so the store goes before its folder.
    TempConfig cfg;
    test::HiveReg hive{cfg.hivePath()};
    TMyReg& reg = hive.reg;
};

TEST_F(MyRegTest, EmptyHiveReadsDefaultsAndFirstWriteMakesTheWholePath)
{
    EXPECT_EQ(reg.ReadString("Option", "Web", "d"), "d");
    EXPECT_EQ(reg.ReadInteger("Position", "MainTop", 50), 50);
    // The same absent value is read with both defaults, which shows that the answer follows the
    // default and is not a fixed one.
    EXPECT_TRUE(reg.ReadBool("Option", "Tevrin", true));
    EXPECT_FALSE(reg.ReadBool("Option", "Tevrin", false));
    EXPECT_FALSE(QFile::exists(cfg.hivePath())); // reading made nothing

    reg.WriteInteger("Position", "MainTop", 7);
    const HiveParse p = parseHive(cfg.hiveBytes());
    ASSERT_TRUE(p.clean());
    // Checks each prefix of the path, so a failure prints the depth at which the chain breaks;
    // depth 2, for example, is Software, Garrund Software.
    for (int depth = 1; depth <= TevrinKey.size(); ++depth)
        EXPECT_NE(test::findKey(p.root, TevrinKey.first(depth)), nullptr) << depth;
    const HiveValue* v = storedValue(p, keyOf("Position"), "MainTop");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, RegDword);
    // A dword is stored with its low byte first, so 7 is 07 00 00 00. Comparing hex texts keeps a
    // failure readable.
    EXPECT_EQ(hex(v->data), hex(bytes({7, 0, 0, 0})));
    EXPECT_EQ(reg.ReadInteger("Position", "MainTop", 50), 7);
}

TEST_F(MyRegTest, WritesStoreTheseTypesAndBytes)
{
    for (const test::WriteCase& row : test::writeCases()) {
        SCOPED_TRACE(row.what);
        // A value of another type is overwritten with the new type.
        storeRaw(cfg, keyOf("S"), "v", RegBinary, bytes({9, 9, 9, 9, 9}));
        row.write(reg);
        const HiveParse p = parseHive(cfg.hiveBytes());
        const HiveValue* v = storedValue(p, keyOf("S"), "v");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, row.type);
        // The five bytes stored beforehand are longer than a dword, so any left behind by a
        // shorter write would show here.
        EXPECT_EQ(hex(v->data), hex(QByteArray::fromStdString(row.data)));
    }
}

class MyRegReadTest : public MyRegTest, public ::testing::WithParamInterface<test::StoredCase> {};

TEST_P(MyRegReadTest, ReadsGiveTheValueOrTheDefault)
{
    const test::StoredCase& c = GetParam();
    storeRaw(cfg, keyOf("Option"), "Value", c.type, QByteArray::fromStdString(c.data));
    test::expectReadsOfStoredCase(reg, c);
}

INSTANTIATE_TEST_SUITE_P(StoredValues, MyRegReadTest, ::testing::ValuesIn(test::storedCases()),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // be unique within the suite. Cases whose texts differ only in
                             // punctuation would collide: "a-b" and "a b" both become "a_b".
                             std::string name;
                             for (char ch : std::string(info.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST_F(MyRegTest, MissingValueOfAnExistingKeyReadsTheDefault)
{
    test::expectMissingValueReadsTheDefault(reg);
}

TEST_F(MyRegTest, ValueKeepsTheCaseItWasMadeWith)
{
    reg.WriteString("Option", "Web", "1");
    reg.WriteString("OPTION", "WEB", "2");
    const HiveParse p = parseHive(cfg.hiveBytes());
    const HiveKey* option = test::findKey(p.root, keyOf("Option"));
    ASSERT_NE(option, nullptr);
    // One value, not two: the second write found "Web" under the name "WEB" and replaced its data,
    // leaving the key and value names as first written.
    ASSERT_EQ(option->values().size(), 1u);
    EXPECT_EQ(option->name(), "Option");
    EXPECT_EQ(option->values()[0].name, "Web");
    // Length 2 takes in the literal's closing zero byte, since a string is stored with its
    // terminator.
    EXPECT_EQ(option->values()[0].data, QByteArray("2", 2));
}

TEST(MyReg, KeyPathRules)
{
    for (const test::KeyPathCase& row : test::keyPathCases()) {
        SCOPED_TRACE(row.what);
        TempConfig cfg;
        test::HiveReg hive(cfg.hivePath());
        TMyReg& reg = hive.reg;
        // A row without a regKey runs on the built-in key, so row.key must then spell out that
        // path, section included.
        if (row.regKey)
            reg.setRegKey(*row.regKey);
        reg.WriteString("Section", "v", "x");
        const HiveParse p = parseHive(cfg.hiveBytes());
        QStringList key;
        for (const std::string& name : row.key)
            key.append(QString::fromStdString(name));
        EXPECT_NE(storedValue(p, key, "v"), nullptr);
        EXPECT_EQ(reg.ReadString("Section", "v", {}), "x");
    }
}

TEST(MyReg, BuiltInKeyEndsInABackslashButAGivenKeyIsUsedAsItIs)
{
    TempConfig cfg;
    test::HiveReg hive(cfg.hivePath());
    TMyReg& reg = hive.reg;
    EXPECT_EQ(reg.RegKey(), "\\Software\\Company Name\\Software Name\\");
    reg.setRegKey("\\A");
    EXPECT_EQ(reg.RegKey(), "\\A");
    reg.setRegKey("\\B\\");
    EXPECT_EQ(reg.RegKey(), "\\B\\");
}

TEST(MyReg, InformationalTextsIgnoreAssignments)
{
    TempConfig cfg;
    test::HiveReg hive(cfg.hivePath());
    TMyReg& reg = hive.reg;
    applyDesignValues(reg);
    reg.setAbout("Someone Else");
    reg.setVersion("9.9");
    EXPECT_EQ(reg.about(), "Garrund Software Inc.");
    EXPECT_EQ(reg.version(), "1.1");
    reg.setAbout("Other");
    reg.setVersion("2.0");
    EXPECT_EQ(reg.about(), "Garrund Software Inc.");
    EXPECT_EQ(reg.version(), "1.1");
}

TEST(MyReg, InvalidPathsReadDefaultsAndWriteNothing)
{
    for (const char* regKey : test::invalidRegKeys()) {
        TempConfig cfg;
        test::HiveReg hive(cfg.hivePath());
        TMyReg& reg = hive.reg;
        reg.setRegKey(regKey);
        reg.WriteString("Option", "v", "x");
        reg.WriteInteger("Option", "n", 1);
        EXPECT_FALSE(QFile::exists(cfg.hivePath())) << regKey;
        EXPECT_EQ(reg.ReadString("Option", "v", "d"), "d");
    }
    // An empty section leaves a trailing backslash: an empty key name too.
    TempConfig cfg;
    test::HiveReg hive(cfg.hivePath());
    TMyReg& reg = hive.reg;
    applyDesignValues(reg);
    reg.WriteString("", "v", "x");
    EXPECT_FALSE(QFile::exists(cfg.hivePath()));
}

// A hive that cannot be written refuses the full-access open that every
// operation makes: reads give their defaults, writes leave the file alone.
TEST(MyReg, UnwritableHiveGivesDefaultsAndWritesNothing)
{
    struct Row {
        const char* what;
        bool folder;
        mode_t mode;
    };
    // Mode 0400 leaves the file readable but not writable; 0500 lets the folder be listed and
    // entered, but no file in it be created, renamed or removed. The kernel does not hold root to
    // these bits.
    const Row rows[] = {{"read-only file", false, 0400}, {"read-only folder", true, 0500}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempConfig cfg;
        test::HiveReg hive(cfg.hivePath());
        TMyReg& reg = hive.reg;
        applyDesignValues(reg);
        // Stored before the chmod, so that a default read later means a refusal and not a missing
        // value. The integers differ for the same reason: 10 stored, 50 default, 11 attempted.
        reg.WriteString("Option", "Web", "stored");
        reg.WriteInteger("Position", "MainTop", 10);
        const QByteArray before = cfg.hiveBytes();
        const QByteArray target = QFile::encodeName(row.folder ? cfg.hiveFolder() : cfg.hivePath());
        const mode_t old = test::modeOf(QFile::decodeName(target));
        ASSERT_EQ(::chmod(target.constData(), row.mode), 0);

        EXPECT_EQ(reg.ReadString("Option", "Web", "def"), "def") << row.what;
        EXPECT_EQ(reg.ReadInteger("Position", "MainTop", 50), 50) << row.what;
        reg.WriteString("Option", "Web", "new");
        reg.WriteInteger("Position", "MainTop", 11);
        reg.WriteBool("Other", "New", true);
        EXPECT_EQ(cfg.hiveBytes(), before) << row.what;
        EXPECT_EQ(QDir(cfg.hiveFolder()).entryList(QDir::Files).size(), 2) // hive and lock
            << row.what;

        // Restoring the mode lets the temporary folder be emptied at the end, and shows that the
        // same TMyReg reads the stored value again once access is back.
        ASSERT_EQ(::chmod(target.constData(), old), 0);
        EXPECT_EQ(reg.ReadString("Option", "Web", "def"), "stored") << row.what;
    }
}

TEST(MyReg, SymlinkedHiveIsNeitherReadNorWritten)
{
    TempConfig cfg;
    const QString target = cfg.path() + "/elsewhere.reg";
    {
        // Makes a valid hive at the link's target, holding "t" under the same key. If the link
        // were followed, the read below would give "t" instead of "d".
        test::HiveReg other(target);
        applyDesignValues(other.reg);
        other.reg.WriteString("Option", "Web", "t");
    }
    const QByteArray targetBytes = test::readFile(target);
    QDir().mkpath(cfg.hiveFolder());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(cfg.hivePath()).constData()),
              0);
    test::HiveReg hive(cfg.hivePath());
    TMyReg& reg = hive.reg;
    applyDesignValues(reg);
    EXPECT_EQ(reg.ReadString("Option", "Web", "d"), "d");
    reg.WriteString("Option", "Web", "new");
    EXPECT_EQ(test::readFile(target), targetBytes);
    // The link must also still be a link: a write that put a regular file in its place would leave
    // the target unchanged and pass the check above.
    EXPECT_TRUE(QFileInfo(cfg.hivePath()).isSymLink());
}

TEST(MyReg, HandEditedHiveLoads)
{
    TempConfig cfg;
    cfg.writeHive("REGEDIT4\r\n\r\n; edited by hand\r\n"
                  "[HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Option]\r\n"
                  "\"Web\"=\"http://example.net/\"\r\n"
                  "\"HangUp\"=dword:00000001\r\n"
                  "[HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Position]\r\n"
                  "\"MainTop\"=dword:fffffff6\r\n");
    test::HiveReg hive(cfg.hivePath());
    TMyReg& reg = hive.reg;
    applyDesignValues(reg);
    EXPECT_EQ(reg.ReadString("Option", "Web", {}), "http://example.net/");
    EXPECT_TRUE(reg.ReadBool("Option", "HangUp", false));
    // The dword fffffff6 is 4294967286 unsigned; read as a signed 32-bit number it is that less
    // 4294967296, which is -10.
    EXPECT_EQ(reg.ReadInteger("Position", "MainTop", 0), -10);
}

TEST(MyReg, DamagedHiveGivesWhatLoadsAndTheBadFileSurvivesTheFirstWrite)
{
    TempConfig cfg;
    // The last line lacks its closing quote, so ByteCheck is lost while Web, on the line before,
    // still loads.
    const QByteArray damaged = QByteArray(HiveHeader) +
                               "\n[HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Option]\n"
                               "\"Web\"=\"http://kept/\"\n"
                               "\"ByteCheck\"=\"80\n";
    cfg.writeHive(damaged);
    test::HiveReg hive(cfg.hivePath());
    TMyReg& reg = hive.reg;
    applyDesignValues(reg);
    EXPECT_EQ(reg.ReadString("Option", "Web", {}), "http://kept/");
    EXPECT_EQ(reg.ReadString("Option", "ByteCheck", "def"), "def");

    reg.WriteString("Option", "ByteCheck", "90");
    const QStringList copies =
        QDir(cfg.hiveFolder()).entryList({"registry.reg.bad-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    // The copy must match the damaged text byte for byte, because the write replaces the hive with
    // one that parses clean and the broken line survives only here.
    EXPECT_EQ(test::readFile(cfg.hiveFolder() + QLatin1Char('/') + copies[0]), damaged);
    EXPECT_TRUE(parseHive(cfg.hiveBytes()).clean());
    EXPECT_EQ(reg.ReadString("Option", "Web", {}), "http://kept/");
    EXPECT_EQ(reg.ReadString("Option", "ByteCheck", {}), "90");
}

} // namespace
} // namespace tevrin
