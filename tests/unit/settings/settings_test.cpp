#include "base/qt_utf8.h"
#include "core/base/errors.h"
#include "core/base/intconv.h"
#include "core/settings/my_reg.h"
#include "core/settings/settings.h"
#include "hive_reg.h"
#include "hive_test_util.h"
#include "support/fake_settings_view.h"
#include "support/settings_cases.h"

#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <unistd.h>

namespace tevrin {
namespace {

using Edit = SettingsView::Edit;
using Mark = SettingsView::Mark;
using test::TempConfig;

using test::markName;

// The boxes' change handling converts as the main window's does.
class FakeView : public test::FakeSettingsView {
public:
    FakeView() : FakeSettingsView([](const std::string& text) { strToInt(text); }) {}
};

const QStringList TevrinKey = {QStringLiteral("Software"), QStringLiteral("Garrund Software"),
                               QStringLiteral("Tevrin")};

struct Stored {
    std::uint32_t type;
    QByteArray data;
    friend bool operator==(const Stored&, const Stored&) = default;
};

// The values of one section, in file order, read from the hive file itself.
std::vector<std::pair<QString, Stored>> section(const TempConfig& cfg, const QString& name)
{
    const HiveParse p = parseHive(cfg.hiveBytes());
    EXPECT_TRUE(p.clean());
    std::vector<std::pair<QString, Stored>> out;
    const HiveKey* key = test::findKey(p.root, TevrinKey + QStringList{name});
    if (key) {
        for (const HiveValue& v : key->values())
            out.emplace_back(v.name, Stored{v.type, v.data});
    }
    return out;
}

Stored dword(std::int32_t n)
{
    QByteArray d(4, '\0');
    for (int i = 0; i < 4; ++i)
        d[i] = static_cast<char>((static_cast<std::uint32_t>(n) >> (8 * i)) & 0xff);
    return {RegDword, d};
}

Stored sz(const char* text)
{
    return {RegSz, QByteArray(text) + QByteArray(1, '\0')};
}

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() { applyDesignValues(reg); }

    TempConfig cfg;
    test::HiveReg hive{cfg.hivePath()};
    TMyReg& reg = hive.reg;
    FakeView view;
    PersistedSettings settings{reg, view};
    // What the hive file holds, read from the file itself.
    const test::SettingsStoreProbe probe{
        [this](const std::string& name) {
            std::vector<test::StoredValue> out;
            for (const auto& [value, stored] : section(cfg, toQString(name)))
                out.push_back({toUtf8String(value), stored.type, stored.data.toStdString()});
            return out;
        },
        [this] { return !QFile::exists(cfg.hivePath()); }};
    const test::SettingsRun run{reg, view, settings, probe};
};

TEST_F(SettingsTest, FirstRunLoadsTheDefaultsAndTheCloseStoresAllTen)
{
    test::checkFirstRunLoadsTheDefaultsAndTheCloseStoresAllTen(run);
}

TEST_F(SettingsTest, StoredValuesComeBackAtTheNextStart)
{
    test::checkStoredValuesComeBackAtTheNextStart(run);
}

TEST_F(SettingsTest, TextsAreSavedExactlyAsTyped)
{
    test::checkTextsAreSavedExactlyAsTyped(run);
}

TEST_F(SettingsTest, NothingLoadedMeansNothingSaved)
{
    test::checkNothingLoadedMeansNothingSaved(run);
}

// The writes stay silent; the save as a whole answers with the first one that
// was not done, and the stored settings stay as they were.
TEST(SavingSettings, ASaveThatCannotWriteTellsWhereAndWhy)
{
    struct Row {
        const char* what;
        bool needsRoot;
        int error;
        // Makes the writes fail, and mends that.
        void (*arrange)(TMyReg& reg, const TempConfig& cfg, bool failing);
    };
    const Row rows[] = {
        {"hive file read-only", false, EACCES,
         [](TMyReg&, const TempConfig& cfg, bool failing) {
             ::chmod(QFile::encodeName(cfg.hivePath()).constData(), failing ? 0400 : 0600);
         }},
        {"file system full", true, ENOSPC,
         [](TMyReg&, const TempConfig& cfg, bool failing) {
             const QString filler = cfg.hiveFolder() + QStringLiteral("/.filler");
             if (failing)
                 ASSERT_TRUE(test::SmallFileSystem::fillFolder(cfg.hiveFolder()));
             else
                 QFile::remove(filler);
         }},
        {"key path invalid", false, 0,
         [](TMyReg& reg, const TempConfig&, bool failing) {
             if (failing)
                 reg.setRegKey("\\Software\\\\Tevrin\\");
             else
                 applyDesignValues(reg);
         }},
    };
    for (const Row& row : rows) {
        if (row.needsRoot && ::geteuid() != 0) {
            std::cout << "skipped without root: " << row.what << '\n';
            continue;
        }
        SCOPED_TRACE(row.what);
        TempConfig cfg;
        std::unique_ptr<test::SmallFileSystem> fs;
        if (row.error == ENOSPC) {
            fs = std::make_unique<test::SmallFileSystem>(cfg.hiveFolder());
            ASSERT_TRUE(fs->mounted());
        }
        test::HiveReg hive(cfg.hivePath());
        TMyReg& reg = hive.reg;
        applyDesignValues(reg);
        FakeView view;
        PersistedSettings settings(reg, view);
        settings.LoadSettings();
        EXPECT_FALSE(settings.SaveSettings());
        const QByteArray saved = cfg.hiveBytes();
        ASSERT_FALSE(saved.isEmpty());

        row.arrange(reg, cfg, true);
        view.top = 1;
        view.texts[Edit::Web] = "http://changed/";
        const std::optional<RegWriteFailure> failure = settings.SaveSettings();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->file, cfg.hivePath().toStdString());
        EXPECT_EQ(failure->error, row.error) << strerror(failure->error);
        EXPECT_FALSE(failure->reason.empty());
        if (row.error != 0) {
            EXPECT_EQ(failure->reason, qt_error_string(row.error).toStdString());
        }
        EXPECT_EQ(cfg.hiveBytes(), saved);

        // Told once: the next save, which can write, tells nothing.
        row.arrange(reg, cfg, false);
        EXPECT_FALSE(settings.SaveSettings());
        EXPECT_NE(cfg.hiveBytes(), saved);
    }
}

// A stored text that its box's change handling rejects ends the load there;
// the close then leaves the values that never reached the window as stored.
TEST_F(SettingsTest, FailedLoadLeavesTheUnloadedValuesStored)
{
    struct Row {
        const char* failing; // value name that holds the bad text
        int loaded;          // values loaded before it
    };
    const Row rows[] = {{"ByteCheck", 3}, {"Interval", 4}, {"Disconnect", 5}};
    const char* texts[] = {"Web", "ByteCheck", "Interval", "Disconnect"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failing);
        TempConfig cfg;
        test::HiveReg hive(cfg.hivePath());
        TMyReg& reg = hive.reg;
        applyDesignValues(reg);
        reg.WriteInteger("Position", "MainTop", 11);
        reg.WriteInteger("Position", "MainLeft", 12);
        for (const char* name : texts) {
            const bool bad = std::string_view(name) == row.failing;
            reg.WriteString("Option", name, bad ? "12x" : "17");
        }
        const bool storedMarks[] = {true, false, true, false};
        const char* marks[] = {"StartMinimized", "LoadOnStartup", "HangUp", "Tevrin"};
        for (int i = 0; i < 4; ++i)
            reg.WriteBool("Option", marks[i], storedMarks[i]);
        const auto storedOption = section(cfg, QStringLiteral("Option"));

        FakeView view;
        PersistedSettings settings(reg, view);
        try {
            settings.LoadSettings();
            FAIL() << "the load went through";
        } catch (const ConvertError& e) {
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

        using V = std::vector<std::pair<QString, Stored>>;
        EXPECT_EQ(section(cfg, QStringLiteral("Position")),
                  (V{{"MainTop", dword(1)}, {"MainLeft", dword(2)}}));
        const auto option = section(cfg, QStringLiteral("Option"));
        ASSERT_EQ(option.size(), 8u);
        for (size_t i = 0; i < option.size(); ++i) {
            const bool loaded = static_cast<int>(i) + 2 < row.loaded;
            EXPECT_EQ(option[i].second, loaded ? sz("99") : storedOption[i].second)
                << option[i].first.toStdString();
        }
    }
}

} // namespace
} // namespace tevrin
