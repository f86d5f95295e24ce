/*
 * These tests check TMyReg against a real hive file in a temporary folder. Values written through
 * it are verified by parsing the file itself, and values planted in the file are read back through
 * it, so the two directions do not vouch for each other. A TempConfig supplies the path, TMyReg is
 * built on that path, and applyDesignValues selects the key under which sections land. The later
 * tests cover key path rules, refused access, symbolic links and damaged files, where reads are
 * expected to fall back to the caller's default and writes to leave the existing file alone or
 * keep a copy of it.
 */
#include "hive_test_util.h"
#include "settings/hive_file.h"
#include "settings/my_reg.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tevrin {
namespace {

using test::bytes;
using test::hex;
using test::TempConfig;

// The names that the design key breaks into, outermost first. It has to agree with what
// applyDesignValues sets on a TMyReg, because the tests look in the parsed file under this path
// for what TMyReg wrote.
const QStringList TevrinKey = {QStringLiteral("Software"), QStringLiteral("Garrund Software"),
                               QStringLiteral("Tevrin")};

QStringList keyOf(const QString& section)
{
    return TevrinKey + QStringList{section};
}

// The value as the hive file holds it, read from the file itself.
const HiveValue* storedValue(const HiveParse& p, const QStringList& key, const QString& name)
{
    // findKey walks inside p and returns a pointer into it, so the caller keeps the HiveParse in a
    // variable for as long as it uses the result. A missing key and a missing value both come back
    // as nullptr.
    const HiveKey* k = test::findKey(p.root, key);
    return k ? k->value(name) : nullptr;
}

// Plants a value without going through TMyReg, which allows combinations its write methods do not
// produce, such as a dword of two bytes. Missing keys on the path are added on the way down.
// ASSERT_TRUE returns from this helper only, so after a failed update the calling test still runs
// on.
void storeRaw(const TempConfig& cfg, const QStringList& key, const QString& name,
              std::uint32_t type, const QByteArray& data)
{
    ASSERT_TRUE(HiveFile(cfg.hivePath()).update([&](HiveKey& root) {
        HiveKey* k = &root;
        for (const QString& n : key)
            k = &k->addSubkey(n);
        k->setValue(name, type, data);
        return true;
    }));
}

class MyRegTest : public ::testing::Test {
protected:
    MyRegTest() : reg(cfg.hivePath()) { applyDesignValues(reg); }

    // The order matters: reg is constructed from cfg.hivePath(), and members are initialised in
    // the order they are declared. Destruction runs the other way, so the folder outlives the
    // object that uses it.
    TempConfig cfg;
    TMyReg reg;
};

// The reads come first, while there is no file, so that the existence check proves that reading
// creates nothing. A single write must then create the folder, the file and each key level.
TEST_F(MyRegTest, EmptyHiveReadsDefaultsAndFirstWriteMakesTheWholePath)
{
    EXPECT_EQ(reg.ReadString(QStringLiteral("Option"), QStringLiteral("Web"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Position"), QStringLiteral("MainTop"), 50), 50);
    // The same missing value is read with both defaults, so a fixed answer could not satisfy the
    // pair.
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("Option"), QStringLiteral("Tevrin"), true));
    EXPECT_FALSE(reg.ReadBool(QStringLiteral("Option"), QStringLiteral("Tevrin"), false));
    EXPECT_FALSE(QFile::exists(cfg.hivePath())); // reading made nothing

    reg.WriteInteger(QStringLiteral("Position"), QStringLiteral("MainTop"), 7);
    const HiveParse p = parseHive(cfg.hiveBytes());
    ASSERT_TRUE(p.clean());
    // Checks the path level by level: first(1) is Software, first(2) adds Garrund Software and
    // first(3) adds Tevrin. The printed depth tells which level is missing.
    for (int depth = 1; depth <= TevrinKey.size(); ++depth)
        EXPECT_NE(test::findKey(p.root, TevrinKey.first(depth)), nullptr) << depth;
    const HiveValue* v =
        storedValue(p, keyOf(QStringLiteral("Position")), QStringLiteral("MainTop"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, RegDword);
    // A dword is stored with its lowest byte first, so 7 is 07 00 00 00. Comparing hex texts
    // instead of raw arrays makes a mismatch readable in the test output.
    EXPECT_EQ(hex(v->data), hex(bytes({7, 0, 0, 0})));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Position"), QStringLiteral("MainTop"), 50), 7);
}

TEST_F(MyRegTest, WritesStoreTheseTypesAndBytes)
{
    struct Row {
        const char* what;
        // The lambdas in the table capture nothing, so they convert to plain function pointers.
        // Each receives the fixture's reg as its argument.
        void (*write)(TMyReg&);
        std::uint32_t type;
        QByteArray data;
    };
    const Row rows[] = {
        {"text", [](TMyReg& r) { r.WriteString("S", "v", "http://x/"); }, RegSz,
         QByteArray("http://x/", 10)},
        {"empty text", [](TMyReg& r) { r.WriteString("S", "v", ""); }, RegSz, QByteArray(1, '\0')},
        {"UTF-8 text", [](TMyReg& r) { r.WriteString("S", "v", QStringLiteral("\u00e9")); }, RegSz,
         QByteArray("\xc3\xa9", 3)},
        {"integer", [](TMyReg& r) { r.WriteInteger("S", "v", 0x01020304); }, RegDword,
         bytes({4, 3, 2, 1})},
        {"-1", [](TMyReg& r) { r.WriteInteger("S", "v", -1); }, RegDword,
         bytes({0xff, 0xff, 0xff, 0xff})},
        {"lowest", [](TMyReg& r) { r.WriteInteger("S", "v", INT32_MIN); }, RegDword,
         bytes({0, 0, 0, 0x80})},
        {"true", [](TMyReg& r) { r.WriteBool("S", "v", true); }, RegDword, bytes({1, 0, 0, 0})},
        {"false", [](TMyReg& r) { r.WriteBool("S", "v", false); }, RegDword, bytes({0, 0, 0, 0})},
    };
    for (const Row& row : rows) {
        // A value of another type is overwritten with the new type.
        storeRaw(cfg, keyOf(QStringLiteral("S")), QStringLiteral("v"), RegBinary,
                 bytes({9, 9, 9, 9, 9}));
        row.write(reg);
        const HiveParse p = parseHive(cfg.hiveBytes());
        const HiveValue* v = storedValue(p, keyOf(QStringLiteral("S")), QStringLiteral("v"));
        ASSERT_NE(v, nullptr) << row.what;
        EXPECT_EQ(v->type, row.type) << row.what;
        EXPECT_EQ(hex(v->data), hex(row.data)) << row.what;
    }
}

// One stored value with the result expected from each of the three reads. The defaults are chosen
// to be recognisable: "def" and 12345 are not stored by any row, so getting them back means that
// the value was refused. For ReadBool the default is true, so the dword 0 row is the one that
// shows the stored value winning.
struct StoredCase {
    const char* what;
    std::uint32_t type;
    QByteArray data;
    QString asString;   // ReadString with default "def"
    std::int32_t asInt; // ReadInteger with default 12345
    bool asBool;        // ReadBool with default true
};

// Adds the parameter to the existing fixture, so the parameterised test has the same cfg and reg
// as the plain ones. WithParamInterface is used because MyRegTest already brings in
// ::testing::Test.
class MyRegReadTest : public MyRegTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(MyRegReadTest, ReadsGiveTheValueOrTheDefault)
{
    const StoredCase& c = GetParam();
    storeRaw(cfg, keyOf(QStringLiteral("Option")), QStringLiteral("Value"), c.type, c.data);
    // Names match whatever their case.
    EXPECT_EQ(
        reg.ReadString(QStringLiteral("option"), QStringLiteral("VALUE"), QStringLiteral("def")),
        c.asString);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("OPTION"), QStringLiteral("value"), 12345), c.asInt);
    EXPECT_EQ(reg.ReadBool(QStringLiteral("Option"), QStringLiteral("Value"), true), c.asBool);
}

// The rows fix these rules. Text ends at the first zero or, without one, at the end of the data,
// so "ab\0cd" reads as "ab". A number needs the dword type and exactly four bytes, so two or five
// bytes give the default, and so do four binary bytes. Bytes 00 00 02 00 are 0x00020000, which is
// true although the lowest byte is zero. Binary data reads as a string only when it is empty.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, MyRegReadTest,
    ::testing::Values(
        StoredCase{"text", RegSz, QByteArray("hello", 6), "hello", 12345, true},
        StoredCase{"empty text is not the default", RegSz, QByteArray(1, '\0'), "", 12345, true},
        StoredCase{"number as text reads as the integer default", RegSz, QByteArray("50", 3), "50",
                   12345, true},
        StoredCase{"zero inside text cuts it", RegSz, QByteArray("ab\0cd", 6), "ab", 12345, true},
        StoredCase{"text without terminator", RegSz, QByteArray("abc"), "abc", 12345, true},
        StoredCase{"a leading U+FEFF is text, not a mark to drop", RegSz,
                   QByteArray("\xef\xbb\xbfhi", 6), QStringLiteral("\ufeffhi"), 12345, true},
        StoredCase{"text with no data", RegSz, QByteArray(), "", 12345, true},
        StoredCase{"expand string unexpanded", RegExpandSz, QByteArray("%HOME%/x", 9), "%HOME%/x",
                   12345, true},
        StoredCase{"dword 1", RegDword, bytes({1, 0, 0, 0}), "def", 1, true},
        StoredCase{"dword 0 is false", RegDword, bytes({0, 0, 0, 0}), "def", 0, false},
        StoredCase{"any non-zero dword is true", RegDword, bytes({0, 0, 0, 0x80}), "def", INT32_MIN,
                   true},
        StoredCase{"high byte alone", RegDword, bytes({0, 0, 2, 0}), "def", 0x20000, true},
        StoredCase{"-1", RegDword, bytes({0xff, 0xff, 0xff, 0xff}), "def", -1, true},
        StoredCase{"dword shorter than four bytes", RegDword, bytes({0, 0}), "def", 12345, true},
        StoredCase{"dword longer than four bytes", RegDword, bytes({0, 0, 0, 0, 0}), "def", 12345,
                   true},
        StoredCase{"four binary bytes are no number", RegBinary, bytes({0, 0, 0, 0}), "def", 12345,
                   true},
        StoredCase{"binary with no data reads as empty text", RegBinary, QByteArray(), "", 12345,
                   true}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them to
        // be unique, so other characters become underscores: "dword 0 is false" turns into
        // "dword_0_is_false" and "-1" into "_1". Two descriptions that differ only in punctuation
        // would collide.
        std::string name;
        // The cast is needed because std::isalnum is undefined for negative values other than EOF,
        // which a plain char can hold.
        for (char ch : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST_F(MyRegTest, MissingValueOfAnExistingKeyReadsTheDefault)
{
    // Creates the Option key with an unrelated value, so the reads below fail at the value and not
    // at the key, unlike in the empty hive test.
    reg.WriteString(QStringLiteral("Option"), QStringLiteral("Other"), QStringLiteral("x"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Option"), QStringLiteral("Web"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Option"), QStringLiteral("Web"), -5), -5);
    EXPECT_FALSE(reg.ReadBool(QStringLiteral("Option"), QStringLiteral("Web"), false));
}

TEST_F(MyRegTest, ValueKeepsTheCaseItWasMadeWith)
{
    reg.WriteString(QStringLiteral("Option"), QStringLiteral("Web"), QStringLiteral("1"));
    reg.WriteString(QStringLiteral("OPTION"), QStringLiteral("WEB"), QStringLiteral("2"));
    const HiveParse p = parseHive(cfg.hiveBytes());
    const HiveKey* option = test::findKey(p.root, keyOf(QStringLiteral("Option")));
    ASSERT_NE(option, nullptr);
    // Exactly one value must remain: the second write finds the first despite the different case
    // and replaces its data, while key and value keep their first spelling. The data "2" is two
    // bytes long with its terminator.
    ASSERT_EQ(option->values().size(), 1u);
    EXPECT_EQ(option->name(), QStringLiteral("Option"));
    EXPECT_EQ(option->values()[0].name, QStringLiteral("Web"));
    EXPECT_EQ(option->values()[0].data, QByteArray("2", 2));
}

TEST(MyReg, KeyPathRules)
{
    // The section name is expected to be appended to the key text as it stands, before the result
    // is split at backslashes. One leading backslash is optional, but the trailing one is what
    // separates the section: "...\Tevrin" plus "Section" gives the single name "TevrinSection".
    struct Row {
        const char* what;
        std::optional<QString> regKey; // nothing: the built-in key
        QStringList key;               // where "Section" lands
    };
    const Row rows[] = {
        {"built-in key", std::nullopt, {"Software", "Company Name", "Software Name", "Section"}},
        {"design key",
         QString::fromLatin1(DesignRegKey),
         {"Software", "Garrund Software", "Tevrin", "Section"}},
        {"no trailing backslash runs the section into the last name",
         QStringLiteral("\\Software\\Garrund Software\\Tevrin"),
         {"Software", "Garrund Software", "TevrinSection"}},
        {"no leading backslash",
         QStringLiteral("Software\\Garrund Software\\Tevrin\\"),
         {"Software", "Garrund Software", "Tevrin", "Section"}},
        {"root", QStringLiteral("\\"), {"Section"}},
    };
    for (const Row& row : rows) {
        // A new folder for each row keeps a value written under an earlier key from satisfying a
        // later check.
        TempConfig cfg;
        TMyReg reg(cfg.hivePath());
        if (row.regKey)
            reg.setRegKey(*row.regKey);
        reg.WriteString(QStringLiteral("Section"), QStringLiteral("v"), QStringLiteral("x"));
        const HiveParse p = parseHive(cfg.hiveBytes());
        // The file is checked first, because the read below uses the same path rules as the write
        // and would succeed even if both went to the wrong key.
        EXPECT_NE(storedValue(p, row.key, QStringLiteral("v")), nullptr) << row.what;
        EXPECT_EQ(reg.ReadString(QStringLiteral("Section"), QStringLiteral("v"), {}),
                  QStringLiteral("x"))
            << row.what;
    }
}

TEST(MyReg, BuiltInKeyEndsInABackslashButAGivenKeyIsUsedAsItIs)
{
    TempConfig cfg;
    TMyReg reg(cfg.hivePath());
    EXPECT_EQ(reg.RegKey(), QStringLiteral("\\Software\\Company Name\\Software Name\\"));
    reg.setRegKey(QStringLiteral("\\A"));
    EXPECT_EQ(reg.RegKey(), QStringLiteral("\\A"));
    // setProperty goes through Qt's property system and returns true only for a declared property
    // that takes the value, so this also ties the name "RegKey" to the setter.
    EXPECT_TRUE(reg.setProperty("RegKey", QStringLiteral("\\B\\")));
    EXPECT_EQ(reg.RegKey(), QStringLiteral("\\B\\"));
}

TEST(MyReg, InformationalTextsIgnoreAssignments)
{
    TempConfig cfg;
    TMyReg reg(cfg.hivePath());
    applyDesignValues(reg);
    reg.setAbout(QStringLiteral("Someone Else"));
    reg.setVersion(QStringLiteral("9.9"));
    // Qt reports success because the property exists and accepts a string, even though the setter
    // drops the text. The true result therefore says nothing about the value, which is why it is
    // read back below both by getter and by property.
    EXPECT_TRUE(reg.setProperty("_About", QStringLiteral("Other")));
    EXPECT_TRUE(reg.setProperty("_Version", QStringLiteral("2.0")));
    EXPECT_EQ(reg.about(), QStringLiteral("Garrund Software Inc."));
    EXPECT_EQ(reg.version(), QStringLiteral("1.1"));
    EXPECT_EQ(reg.property("_About").toString(), QStringLiteral("Garrund Software Inc."));
    EXPECT_EQ(reg.property("_Version").toString(), QStringLiteral("1.1"));
}

TEST(MyReg, InvalidPathsReadDefaultsAndWriteNothing)
{
    // Both keys contain an empty name. In the first it lies between the doubled backslashes; in
    // the second only one leading backslash is skipped, so the other one starts with an empty
    // name. The whole path is refused, rather than the empty name being left out.
    for (const QString& regKey :
         {QStringLiteral("\\Software\\\\Tevrin\\"), QStringLiteral("\\\\Software\\")}) {
        TempConfig cfg;
        TMyReg reg(cfg.hivePath());
        reg.setRegKey(regKey);
        reg.WriteString(QStringLiteral("Option"), QStringLiteral("v"), QStringLiteral("x"));
        reg.WriteInteger(QStringLiteral("Option"), QStringLiteral("n"), 1);
        EXPECT_FALSE(QFile::exists(cfg.hivePath())) << regKey.toStdString();
        EXPECT_EQ(
            reg.ReadString(QStringLiteral("Option"), QStringLiteral("v"), QStringLiteral("d")),
            QStringLiteral("d"));
    }
    // An empty section leaves a trailing backslash: an empty key name too.
    TempConfig cfg;
    TMyReg reg(cfg.hivePath());
    applyDesignValues(reg);
    reg.WriteString(QString(), QStringLiteral("v"), QStringLiteral("x"));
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
    // The two rows block different steps. A read-only file in a writable folder could still be
    // replaced by renaming a new file over it, so the first row shows that the file's own mode
    // counts. In the second the file stays writable and the folder refuses new entries.
    const Row rows[] = {{"read-only file", false, 0400}, {"read-only folder", true, 0500}};
    for (const Row& row : rows) {
        TempConfig cfg;
        TMyReg reg(cfg.hivePath());
        applyDesignValues(reg);
        // These values must be stored before the mode changes, and they differ from the defaults
        // asked for below. Getting a default then means that the hive was refused, not that the
        // value was missing.
        reg.WriteString(QStringLiteral("Option"), QStringLiteral("Web"), QStringLiteral("stored"));
        reg.WriteInteger(QStringLiteral("Position"), QStringLiteral("MainTop"), 10);
        const QByteArray before = cfg.hiveBytes();
        const QByteArray target = QFile::encodeName(row.folder ? cfg.hiveFolder() : cfg.hivePath());
        // The old mode is put back at the end of the row, both for the last read and so that the
        // temporary folder can be emptied when cfg goes.
        const mode_t old = test::modeOf(QFile::decodeName(target));
        ASSERT_EQ(::chmod(target.constData(), row.mode), 0);

        EXPECT_EQ(
            reg.ReadString(QStringLiteral("Option"), QStringLiteral("Web"), QStringLiteral("def")),
            QStringLiteral("def"))
            << row.what;
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("Position"), QStringLiteral("MainTop"), 50), 50)
            << row.what;
        reg.WriteString(QStringLiteral("Option"), QStringLiteral("Web"), QStringLiteral("new"));
        reg.WriteInteger(QStringLiteral("Position"), QStringLiteral("MainTop"), 11);
        reg.WriteBool(QStringLiteral("Other"), QStringLiteral("New"), true);
        EXPECT_EQ(cfg.hiveBytes(), before) << row.what;
        // Two files mean that the refused writes left no temporary file beside the hive.
        EXPECT_EQ(QDir(cfg.hiveFolder()).entryList(QDir::Files).size(), 2) // hive and lock
            << row.what;

        ASSERT_EQ(::chmod(target.constData(), old), 0);
        // The same object reads the stored text again once the mode is back, so an earlier refusal
        // is not remembered.
        EXPECT_EQ(
            reg.ReadString(QStringLiteral("Option"), QStringLiteral("Web"), QStringLiteral("def")),
            QStringLiteral("stored"))
            << row.what;
    }
}

TEST(MyReg, SymlinkedHiveIsNeitherReadNorWritten)
{
    TempConfig cfg;
    const QString target = cfg.path() + QStringLiteral("/elsewhere.reg");
    {
        // Makes a valid hive at the link's target with the text "t". If the link were followed,
        // the read below would give "t" instead of the default "d".
        TMyReg other(target);
        applyDesignValues(other);
        other.WriteString(QStringLiteral("Option"), QStringLiteral("Web"), QStringLiteral("t"));
    }
    const QByteArray targetBytes = test::readFile(target);
    // Nothing has been written through cfg yet, so the folder has to be made before a link can be
    // placed in it.
    QDir().mkpath(cfg.hiveFolder());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(cfg.hivePath()).constData()),
              0);
    TMyReg reg(cfg.hivePath());
    applyDesignValues(reg);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Option"), QStringLiteral("Web"), QStringLiteral("d")),
              QStringLiteral("d"));
    reg.WriteString(QStringLiteral("Option"), QStringLiteral("Web"), QStringLiteral("new"));
    // Unchanged target bytes rule out a write through the link, and the check that the path is
    // still a link rules out its replacement by a regular file.
    EXPECT_EQ(test::readFile(target), targetBytes);
    EXPECT_TRUE(QFileInfo(cfg.hivePath()).isSymLink());
}

TEST(MyReg, HandEditedHiveLoads)
{
    TempConfig cfg;
    // The text has what an editor may leave behind: CRLF line ends, an empty line and a comment
    // line. MainTop is the 32-bit pattern fffffff6, which read as a signed number is -10.
    cfg.writeHive("REGEDIT4\r\n\r\n; edited by hand\r\n"
                  "[HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Option]\r\n"
                  "\"Web\"=\"http://example.net/\"\r\n"
                  "\"HangUp\"=dword:00000001\r\n"
                  "[HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Position]\r\n"
                  "\"MainTop\"=dword:fffffff6\r\n");
    TMyReg reg(cfg.hivePath());
    applyDesignValues(reg);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Option"), QStringLiteral("Web"), {}),
              QStringLiteral("http://example.net/"));
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("Option"), QStringLiteral("HangUp"), false));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Position"), QStringLiteral("MainTop"), 0), -10);
}

TEST(MyReg, DamagedHiveGivesWhatLoadsAndTheBadFileSurvivesTheFirstWrite)
{
    TempConfig cfg;
    // The last line lacks its closing quote, so that value cannot load while the one before it
    // can. The exact bytes are kept in a variable to compare with the copy later.
    const QByteArray damaged = QByteArray(HiveHeader) +
                               "\n[HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Option]\n"
                               "\"Web\"=\"http://kept/\"\n"
                               "\"ByteCheck\"=\"80\n";
    cfg.writeHive(damaged);
    TMyReg reg(cfg.hivePath());
    applyDesignValues(reg);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Option"), QStringLiteral("Web"), {}),
              QStringLiteral("http://kept/"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Option"), QStringLiteral("ByteCheck"),
                             QStringLiteral("def")),
              QStringLiteral("def"));

    reg.WriteString(QStringLiteral("Option"), QStringLiteral("ByteCheck"), QStringLiteral("90"));
    // The first write would otherwise destroy what the parser could not read, so the damaged file
    // must survive unchanged under a "bad-" name. The size is asserted before copies[0] is used.
    const QStringList copies =
        QDir(cfg.hiveFolder()).entryList({QStringLiteral("registry.reg.bad-*")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(test::readFile(cfg.hiveFolder() + QLatin1Char('/') + copies[0]), damaged);
    EXPECT_TRUE(parseHive(cfg.hiveBytes()).clean());
    // The rewritten hive carries over the value that did load, next to the newly written one.
    EXPECT_EQ(reg.ReadString(QStringLiteral("Option"), QStringLiteral("Web"), {}),
              QStringLiteral("http://kept/"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Option"), QStringLiteral("ByteCheck"), {}),
              QStringLiteral("90"));
}

} // namespace
} // namespace tevrin
