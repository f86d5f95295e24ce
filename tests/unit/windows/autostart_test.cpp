#include "platform/windows/autostart.h"
#include "registry_fixture.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace tevrin {
namespace {

using test::hex;

TEST(RunKeyAutostart, RunValueNamesThePathQuotedWhenItHoldsABlank)
{
    struct Row {
        const char* path;
        std::optional<std::wstring> value; // nothing: cannot be named
    };
    const Row rows[] = {
        {"C:\\Tevrin\\Tevrin.exe", L"C:\\Tevrin\\Tevrin.exe"},
        {"C:\\Program Files\\Tevrin\\Tevrin.exe", L"\"C:\\Program Files\\Tevrin\\Tevrin.exe\""},
        {"c:/x y/Tevrin.exe", L"\"c:/x y/Tevrin.exe\""},
        {"C:\\Users\\J\xc3\xbcrgen\\Tevrin.exe", L"C:\\Users\\J\u00fcrgen\\Tevrin.exe"},
        {"\\\\server\\share\\Tevrin.exe", L"\\\\server\\share\\Tevrin.exe"},
        {"\\\\server\\my share\\Tevrin.exe", L"\"\\\\server\\my share\\Tevrin.exe\""},
        {"C:\\a;b&c%d%\\Tevrin.exe", L"C:\\a;b&c%d%\\Tevrin.exe"},
        {"", std::nullopt},
        {"Tevrin.exe", std::nullopt},                    // relative
        {"C:Tevrin.exe", std::nullopt},                  // relative to the drive's folder
        {"\\Tevrin\\Tevrin.exe", std::nullopt},          // relative to the drive
        {"C:\\a\"b\\Tevrin.exe", std::nullopt},          // no quoting carries a quote
        {"C:\\a\tb\\Tevrin.exe", std::nullopt},          // a control character
        {"C:\\a\x7f\\Tevrin.exe", std::nullopt},         // and DEL
        {"C:\\a\xff\\Tevrin.exe", std::nullopt},         // not UTF-8
        {"C:\\a\xef\xbf\xbd\\Tevrin.exe", std::nullopt}, // what a lone surrogate became
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(RunKeyAutostart::runValue(row.path), row.value);
        EXPECT_EQ(RunKeyAutostart::canName(row.path), row.value.has_value());
        EXPECT_EQ(RunKeyAutostart(row.path).canNameProgram(), row.value.has_value());
    }
}

class RunKeyTest : public ::testing::Test {
protected:
    test::TestKey key;
    std::wstring run = key.below({"Run"});
};

TEST_F(RunKeyTest, WriteSetsTheValueRemoveDeletesIt)
{
    RunKeyAutostart entry("C:\\Program Files\\Tevrin\\Tevrin.exe", run);
    EXPECT_EQ(entry.programPath(), "C:\\Program Files\\Tevrin\\Tevrin.exe");
    EXPECT_FALSE(entry.present());
    EXPECT_TRUE(entry.remove()); // no key, no value: removed already
    test::putRaw(run, L"Other", REG_SZ, test::bytesOf(std::wstring(L"x", 2)));

    ASSERT_TRUE(entry.write()); // replaces what is there
    ASSERT_TRUE(entry.write());
    EXPECT_TRUE(entry.present());
    const std::optional<test::RawValue> v = test::rawValue(run, L"Tevrin");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(
        hex(v->bytes),
        hex(test::bytesOf(std::wstring(L"\"C:\\Program Files\\Tevrin\\Tevrin.exe\"") + L'\0')));

    EXPECT_TRUE(entry.remove());
    EXPECT_FALSE(entry.present());
    EXPECT_FALSE(test::rawValue(run, L"Tevrin"));
    EXPECT_TRUE(test::rawValue(run, L"Other")); // the others' values stay
    EXPECT_TRUE(entry.remove());
}

TEST_F(RunKeyTest, APathThatCannotBeNamedWritesNothing)
{
    RunKeyAutostart good("C:\\Tevrin\\Tevrin.exe", run);
    ASSERT_TRUE(good.write());
    RunKeyAutostart bad("C:\\a\"b\\Tevrin.exe", run);
    EXPECT_FALSE(bad.write());
    const std::optional<test::RawValue> v = test::rawValue(run, L"Tevrin");
    ASSERT_TRUE(v);
    EXPECT_EQ(hex(v->bytes), hex(test::bytesOf(std::wstring(L"C:\\Tevrin\\Tevrin.exe") + L'\0')));
    EXPECT_TRUE(bad.present()); // the value of that name is there
}

// What `reg query` prints for a value: the reader other programs and the
// user have, run as its own process.
std::string regQuery(const std::wstring& key, const std::wstring& name)
{
    const std::wstring command = L"reg query \"HKCU\\" + key + L"\" /v " + name + L" 2>&1";
    FILE* pipe = _wpopen(command.c_str(), L"rb");
    if (!pipe)
        return "<no reg>";
    std::string out;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    _pclose(pipe);
    return out;
}

// The program's own entry in the Run key, as Windows reads it at logon.
TEST(RunKeyAutostart, TheRunKeyTakesTheValueAndRegReadsItBack)
{
    const std::string path = runningProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_NE(GetFileAttributesW(test::widen(path).c_str()), INVALID_FILE_ATTRIBUTES) << path;
    EXPECT_TRUE(path.ends_with("\\unit_windows.exe")) << path;

    const std::string blanks = path.substr(0, path.rfind('\\')) + "\\with blanks\\Tevrin.exe";
    RunKeyAutostart entry(blanks);
    ASSERT_TRUE(entry.canNameProgram());
    ASSERT_TRUE(entry.write());
    const std::optional<test::RawValue> v = test::rawValue(RunKeyPath, L"Tevrin");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(hex(v->bytes), hex(test::bytesOf(L"\"" + test::widen(blanks) + L"\"" + L'\0')));
    const std::string shown = regQuery(RunKeyPath, L"Tevrin");
    EXPECT_NE(shown.find("REG_SZ"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"" + blanks + "\""), std::string::npos) << shown;

    ASSERT_TRUE(entry.remove());
    EXPECT_FALSE(test::rawValue(RunKeyPath, L"Tevrin"));
    EXPECT_EQ(regQuery(RunKeyPath, L"Tevrin").find("REG_SZ"), std::string::npos);
}

} // namespace
} // namespace tevrin
