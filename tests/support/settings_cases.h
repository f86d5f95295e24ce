#pragma once

// What holds for the ten settings on any store: the core's tests run these
// on the in-memory store, the Linux platform's on the hive file. Each store
// gives a probe that reads back what it holds.

#include "core/ports/registry_store.h"
#include "core/settings/defaults.h"
#include "core/settings/my_reg.h"
#include "core/settings/settings.h"
#include "support/fake_settings_view.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace tevrin::test {

// One value as a store holds it: its name, type and bytes.
struct StoredValue {
    std::string name;
    std::uint32_t type;
    std::string data;
    friend bool operator==(const StoredValue&, const StoredValue&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const StoredValue& s)
{
    return out << s.name << " (type " << s.type << ", " << s.data.size() << " bytes)";
}

inline StoredValue storedDword(const char* name, std::int32_t n)
{
    std::string d(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
        d[i] = static_cast<char>((static_cast<std::uint32_t>(n) >> (8 * i)) & 0xff);
    return {name, RegDword, d};
}

inline StoredValue storedSz(const char* name, const std::string& text)
{
    return {name, RegSz, text + std::string(1, '\0')};
}

// What a store holds, read from the store itself.
struct SettingsStoreProbe {
    // The values of a section under the program's key, in the order they were made.
    std::function<std::vector<StoredValue>(const std::string& section)> section;
    // True while nothing at all has been stored.
    std::function<bool()> nothingStored;
};

// Pieces of one program run: the store's TMyReg, the window as the settings
// see it and the settings over both.
struct SettingsRun {
    TMyReg& reg;
    FakeSettingsView& view;
    PersistedSettings& settings;
    const SettingsStoreProbe& probe;
};

inline void checkFirstRunLoadsTheDefaultsAndTheCloseStoresAllTen(const SettingsRun& run)
{
    using Edit = SettingsView::Edit;
    using Mark = SettingsView::Mark;
    FakeSettingsView& view = run.view;

    run.settings.LoadSettings();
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
    EXPECT_EQ(run.settings.loadedCount(), 10);
    EXPECT_TRUE(run.probe.nothingStored());

    view.top = -30;
    view.left = 1200;
    view.marks[Mark::StartMinimized] = true;
    view.marks[Mark::Tevrin] = true;
    EXPECT_FALSE(run.settings.SaveSettings());

    EXPECT_EQ(
        run.probe.section("Position"),
        (std::vector<StoredValue>{storedDword("MainTop", -30), storedDword("MainLeft", 1200)}));
    EXPECT_EQ(
        run.probe.section("Option"),
        (std::vector<StoredValue>{storedSz("Web", DefaultWebPage), storedSz("ByteCheck", "80"),
                                  storedSz("Interval", "300"), storedSz("Disconnect", "298"),
                                  storedDword("StartMinimized", 1), storedDword("LoadOnStartup", 0),
                                  storedDword("HangUp", 0), storedDword("Tevrin", 1)}));
}

inline void checkStoredValuesComeBackAtTheNextStart(const SettingsRun& run)
{
    using Edit = SettingsView::Edit;
    using Mark = SettingsView::Mark;
    TMyReg& reg = run.reg;
    FakeSettingsView& view = run.view;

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

    run.settings.LoadSettings();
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

    run.settings.SaveSettings();
    const std::vector<StoredValue> option = run.probe.section("Option");
    ASSERT_EQ(option.size(), 8u);
    EXPECT_EQ(option[6], storedDword("HangUp", 1)); // a switch is written as 1
    EXPECT_EQ(option[7], storedDword("Tevrin", 1));
}

inline void checkTextsAreSavedExactlyAsTyped(const SettingsRun& run)
{
    run.settings.LoadSettings();
    for (const std::string& text :
         {std::string(), std::string(" 12 "), std::string("abc"),
          std::string("http://x/?q=\"a\\b\""), std::string("p\xc3\xa4ge")}) {
        SCOPED_TRACE("'" + text + "'");
        for (auto& [edit, t] : run.view.texts)
            t = text;
        run.settings.SaveSettings();
        for (const char* name : {"Web", "ByteCheck", "Interval", "Disconnect"})
            EXPECT_EQ(run.reg.ReadString("Option", name, "<default>"), text) << name;
    }
}

inline void checkNothingLoadedMeansNothingSaved(const SettingsRun& run)
{
    EXPECT_FALSE(run.settings.SaveSettings());
    EXPECT_TRUE(run.probe.nothingStored());
}

// A stored text that its box's change handling rejects ends the load there;
// the close then leaves the values that never reached the window as stored.
// Each row runs on a fresh store that withFreshStore makes.
inline void checkFailedLoadLeavesTheUnloadedValuesStored(
    const std::function<void(const std::function<void(const SettingsRun&)>&)>& withFreshStore)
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
        withFreshStore([&](const SettingsRun& run) {
            TMyReg& reg = run.reg;
            FakeSettingsView& view = run.view;
            reg.WriteInteger("Position", "MainTop", 11);
            reg.WriteInteger("Position", "MainLeft", 12);
            for (const char* name : texts)
                reg.WriteString("Option", name, std::string(name) == row.failing ? "12x" : "17");
            const bool storedMarks[] = {true, false, true, false};
            for (int i = 0; i < 4; ++i)
                reg.WriteBool("Option", marks[i], storedMarks[i]);
            const std::vector<StoredValue> storedOption = run.probe.section("Option");

            try {
                run.settings.LoadSettings();
                FAIL() << "the load went through";
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "'12x' is not a valid integer value");
            }
            EXPECT_EQ(run.settings.loadedCount(), row.loaded);
            // The move, then the texts up to the failing one.
            EXPECT_EQ(view.calls.size(), static_cast<std::size_t>(row.loaded));
            for (const auto& [mark, on] : view.marks)
                EXPECT_FALSE(on) << markName(mark); // never reached

            // The user works on, then closes.
            view.top = 1;
            view.left = 2;
            for (auto& [edit, t] : view.texts)
                t = "99";
            for (auto& [mark, on] : view.marks)
                on = true;
            run.settings.SaveSettings();

            EXPECT_EQ(
                run.probe.section("Position"),
                (std::vector<StoredValue>{storedDword("MainTop", 1), storedDword("MainLeft", 2)}));
            const std::vector<StoredValue> option = run.probe.section("Option");
            ASSERT_EQ(option.size(), 8u);
            for (std::size_t i = 0; i < option.size(); ++i) {
                const bool loaded = static_cast<int>(i) + 2 < row.loaded;
                EXPECT_EQ(option[i],
                          loaded ? storedSz(option[i].name.c_str(), "99") : storedOption[i]);
            }
        });
    }
}

} // namespace tevrin::test

// The cases above as tests of a fixture that has a SettingsRun `run`.
#define TEVRIN_SETTINGS_STORE_CASES(Fixture)                                                       \
    TEST_F(Fixture, FirstRunLoadsTheDefaultsAndTheCloseStoresAllTen)                               \
    {                                                                                              \
        ::tevrin::test::checkFirstRunLoadsTheDefaultsAndTheCloseStoresAllTen(run);                 \
    }                                                                                              \
    TEST_F(Fixture, StoredValuesComeBackAtTheNextStart)                                            \
    {                                                                                              \
        ::tevrin::test::checkStoredValuesComeBackAtTheNextStart(run);                              \
    }                                                                                              \
    TEST_F(Fixture, TextsAreSavedExactlyAsTyped)                                                   \
    {                                                                                              \
        ::tevrin::test::checkTextsAreSavedExactlyAsTyped(run);                                     \
    }                                                                                              \
    TEST_F(Fixture, NothingLoadedMeansNothingSaved)                                                \
    {                                                                                              \
        ::tevrin::test::checkNothingLoadedMeansNothingSaved(run);                                  \
    }
