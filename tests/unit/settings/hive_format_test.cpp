/*
 * Pins down the text format that serializeHive writes and parseHive reads for a tree of HiveKey
 * objects holding typed byte values. The first tests build a tree, write it and parse the text
 * back, so writer and reader are checked against each other and, where the exact form matters,
 * against fixed text as well. The later tests give parseHive hand-made text and look at its
 * result: recognised for the header, badLines for the lines it dropped, and root for the keys that
 * loaded. No test depends on another or on the order they run in.
 */
#include "hive_test_util.h"

#include <gtest/gtest.h>

namespace tevrin {
namespace {

using test::bytes;
using test::findKey;
using test::hex;

const QByteArray Header = QByteArray(HiveHeader) + "\n";

// --- writing: each value has one text form and reads back byte for byte ---

struct ValueForm {
    // Also becomes the test's name, so two rows must still differ once other characters have
    // turned into underscores: "dword -1" gives dword__1.
    const char* what;
    QString name;
    // Any type without a short form is written as hex(n) with n in hexadecimal, so type 11 gives
    // hex(b).
    std::uint32_t type;
    // The stored bytes, closing zero included: QByteArray("x", 2) is the letter and the zero that
    // ends the literal. The explicit length also keeps zeros inside the data, where the
    // constructor without a length would stop at the first one.
    QByteArray data;
    QByteArray line; // the value's line in the file
};

class ValueFormTest : public ::testing::TestWithParam<ValueForm> {};

// Checks both directions for one row. Comparing only the reread value would miss a change of form
// that both sides agree on, and such a change would alter files already written.
TEST_P(ValueFormTest, WritesItsFormAndReadsBackTheSameBytes)
{
    const ValueForm& f = GetParam();
    HiveKey root;
    root.addSubkey(QStringLiteral("K")).setValue(f.name, f.type, f.data);

    const QByteArray text = serializeHive(root);
    // A blank line precedes each section. The root has no section of its own here because it holds
    // no values.
    EXPECT_EQ(text.toStdString(),
              (Header + "\n[HKEY_CURRENT_USER\\K]\n" + f.line + "\n").toStdString());

    const HiveParse back = parseHive(text);
    ASSERT_TRUE(back.clean());
    const HiveKey* key = findKey(back.root, {QStringLiteral("K")});
    ASSERT_NE(key, nullptr);
    // Must stop the test on failure, since the lines below index the first value.
    ASSERT_EQ(key->values().size(), 1u);
    EXPECT_EQ(key->values()[0].name, f.name);
    EXPECT_EQ(key->values()[0].type, f.type);
    // Compares the bytes and not the text, so a lost or added closing zero shows up.
    EXPECT_EQ(hex(key->values()[0].data), hex(f.data));
}

// Quoted text is used only if reading it back gives the same bytes: the type is RegSz, the data
// ends in its one and only zero, is valid UTF-8 and has no control character such as tab, line
// break or DEL. Otherwise the bytes are listed, so "ab" without a zero becomes hex(1):61,62.
// U+0080 to U+009F do stay in quoted text. RegExpandSz is listed even when its text is plain. A
// dword needs exactly four bytes, lowest first: 78 56 34 12 gives dword:12345678, while three
// bytes fall back to hex(4). An empty name is written as a bare @, and a value really named @
// keeps its quotes.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueFormTest,
    ::testing::Values(
        ValueForm{"text", "Web", RegSz, QByteArray("http://a/b?c=d", 15),
                  "\"Web\"=\"http://a/b?c=d\""},
        ValueForm{"backslash and quote escaped", "Path", RegSz, QByteArray("C:\\a \"b\"", 9),
                  R"("Path"="C:\\a \"b\"")"},
        ValueForm{"escaped name", "a\\\"b", RegSz, QByteArray("x", 2), R"("a\\\"b"="x")"},
        ValueForm{"empty text", "E", RegSz, QByteArray("", 1), "\"E\"=\"\""},
        ValueForm{"UTF-8 text", "U", RegSz,
                  QByteArray("Gr\xc3\xbc\xc3\x9f"
                             "e",
                             8),
                  "\"U\"=\"Gr\xc3\xbc\xc3\x9f"
                  "e\""},
        ValueForm{"name of one- to four-byte characters",
                  QString::fromUtf8("a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80"), RegSz,
                  QByteArray("x", 2), "\"a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80\"=\"x\""},
        ValueForm{"default value name", "", RegSz, QByteArray("d", 2), "@=\"d\""},
        ValueForm{"value named @", "@", RegSz, QByteArray("d", 2), "\"@\"=\"d\""},
        ValueForm{"zero inside text", "Z", RegSz, QByteArray("ab\0cd", 6),
                  "\"Z\"=hex(1):61,62,00,63,64,00"},
        ValueForm{"no terminator", "N", RegSz, QByteArray("ab"), "\"N\"=hex(1):61,62"},
        ValueForm{"two terminators", "T", RegSz, QByteArray("a\0", 3), "\"T\"=hex(1):61,00,00"},
        ValueForm{"no data at all", "V", RegSz, QByteArray(), "\"V\"=hex(1):"},
        ValueForm{"line break in text", "L", RegSz, QByteArray("a\nb", 4),
                  "\"L\"=hex(1):61,0a,62,00"},
        ValueForm{"invalid UTF-8", "I", RegSz, QByteArray("\xff", 2), "\"I\"=hex(1):ff,00"},
        // Texts are looked at eight bytes at a time: what decides the form
        // in a later word or in the bytes left over.
        ValueForm{"DEL in the second word", "D", RegSz, QByteArray("abcdefghij\x7fklmno", 17),
                  "\"D\"=hex(1):61,62,63,64,65,66,67,68,69,6a,7f,6b,6c,6d,6e,6f,00"},
        ValueForm{"tab in the second word", "T", RegSz, QByteArray("abcdefgh\tjklmnop", 17),
                  "\"T\"=hex(1):61,62,63,64,65,66,67,68,09,6a,6b,6c,6d,6e,6f,70,00"},
        ValueForm{"DEL in the bytes after the words", "E", RegSz, QByteArray("abcdefgh\x7f", 10),
                  "\"E\"=hex(1):61,62,63,64,65,66,67,68,7f,00"},
        ValueForm{"quote and backslash past the first word", "Q", RegSz,
                  QByteArray("abcdefghij\"k\\lmnop", 19), R"("Q"="abcdefghij\"k\\lmnop")"},
        ValueForm{"UTF-8 cut short in the second word", "C", RegSz,
                  QByteArray("abcdefgh\xc3jklmnop", 17),
                  "\"C\"=hex(1):61,62,63,64,65,66,67,68,c3,6a,6b,6c,6d,6e,6f,70,00"},
        ValueForm{
            "high bytes of valid UTF-8 in whole words", "H", RegSz,
            QByteArray("\xc2\x80\xc2\x9f\xc2\xa0\xc3\xbf\xc2\x80\xc2\x9f\xc2\xa0\xc3\xbf", 17),
            "\"H\"=\"\xc2\x80\xc2\x9f\xc2\xa0\xc3\xbf\xc2\x80\xc2\x9f\xc2\xa0\xc3\xbf\""},
        ValueForm{"quote in a name after a long ASCII run",
                  QString(70, u'a') + QStringLiteral("\"b"), RegSz, QByteArray("x", 2),
                  "\"" + QByteArray(70, 'a') + "\\\"b\"=\"x\""},
        ValueForm{"non-ASCII in a name after a long ASCII run", QString(66, u'a') + QChar(0xe4),
                  RegSz, QByteArray("x", 2), "\"" + QByteArray(66, 'a') + "\xc3\xa4\"=\"x\""},
        ValueForm{"dword", "HangUp", RegDword, bytes({1, 0, 0, 0}), "\"HangUp\"=dword:00000001"},
        ValueForm{"dword -1", "M", RegDword, bytes({0xff, 0xff, 0xff, 0xff}),
                  "\"M\"=dword:ffffffff"},
        ValueForm{"dword byte order", "O", RegDword, bytes({0x78, 0x56, 0x34, 0x12}),
                  "\"O\"=dword:12345678"},
        ValueForm{"short dword", "S", RegDword, bytes({1, 2, 3}), "\"S\"=hex(4):01,02,03"},
        ValueForm{"expand string", "X", RegExpandSz, QByteArray("%H%", 4),
                  "\"X\"=hex(2):25,48,25,00"},
        ValueForm{"binary", "B", RegBinary, bytes({0, 0xab}), "\"B\"=hex:00,ab"},
        ValueForm{"empty binary", "B", RegBinary, QByteArray(), "\"B\"=hex:"},
        ValueForm{"qword", "Q", 11, bytes({1, 0, 0, 0, 0, 0, 0, 0}),
                  "\"Q\"=hex(b):01,00,00,00,00,00,00,00"},
        ValueForm{"REG_NONE", "0", RegNone, bytes({7}), "\"0\"=hex(0):07"},
        ValueForm{"large type number", "Big", 0xfedcba98u, bytes({7}), "\"Big\"=hex(fedcba98):07"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique within the suite.
        std::string name;
        // The cast below is needed because isalnum is undefined for negative values, which a plain
        // char can hold for bytes above 7f.
        for (char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(HiveFormat, LongDataWrapsBelowEightyColumnsAndReadsBack)
{
    HiveKey root;
    QByteArray data;
    // Runs past 255 so that each byte value occurs; the cast wraps, and the last 44 bytes are 00
    // to 2b again.
    for (int i = 0; i < 300; ++i)
        data.append(static_cast<char>(i));
    root.addSubkey(QStringLiteral("K")).setValue(QStringLiteral("Blob"), RegBinary, data);
    const QByteArray text = serializeHive(root);
    const QList<QByteArray> lines = text.split('\n');
    // Without wrapping the split would give five pieces: header, blank line, section, value and
    // the empty piece after the last line break. At three characters a byte, 300 bytes need about
    // 900 characters, so at least twelve lines.
    EXPECT_GT(lines.size(), 10);
    for (const QByteArray& line : lines)
        EXPECT_LE(line.size(), 80) << line.toStdString();

    const HiveParse back = parseHive(text);
    ASSERT_TRUE(back.clean());
    EXPECT_EQ(hex(findKey(back.root, {QStringLiteral("K")})->value(u"Blob")->data), hex(data));
}

// Keys come out in the order they were added, not sorted: B stays ahead of A. Keys without values,
// such as Empty, still get a section, as they would otherwise be lost on reading.
TEST(HiveFormat, WritesEveryKeyParentsFirstInTreeOrder)
{
    HiveKey root;
    HiveKey& b = root.addSubkey(QStringLiteral("B"));
    b.addSubkey(QStringLiteral("Empty"));
    b.addSubkey(QStringLiteral("Z")).setValue(QStringLiteral("v"), RegSz, QByteArray("1", 2));
    root.addSubkey(QStringLiteral("A"));
    // Set last but written first, because a key's values come before its subkeys. It also gives
    // the root a section of its own.
    root.setValue(QStringLiteral("top"), RegSz, QByteArray("t", 2));

    EXPECT_EQ(serializeHive(root).toStdString(),
              (Header + "\n[HKEY_CURRENT_USER]\n\"top\"=\"t\"\n"
                        "\n[HKEY_CURRENT_USER\\B]\n"
                        "\n[HKEY_CURRENT_USER\\B\\Empty]\n"
                        "\n[HKEY_CURRENT_USER\\B\\Z]\n\"v\"=\"1\"\n"
                        "\n[HKEY_CURRENT_USER\\A]\n")
                  .toStdString());
    const HiveParse back = parseHive(serializeHive(root));
    ASSERT_TRUE(back.clean());
    EXPECT_TRUE(back.root.sameAs(root));
}

TEST(HiveFormat, NamesStartingWithUFeffReadBackTheSame)
{
    // Found by the fuzzer: a key or value name that starts with U+FEFF lost
    // it when read, so the next write changed the hive.
    HiveKey root;
    // Puts U+FEFF at the start of the key name, the value name and the text. In UTF-8 it is ef bb
    // bf, the same bytes as a byte order mark, which may be skipped only at the very start of the
    // file.
    root.addSubkey(QStringLiteral("\ufeffKey"))
        .setValue(QStringLiteral("\ufeffv"), RegSz, QByteArray("\xef\xbb\xbfx", 5));
    const QByteArray text = serializeHive(root);
    const HiveParse back = parseHive(text);
    ASSERT_TRUE(back.clean());
    EXPECT_TRUE(back.root.sameAs(root));
    // Reading and writing again must settle at once: the second text equals the first.
    EXPECT_EQ(serializeHive(back.root), text);
}

// --- reading what a person wrote ---

TEST(HiveFormat, HandEditedFileLoads)
{
    // Collects the liberties a reader must accept: a byte order mark, CRLF line ends, both comment
    // signs, indentation, trailing spaces, spaces around the equals sign and between hex items,
    // upper or lower case in keywords and digits, and a dword with fewer than eight digits. The
    // third section repeats the first in other letter case to test merging.
    const QByteArray text = "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                            "\r\n"
                            "; settings of the keep-alive\r\n"
                            "   # another comment, indented\r\n"
                            "[hkey_current_user\\Software\\Garrund Software\\Tevrin\\Option]  \r\n"
                            "\"Tevrin\" = DWORD:1\r\n"
                            "\t\"Web\"=\"http://example.org/\"\r\n"
                            "\r\n\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Position]\r\n"
                            "\"MainLeft\"=dword:FFFFFFFE\r\n"
                            "\"Blob\"=hex:01,02,\\\r\n"
                            "     03 , 04\r\n"
                            "[HKEY_CURRENT_USER\\SOFTWARE\\garrund software\\TEVRIN\\option]\r\n"
                            "\"ByteCheck\"=\"80\"\r\n"
                            "\"WEB\"=\"http://later.example/\"\r\n";
    const HiveParse p = parseHive(text);
    // Shows the first dropped line on failure, with 0 standing for none.
    ASSERT_TRUE(p.clean()) << "bad line " << (p.badLines.empty() ? 0 : p.badLines[0]);

    const QStringList tevrin = {QStringLiteral("Software"), QStringLiteral("Garrund Software"),
                                QStringLiteral("Tevrin")};
    const HiveKey* option = findKey(p.root, tevrin + QStringList{QStringLiteral("Option")});
    const HiveKey* position = findKey(p.root, tevrin + QStringList{QStringLiteral("Position")});
    ASSERT_NE(option, nullptr);
    ASSERT_NE(position, nullptr);
    // One key for both spellings, named as first written.
    EXPECT_EQ(p.root.subkeys().size(), 1u);
    // The later section spelled "option" adds its values to this key without renaming it.
    EXPECT_EQ(option->name(), QStringLiteral("Option"));

    // DWORD:1 is padded to four bytes, lowest first. The lookup in lower case shows that value
    // names ignore case too.
    EXPECT_EQ(hex(option->value(u"tevrin")->data), hex(bytes({1, 0, 0, 0})));
    // A value given twice: the later one stands, under the first name.
    EXPECT_EQ(option->value(u"web")->data, QByteArray("http://later.example/", 22));
    EXPECT_EQ(option->value(u"web")->name, QStringLiteral("Web"));
    EXPECT_EQ(option->value(u"ByteCheck")->data, QByteArray("80", 3));
    // FFFFFFFE, which is -2 as a signed number, is stored lowest byte first.
    EXPECT_EQ(hex(position->value(u"MainLeft")->data), hex(bytes({0xfe, 0xff, 0xff, 0xff})));
    EXPECT_EQ(hex(position->value(u"Blob")->data), hex(bytes({1, 2, 3, 4})));
}

// The header must be the first line that is neither blank nor a comment, and its letter case
// counts: REGEDIT4 is accepted, regedit4 is not.
TEST(HiveFormat, HeaderDecidesWhetherTheTextIsAHive)
{
    struct Row {
        QByteArray text;
        bool recognised;
    };
    const Row rows[] = {
        {Header + "[HKEY_CURRENT_USER\\K]\n\"v\"=\"1\"\n", true},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"1\"\n", true},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"1\"\n", true},
        {"\n; comment first\nREGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"1\"\n", true},
        {"[HKEY_CURRENT_USER\\K]\n\"v\"=\"1\"\n", false},
        {"Tevrin Registry Hive 2\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"1\"\n", false},
        {"regedit4\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"1\"\n", false},
        {QByteArray("\x89PNG\r\n\x1a\n\0\0", 10), false},
    };
    for (const Row& row : rows) {
        const HiveParse p = parseHive(row.text);
        EXPECT_EQ(p.recognised, row.recognised) << row.text.toStdString();
        // Without a known header nothing may load, even where the sections below it are well
        // formed.
        EXPECT_EQ(findKey(p.root, {QStringLiteral("K")}) != nullptr, row.recognised)
            << row.text.toStdString();
    }
}

// Text with only blank lines and comments needs no header. The header is demanded only once there
// is other content.
TEST(HiveFormat, EmptyFileIsAnEmptyHive)
{
    for (const QByteArray& text : {QByteArray(), QByteArray("\n\r\n  \n"), QByteArray("; x\n")}) {
        const HiveParse p = parseHive(text);
        EXPECT_TRUE(p.clean());
        EXPECT_TRUE(p.root.subkeys().empty());
    }
}

// A damaged line is dropped, the rest loads. The file is kept aside by the
// first write (see the hive file tests).
TEST(HiveFormat, OneBadLineDropsOnlyWhatItHolds)
{
    struct Row {
        const char* what;
        QByteArray line;
    };
    // Each row breaks one rule. Near misses matter here: "hex:" alone is valid empty data, but an
    // empty item between commas is not; a dword may have fewer than eight digits, but not none or
    // nine. In the UTF-8 row, c3 announces a second byte and 28 cannot be one. The zero byte row
    // needs its length of 11, or the data would end at the zero.
    const Row rows[] = {
        {"unterminated text", "\"Bad\"=\"abc"},
        {"text followed by more", "\"Bad\"=\"a\"b\""},
        {"unknown escape", "\"Bad\"=\"a\\nb\""},
        {"no equals sign", "\"Bad\" \"x\""},
        {"unknown data form", "\"Bad\"=qword:1"},
        {"dword too long", "\"Bad\"=dword:123456789"},
        {"dword not hex", "\"Bad\"=dword:12g4"},
        {"dword empty", "\"Bad\"=dword:"},
        {"hex byte too long", "\"Bad\"=hex:012"},
        {"hex item empty", "\"Bad\"=hex:01,,02"},
        {"hex type not closed", "\"Bad\"=hex(4:01"},
        {"value deletion", "\"Bad\"=-"},
        {"control character in name", "\"B\tad\"=\"x\""},
        {"invalid UTF-8", "\"Bad\"=\"\xc3\x28\""},
        {"zero byte", QByteArray("\"Bad\"=\"a\0b\"", 11)},
        {"stray text", "Bad=1"},
    };
    for (const Row& row : rows) {
        const QByteArray text = Header + "[HKEY_CURRENT_USER\\K]\n\"Before\"=\"1\"\n" + row.line +
                                "\n\"After\"=\"2\"\n";
        const HiveParse p = parseHive(text);
        EXPECT_TRUE(p.recognised) << row.what;
        EXPECT_EQ(p.badLines, std::vector<int>{4}) << row.what;
        const HiveKey* k = findKey(p.root, {QStringLiteral("K")});
        ASSERT_NE(k, nullptr) << row.what;
        // Two values means that both neighbours loaded and nothing was stored for the damaged
        // line.
        EXPECT_EQ(k->values().size(), 2u) << row.what;
        EXPECT_NE(k->value(u"Before"), nullptr) << row.what;
        EXPECT_NE(k->value(u"After"), nullptr) << row.what;
    }
}

TEST(HiveFormat, BadSectionDropsTheValuesUnderItUntilTheNextSection)
{
    struct Row {
        const char* what;
        QByteArray section;
    };
    const Row rows[] = {
        {"other root", "[HKEY_LOCAL_MACHINE\\Bad]"},
        {"key deletion", "[-HKEY_CURRENT_USER\\Bad]"},
        {"empty key name", "[HKEY_CURRENT_USER\\\\Bad]"},
        {"trailing separator", "[HKEY_CURRENT_USER\\Bad\\]"},
        {"not closed", "[HKEY_CURRENT_USER\\Bad"},
    };
    // The bad section must also end the one before it. If Good stayed current, b and c would be
    // stored in the wrong key.
    for (const Row& row : rows) {
        const QByteArray text = Header + "[HKEY_CURRENT_USER\\Good]\n\"a\"=\"1\"\n" + row.section +
                                "\n\"b\"=\"2\"\n\"c\"=hex:01,\\\n  02\n"
                                "[HKEY_CURRENT_USER\\Good\\Sub]\n\"d\"=\"3\"\n";
        const HiveParse p = parseHive(text);
        EXPECT_EQ(p.badLines, (std::vector<int>{4, 5, 6})) << row.what;
        const HiveKey* good = findKey(p.root, {QStringLiteral("Good")});
        ASSERT_NE(good, nullptr) << row.what;
        EXPECT_EQ(good->values().size(), 1u) << row.what; // b and c went nowhere
        EXPECT_NE(findKey(p.root, {QStringLiteral("Good"), QStringLiteral("Sub")}), nullptr)
            << row.what;
        EXPECT_EQ(p.root.subkeys().size(), 1u) << row.what; // no key made of the bad path
    }
}

TEST(HiveFormat, ValueBeforeAnySectionIsBad)
{
    // The value is not taken as one of the root's, which need an explicit [HKEY_CURRENT_USER]
    // section.
    const HiveParse p = parseHive(Header + "\"a\"=\"1\"\n[HKEY_CURRENT_USER\\K]\n\"b\"=\"2\"\n");
    EXPECT_EQ(p.badLines, std::vector<int>{2});
    EXPECT_NE(findKey(p.root, {QStringLiteral("K")})->value(u"b"), nullptr);
}

TEST(HiveFormat, ContinuationAtEndOfFileIsBad)
{
    // The backslash promises another line that does not come. The value is reported under the line
    // it starts on, 3.
    const HiveParse p = parseHive(Header + "[HKEY_CURRENT_USER\\K]\n\"c\"=hex:01,\\\n");
    EXPECT_EQ(p.badLines, std::vector<int>{3});
}

TEST(HiveFormat, KeyPathsDeeperThanTheRegistryAllowsAreBad)
{
    // Tests both sides of the limit. Depth counts the names below the root, so a path of exactly
    // MaxKeyDepth names still loads and one more makes the section line bad.
    for (int depth : {MaxKeyDepth, MaxKeyDepth + 1}) {
        QByteArray section = "[HKEY_CURRENT_USER";
        for (int i = 0; i < depth; ++i)
            section += "\\k";
        const HiveParse p = parseHive(Header + section + "]\n");
        EXPECT_EQ(p.clean(), depth <= MaxKeyDepth) << depth;
    }
}

} // namespace
} // namespace tevrin
