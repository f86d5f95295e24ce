#include "core/settings/defaults.h"
#include "core/settings/my_reg.h"
#include "core/settings/settings.h"
#include "platform/windows/registry_store.h"
#include "registry_fixture.h"
#include "support/fake_settings_view.h"

#include <charconv>
#include <gtest/gtest.h>
#include <stdexcept>

namespace tevrin {
namespace {

using Edit = SettingsView::Edit;
using Mark = SettingsView::Mark;
using test::hex;

void checkWholeNumber(const std::string& text)
{
    std::int32_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
}

std::string dword(std::int32_t n)
{
    std::string d(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
        d[i] = static_cast<char>((static_cast<std::uint32_t>(n) >> (8 * i)) & 0xff);
    return d;
}

// A text as the registry holds it: UTF-16 with its zero.
std::string sz(const std::wstring& text)
{
    return test::bytesOf(text + L'\0');
}

// The settings over the registry: what one run saves at its close, the next
// run loads, and the registry holds it as another program would read it.
TEST(WindowsSettings, TheTenValuesGoIntoTheRegistryAndComeBackAtTheNextStart)
{
    test::TestKey key;
    WindowsRegistryStore store(key.utf8());
    const std::wstring option = key.below({"Software", "Garrund Software", "Tevrin", "Option"});
    const std::wstring position = key.below({"Software", "Garrund Software", "Tevrin", "Position"});
    {
        TMyReg reg(store);
        applyDesignValues(reg);
        test::FakeSettingsView view(checkWholeNumber);
        PersistedSettings settings(reg, view);
        settings.LoadSettings(); // the first run: the defaults
        EXPECT_EQ(view.texts[Edit::Web], DefaultWebPage);
        EXPECT_FALSE(test::keyExists(key.wide()));

        view.top = -30;
        view.left = 1200;
        view.texts[Edit::Web] = "http://p\xc3\xa4ge.example/";
        view.texts[Edit::ByteCheck] = "150";
        view.marks[Mark::StartMinimized] = true;
        view.marks[Mark::HangUp] = true;
        EXPECT_FALSE(settings.SaveSettings());
    }

    struct Row {
        const std::wstring* key;
        const wchar_t* name;
        DWORD type;
        std::string bytes;
    };
    const Row rows[] = {
        {&position, L"MainTop", REG_DWORD, dword(-30)},
        {&position, L"MainLeft", REG_DWORD, dword(1200)},
        {&option, L"Web", REG_SZ, sz(L"http://p\u00e4ge.example/")},
        {&option, L"ByteCheck", REG_SZ, sz(L"150")},
        {&option, L"Interval", REG_SZ, sz(L"300")},
        {&option, L"Disconnect", REG_SZ, sz(L"298")},
        {&option, L"StartMinimized", REG_DWORD, dword(1)},
        {&option, L"LoadOnStartup", REG_DWORD, dword(0)},
        {&option, L"HangUp", REG_DWORD, dword(1)},
        {&option, L"Tevrin", REG_DWORD, dword(0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(test::toUtf8ForTrace(row.name));
        const std::optional<test::RawValue> v = test::rawValue(*row.key, row.name);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->type, row.type);
        EXPECT_EQ(hex(v->bytes), hex(row.bytes));
    }
    EXPECT_EQ(test::valueNames(option).size(), 8u);
    EXPECT_EQ(test::valueNames(position).size(), 2u);

    // The next start; another program changed one value meanwhile.
    test::putRaw(option, L"Interval", REG_SZ, sz(L"60"));
    TMyReg reg(store);
    applyDesignValues(reg);
    test::FakeSettingsView view(checkWholeNumber);
    PersistedSettings settings(reg, view);
    settings.LoadSettings();
    EXPECT_EQ(settings.loadedCount(), 10);
    EXPECT_EQ(view.top, -30);
    EXPECT_EQ(view.left, 1200);
    EXPECT_EQ(view.texts[Edit::Web], "http://p\xc3\xa4ge.example/");
    EXPECT_EQ(view.texts[Edit::ByteCheck], "150");
    EXPECT_EQ(view.texts[Edit::Interval], "60");
    EXPECT_EQ(view.texts[Edit::HangUp], "298");
    EXPECT_TRUE(view.marks[Mark::StartMinimized]);
    EXPECT_FALSE(view.marks[Mark::LoadOnStartup]);
    EXPECT_TRUE(view.marks[Mark::HangUp]);
    EXPECT_FALSE(view.marks[Mark::Tevrin]);
}

} // namespace
} // namespace tevrin
