#include "core/settings/my_reg.h"
#include "platform/windows/registry_store.h"
#include "registry_fixture.h"
#include "support/my_reg_cases.h"

#include <gtest/gtest.h>

namespace tevrin {
namespace {

using test::hex;
using test::rawValue;
using test::widen;
using Key = std::vector<std::string>;

const Key TevrinKey = {"Software", "Garrund Software", "Tevrin"};

Key keyOf(const std::string& section)
{
    Key key = TevrinKey;
    key.push_back(section);
    return key;
}

// The bytes the registry holds for what the core stores: a text's UTF-8 as UTF-16.
std::string registryBytes(std::uint32_t type, const std::string& coreData)
{
    return type == RegSz || type == RegExpandSz ? test::bytesOf(widen(coreData)) : coreData;
}

// TMyReg on the registry, rooted at a key of the test's own.
class WindowsMyRegTest : public ::testing::Test {
protected:
    WindowsMyRegTest() { applyDesignValues(reg); }

    std::wstring keyOf(const std::string& section) const
    {
        return key.below(tevrin::keyOf(section));
    }

    test::TestKey key;
    WindowsRegistryStore store{key.utf8()};
    TMyReg reg{store};
};

TEST_F(WindowsMyRegTest, EmptyKeyReadsDefaultsAndFirstWriteMakesTheWholePath)
{
    EXPECT_EQ(reg.ReadString("Option", "Web", "d"), "d");
    EXPECT_EQ(reg.ReadInteger("Position", "MainTop", 50), 50);
    EXPECT_TRUE(reg.ReadBool("Option", "Tevrin", true));
    EXPECT_FALSE(reg.ReadBool("Option", "Tevrin", false));
    EXPECT_FALSE(test::keyExists(key.wide())); // reading made nothing

    reg.WriteInteger("Position", "MainTop", 7);
    for (std::size_t depth = 1; depth <= TevrinKey.size(); ++depth)
        EXPECT_TRUE(test::keyExists(key.below(Key(TevrinKey.begin(), TevrinKey.begin() + depth))))
            << depth;
    const std::optional<test::RawValue> v = rawValue(keyOf("Position"), L"MainTop");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(hex(v->bytes), hex(test::byteString({7, 0, 0, 0})));
    EXPECT_EQ(reg.ReadInteger("Position", "MainTop", 50), 7);
    EXPECT_FALSE(reg.takeWriteFailure());
}

TEST_F(WindowsMyRegTest, WritesStoreTheseTypesAndBytes)
{
    for (const test::WriteCase& row : test::writeCases()) {
        SCOPED_TRACE(row.what);
        // A value of another type is overwritten with the new type.
        test::putRaw(keyOf("S"), L"v", REG_BINARY, test::byteString({9, 9, 9, 9, 9}));
        row.write(reg);
        const std::optional<test::RawValue> v = rawValue(keyOf("S"), L"v");
        ASSERT_TRUE(v);
        EXPECT_EQ(v->type, row.type);
        EXPECT_EQ(hex(v->bytes), hex(registryBytes(row.type, row.data)));
        // The core reads back the bytes it wrote.
        const std::unique_ptr<RegistryAccessor> acc = store.accessor();
        ASSERT_TRUE(acc->openKey(reg.RegKey() + "S", false, KeyAccess::Read));
        EXPECT_EQ(hex(acc->readValue("v").value_or("<none>")), hex(row.data));
        const std::optional<RegValueInfo> info = acc->valueInfo("v");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->type, row.type);
        EXPECT_EQ(info->size, row.data.size());
    }
}

TEST_F(WindowsMyRegTest, ReadsGiveTheValueOrTheDefault)
{
    for (const test::StoredCase& row : test::storedCases()) {
        SCOPED_TRACE(row.what);
        test::putRaw(keyOf("Option"), L"Value", row.type, registryBytes(row.type, row.data));
        test::expectReadsOfStoredCase(reg, row);
    }
}

TEST_F(WindowsMyRegTest, MissingValueOfAnExistingKeyReadsTheDefault)
{
    test::expectMissingValueReadsTheDefault(reg);
}

TEST_F(WindowsMyRegTest, ValueKeepsTheNameItWasMadeWith)
{
    reg.WriteString("Option", "Web", "1");
    reg.WriteString("OPTION", "WEB", "2");
    EXPECT_EQ(test::valueNames(keyOf("Option")), std::vector<std::wstring>{L"Web"});
    const std::optional<test::RawValue> v = rawValue(keyOf("Option"), L"Web");
    ASSERT_TRUE(v);
    EXPECT_EQ(hex(v->bytes), hex(test::bytesOf(std::wstring(L"2", 2))));
}

// Texts are UTF-16 in the registry, where other programs read them, and
// UTF-8 in the core; every unit crosses, and names cross too.
TEST_F(WindowsMyRegTest, TextsAndNamesCrossBetweenUtf8AndUtf16)
{
    struct Row {
        const char* what;
        std::string utf8;
        std::wstring utf16;
    };
    const Row rows[] = {
        {"Latin-1", "p\xc3\xa4ge", L"p\u00e4ge"},
        {"outside the BMP: a surrogate pair", "\xf0\x9f\x98\x80", std::wstring{0xd83d, 0xde00}},
        {"three bytes", "\xe2\x82\xac", L"\u20ac"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        reg.WriteString("Option", "Web", row.utf8);
        const std::optional<test::RawValue> v = rawValue(keyOf("Option"), L"Web");
        ASSERT_TRUE(v);
        EXPECT_EQ(hex(v->bytes), hex(test::bytesOf(row.utf16 + L'\0')));

        test::putRaw(keyOf("Option"), L"Other", REG_SZ, test::bytesOf(row.utf16 + L'\0'));
        EXPECT_EQ(reg.ReadString("Option", "Other", "def"), row.utf8);

        // A name in the same letters, and matched without regard to case.
        reg.WriteInteger("Option", "N" + row.utf8, 3);
        EXPECT_TRUE(rawValue(keyOf("Option"), L"N" + row.utf16));
        EXPECT_EQ(reg.ReadInteger("Option", "n" + row.utf8, 0), 3);
        reg.WriteInteger("S" + row.utf8, "v", 4);
        EXPECT_TRUE(rawValue(keyOf("S") + row.utf16, L"v"));
    }
    // Case is matched beyond ASCII too, as the registry matches it.
    test::putRaw(keyOf("Option"), L"Caf\u00e9", REG_DWORD, test::byteString({5, 0, 0, 0}));
    EXPECT_EQ(reg.ReadInteger("Option", "CAF\xc3\x89", 0), 5);
}

TEST_F(WindowsMyRegTest, UnitsUtf8CannotHoldBecomeReplacementsAndBytesNotUtf8AreNotWritten)
{
    // A lone surrogate, and an odd byte at the end that no unit can hold.
    test::putRaw(keyOf("Option"), L"Lone", REG_SZ,
                 test::bytesOf(std::wstring{L'a', 0xd800, L'b', 0xdc00, 0}));
    EXPECT_EQ(reg.ReadString("Option", "Lone", "def"), "a\xef\xbf\xbd"
                                                       "b\xef\xbf\xbd");
    test::putRaw(keyOf("Option"), L"Odd", REG_SZ, test::bytesOf(L"ab") + "c");
    EXPECT_EQ(reg.ReadString("Option", "Odd", "def"), "ab");

    ASSERT_FALSE(reg.takeWriteFailure());
    reg.WriteString("Option", "Web", "\xff\xfe");
    reg.WriteString("Option", "W\xc0", "x");
    EXPECT_FALSE(rawValue(keyOf("Option"), L"Web"));
    EXPECT_EQ(test::valueNames(keyOf("Option")), (std::vector<std::wstring>{L"Lone", L"Odd"}));
    const std::optional<RegWriteFailure> failure = reg.takeWriteFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, 0); // no system call refused it
}

TEST(WindowsMyReg, KeyPathRules)
{
    for (const test::KeyPathCase& row : test::keyPathCases()) {
        SCOPED_TRACE(row.what);
        test::TestKey key;
        WindowsRegistryStore store(key.utf8());
        TMyReg reg(store);
        if (row.regKey)
            reg.setRegKey(*row.regKey);
        reg.WriteString("Section", "v", "x");
        EXPECT_TRUE(rawValue(key.below(row.key), L"v"));
        EXPECT_EQ(reg.ReadString("Section", "v", {}), "x");
    }
}

TEST(WindowsMyReg, InvalidPathsReadDefaultsAndWriteNothing)
{
    for (const char* regKey : test::invalidRegKeys()) {
        SCOPED_TRACE(regKey);
        test::TestKey key;
        WindowsRegistryStore store(key.utf8());
        TMyReg reg(store);
        reg.setRegKey(regKey);
        reg.WriteString("Option", "v", "x");
        reg.WriteInteger("Option", "n", 1);
        EXPECT_FALSE(test::keyExists(key.wide()));
        EXPECT_EQ(reg.ReadString("Option", "v", "d"), "d");
        const std::optional<RegWriteFailure> failure = reg.takeWriteFailure();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->file, store.location());
        EXPECT_EQ(failure->error, 0);
        EXPECT_EQ(failure->reason, "the key could not be written");
    }
    // An empty section leaves a trailing backslash: an empty key name too.
    test::TestKey key;
    WindowsRegistryStore store(key.utf8());
    TMyReg reg(store);
    applyDesignValues(reg);
    reg.WriteString("", "v", "x");
    EXPECT_FALSE(test::keyExists(key.wide()));
}

// The registry itself refuses: a lasting key cannot be made below one that
// ends with the session. Reads give defaults; the write's failure carries
// the system's code and words, and where the settings were to go.
TEST(WindowsMyReg, ARefusedWriteKeepsTheSystemsCodeAndWords)
{
    test::TestKey key;
    HKEY volatileKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.wide().c_str(), 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &volatileKey, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(volatileKey);
    WindowsRegistryStore store(key.utf8());
    TMyReg reg(store);
    applyDesignValues(reg);

    reg.WriteString("Option", "Web", "x");
    EXPECT_EQ(reg.ReadString("Option", "Web", "def"), "def");
    EXPECT_FALSE(test::keyExists(key.below({"Software"})));
    const std::optional<RegWriteFailure> failure = reg.takeWriteFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->file, "HKEY_CURRENT_USER\\" + key.utf8());
    EXPECT_EQ(failure->error, ERROR_CHILD_MUST_BE_VOLATILE);
    EXPECT_EQ(failure->reason, store.errorText(ERROR_CHILD_MUST_BE_VOLATILE));
}

TEST(WindowsRegistryStore, ErrorTextIsTheSystemsMessageOnOneLine)
{
    WindowsRegistryStore store;
    EXPECT_EQ(store.location(), "HKEY_CURRENT_USER");
    wchar_t expected[512];
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, ERROR_ACCESS_DENIED, 0, expected, 512, nullptr);
    ASSERT_GT(n, 2u);
    const std::string text = store.errorText(ERROR_ACCESS_DENIED);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '\r');
    EXPECT_EQ(widen(text + "\r\n"), std::wstring(expected, n).substr(0, text.size()) + L"\r\n");
    EXPECT_NE(text, store.errorText(ERROR_FILE_NOT_FOUND));
    // A code the system has no words for is still named.
    EXPECT_EQ(store.errorText(0x2fffffff), "error 805306367");
}

// The accessor as the port describes it, beyond what TMyReg asks of it.
TEST(WindowsRegistryStore, AccessorOpensRelativeToTheOpenKeyAndWritesOnlyWithFullAccess)
{
    test::TestKey key;
    WindowsRegistryStore store(key.utf8());
    const std::unique_ptr<RegistryAccessor> acc = store.accessor();
    EXPECT_FALSE(acc->valueInfo("v")); // no key open
    EXPECT_FALSE(acc->writeValue("v", RegDword, test::byteString({1, 0, 0, 0})));

    // A missing key opened without making it is no refusal.
    EXPECT_FALSE(acc->openKey("\\A", false, KeyAccess::All));
    EXPECT_EQ(acc->lastError(), 0);
    ASSERT_TRUE(acc->openKey("\\A", true, KeyAccess::All));
    ASSERT_TRUE(acc->openKey("B\\C", true, KeyAccess::All)); // below A
    EXPECT_TRUE(test::keyExists(key.below({"A", "B", "C"})));
    ASSERT_TRUE(acc->writeValue("v", RegBinary, test::byteString({1, 2, 3})));
    ASSERT_TRUE(acc->openKey("\\a\\b\\c", false, KeyAccess::Read));
    EXPECT_EQ(acc->readValue("v"), test::byteString({1, 2, 3}));
    EXPECT_FALSE(acc->writeValue("w", RegBinary, "x")); // opened for reading
    EXPECT_FALSE(acc->deleteValue("v"));
    ASSERT_TRUE(acc->openKey("\\A\\B\\C", false, KeyAccess::All));
    EXPECT_TRUE(acc->deleteValue("v"));
    EXPECT_FALSE(test::rawValue(key.below({"A", "B", "C"}), L"v"));
    EXPECT_FALSE(acc->deleteValue("v")); // gone already
    EXPECT_FALSE(acc->readValue("v"));
    EXPECT_EQ(acc->lastError(), 0);
    // A failed open leaves no key open.
    EXPECT_FALSE(acc->openKey("\\A\\\\B", true, KeyAccess::All));
    EXPECT_FALSE(acc->writeValue("v", RegBinary, "x"));
    EXPECT_FALSE(test::keyExists(key.below({"A", "B", "C", "A"})));
}

// The registry holds a text's units as the core gave them: no zero is
// added to one that has none, and none is taken from one that has.
TEST(WindowsRegistryStore, TextsAreStoredWithTheUnitsTheyHaveAndNoMore)
{
    test::TestKey key;
    WindowsRegistryStore store(key.utf8());
    const std::unique_ptr<RegistryAccessor> acc = store.accessor();
    ASSERT_TRUE(acc->openKey("\\A", true, KeyAccess::All));
    const std::pair<std::string, std::wstring> rows[] = {
        {"abc", L"abc"},
        {std::string("abc", 4), std::wstring(L"abc", 4)},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"", L""}};
    for (const auto& [utf8, utf16] : rows) {
        SCOPED_TRACE(hex(utf8));
        ASSERT_TRUE(acc->writeValue("v", RegSz, utf8));
        const std::optional<test::RawValue> v = rawValue(key.below({"A"}), L"v");
        ASSERT_TRUE(v);
        EXPECT_EQ(hex(v->bytes), hex(test::bytesOf(utf16)));
        EXPECT_EQ(hex(acc->readValue("v").value_or("<none>")), hex(utf8));
        EXPECT_EQ(acc->valueInfo("v").value_or(RegValueInfo{}).size, utf8.size());
    }
}

// The tests' own keys go when the tests end.
TEST(WindowsRegistryStore, TestKeysAreRemovedWithEverythingBelowThem)
{
    std::wstring name;
    {
        test::TestKey key;
        name = key.wide();
        WindowsRegistryStore store(key.utf8());
        TMyReg reg(store);
        applyDesignValues(reg);
        reg.WriteString("Option", "Web", "x");
        ASSERT_TRUE(test::keyExists(key.below(keyOf("Option"))));
    }
    EXPECT_FALSE(test::keyExists(name));
}

} // namespace
} // namespace tevrin
