#include "core/settings/my_reg.h"
#include "core/settings/settings.h"
#include "support/fake_settings_view.h"
#include "support/memory_registry_store.h"

#include <charconv>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tevrin {
namespace {

using Edit = SettingsView::Edit;
using Mark = SettingsView::Mark;
using test::MemoryRegistryStore;
using Key = std::vector<std::string>;

// The change handling of a numeric box: a text that is not a whole number fails.
void checkWholeNumber(const std::string& text)
{
    std::int32_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
}

using test::markName;

// The core's views run the change handling of their own toolkit; here a
// strict whole-number check stands in for it.
class FakeView : public test::FakeSettingsView {
public:
    FakeView() : FakeSettingsView(checkWholeNumber) {}
};

const Key PositionKey = {"Software", "Garrund Software", "Tevrin", "Position"};
const Key OptionKey = {"Software", "Garrund Software", "Tevrin", "Option"};

struct Stored {
    std::string name;
    std::uint32_t type;
    std::string data;
    friend bool operator==(const Stored&, const Stored&) = default;
};

std::ostream& operator<<(std::ostream& out, const Stored& s)
{
    return out << s.name << " (type " << s.type << ", " << s.data.size() << " bytes)";
}

// The values of one key in the order they were made.
std::vector<Stored> stored(const MemoryRegistryStore& store, const Key& key)
{
    std::vector<Stored> out;
    for (const MemoryRegistryStore::Value& v : store.values(key))
        out.push_back({v.name, v.type, v.data});
    return out;
}

Stored dword(const char* name, std::int32_t n)
{
    std::string d(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
        d[i] = static_cast<char>((static_cast<std::uint32_t>(n) >> (8 * i)) & 0xff);
    return {name, RegDword, d};
}

Stored sz(const char* name, const std::string& text)
{
    return {name, RegSz, text + std::string(1, '\0')};
}

class CoreSettingsTest : public ::testing::Test {
protected:
    CoreSettingsTest() { applyDesignValues(reg); }

    MemoryRegistryStore store;
    TMyReg reg{store};
    FakeView view;
    PersistedSettings settings{reg, view};
};

TEST_F(CoreSettingsTest, FirstRunLoadsTheDefaultsAndTheCloseStoresAllTen)
{
    settings.LoadSettings();
    EXPECT_EQ(view.top, 50);
    EXPECT_EQ(view.left, 50);
    EXPECT_EQ(view.texts[Edit::Web], DefaultWebPage);
    EXPECT_EQ(view.texts[Edit::ByteCheck], "80");
    EXPECT_EQ(view.texts[Edit::Interval], "300");
    EXPECT_EQ(view.texts[Edit::HangUp], "298");
    for (const auto& [mark, on] : view.marks)
        EXPECT_FALSE(on) << markName(mark);
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"move", "text Web", "text ByteCheck", "text Interval",
                                        "text HangUp", "mark StartMinimized", "mark LoadOnStartup",
                                        "mark HangUp", "mark Tevrin"}));
    EXPECT_EQ(settings.loadedCount(), 10);
    EXPECT_TRUE(store.empty());

    view.top = -30;
    view.left = 1200;
    view.marks[Mark::StartMinimized] = true;
    view.marks[Mark::Tevrin] = true;
    EXPECT_FALSE(settings.SaveSettings());

    EXPECT_EQ(stored(store, PositionKey),
              (std::vector<Stored>{dword("MainTop", -30), dword("MainLeft", 1200)}));
    EXPECT_EQ(stored(store, OptionKey),
              (std::vector<Stored>{sz("Web", DefaultWebPage), sz("ByteCheck", "80"),
                                   sz("Interval", "300"), sz("Disconnect", "298"),
                                   dword("StartMinimized", 1), dword("LoadOnStartup", 0),
                                   dword("HangUp", 0), dword("Tevrin", 1)}));
}

TEST_F(CoreSettingsTest, StoredValuesComeBackAtTheNextStart)
{
    reg.WriteInteger("Position", "MainTop", -5000);
    reg.WriteInteger("Position", "MainLeft", 7);
    reg.WriteString("Option", "Web", "http://a/");
    reg.WriteString("Option", "ByteCheck", "150");
    reg.WriteString("Option", "Interval", "60");
    reg.WriteString("Option", "Disconnect", "5");
    reg.WriteInteger("Option", "StartMinimized", 0);
    reg.WriteInteger("Option", "LoadOnStartup", 1);
    reg.WriteInteger("Option", "HangUp", 7); // any non-zero
    reg.WriteInteger("Option", "Tevrin", -1);

    settings.LoadSettings();
    EXPECT_EQ(view.top, -5000); // applied as stored, even off screen
    EXPECT_EQ(view.left, 7);
    EXPECT_EQ(view.texts[Edit::Web], "http://a/");
    EXPECT_EQ(view.texts[Edit::ByteCheck], "150");
    EXPECT_EQ(view.texts[Edit::Interval], "60");
    EXPECT_EQ(view.texts[Edit::HangUp], "5");
    EXPECT_FALSE(view.marks[Mark::StartMinimized]);
    EXPECT_TRUE(view.marks[Mark::LoadOnStartup]);
    EXPECT_TRUE(view.marks[Mark::HangUp]);
    EXPECT_TRUE(view.marks[Mark::Tevrin]);

    settings.SaveSettings();
    const std::vector<Stored> option = stored(store, OptionKey);
    ASSERT_EQ(option.size(), 8u);
    EXPECT_EQ(option[6], dword("HangUp", 1)); // a switch is written as 1
    EXPECT_EQ(option[7], dword("Tevrin", 1));
}

TEST_F(CoreSettingsTest, TextsAreSavedExactlyAsTyped)
{
    settings.LoadSettings();
    for (const std::string& text :
         {std::string(), std::string(" 12 "), std::string("abc"),
          std::string("http://x/?q=\"a\\b\""), std::string("p\xc3\xa4ge")}) {
        SCOPED_TRACE("'" + text + "'");
        for (auto& [edit, t] : view.texts)
            t = text;
        settings.SaveSettings();
        for (const char* name : {"Web", "ByteCheck", "Interval", "Disconnect"})
            EXPECT_EQ(reg.ReadString("Option", name, "<default>"), text) << name;
    }
}

TEST_F(CoreSettingsTest, NothingLoadedMeansNothingSaved)
{
    EXPECT_FALSE(settings.SaveSettings());
    EXPECT_TRUE(store.empty());
}

// The save as a whole answers with the first write that was not done; the
// stored settings stay as they were, and the next save that can write tells
// nothing.
TEST_F(CoreSettingsTest, ASaveThatCannotWriteTellsWhereAndWhyOnce)
{
    settings.LoadSettings();
    EXPECT_FALSE(settings.SaveSettings());
    const std::vector<Stored> saved = stored(store, OptionKey);

    store.setReadOnly(true, 28);
    view.texts[Edit::Web] = "http://changed/";
    const std::optional<RegWriteFailure> failure = settings.SaveSettings();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->file, store.location());
    EXPECT_EQ(failure->error, 28);
    EXPECT_EQ(failure->reason, store.errorText(28));
    EXPECT_EQ(stored(store, OptionKey), saved);

    store.setReadOnly(false);
    EXPECT_FALSE(settings.SaveSettings());
    EXPECT_EQ(stored(store, OptionKey)[0], sz("Web", "http://changed/"));
}

// A stored text that its box's change handling rejects ends the load there;
// the close then leaves the values that never reached the window as stored.
TEST(CoreSettings, FailedLoadLeavesTheUnloadedValuesStored)
{
    struct Row {
        const char* failing; // value name that holds the bad text
        int loaded;          // values loaded before it
    };
    const Row rows[] = {{"ByteCheck", 3}, {"Interval", 4}, {"Disconnect", 5}};
    const char* texts[] = {"Web", "ByteCheck", "Interval", "Disconnect"};
    const char* marks[] = {"StartMinimized", "LoadOnStartup", "HangUp", "Tevrin"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failing);
        MemoryRegistryStore store;
        TMyReg reg(store);
        applyDesignValues(reg);
        reg.WriteInteger("Position", "MainTop", 11);
        reg.WriteInteger("Position", "MainLeft", 12);
        for (const char* name : texts)
            reg.WriteString("Option", name, std::string_view(name) == row.failing ? "12x" : "17");
        const bool storedMarks[] = {true, false, true, false};
        for (int i = 0; i < 4; ++i)
            reg.WriteBool("Option", marks[i], storedMarks[i]);
        const std::vector<Stored> storedOption = stored(store, OptionKey);

        FakeView view;
        PersistedSettings settings(reg, view);
        try {
            settings.LoadSettings();
            FAIL() << "the load went through";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "'12x' is not a valid integer value");
        }
        EXPECT_EQ(settings.loadedCount(), row.loaded);
        // The move, then the texts up to the failing one.
        EXPECT_EQ(view.calls.size(), static_cast<size_t>(row.loaded));
        for (const auto& [mark, on] : view.marks)
            EXPECT_FALSE(on) << markName(mark); // never reached

        // The user works on, then closes.
        view.top = 1;
        view.left = 2;
        for (auto& [edit, t] : view.texts)
            t = "99";
        for (auto& [mark, on] : view.marks)
            on = true;
        settings.SaveSettings();

        EXPECT_EQ(stored(store, PositionKey),
                  (std::vector<Stored>{dword("MainTop", 1), dword("MainLeft", 2)}));
        const std::vector<Stored> option = stored(store, OptionKey);
        ASSERT_EQ(option.size(), 8u);
        for (size_t i = 0; i < option.size(); ++i) {
            const bool loaded = static_cast<int>(i) + 2 < row.loaded;
            EXPECT_EQ(option[i], loaded ? sz(option[i].name.c_str(), "99") : storedOption[i]);
        }
    }
}

} // namespace
} // namespace tevrin
