/*
 * Runs the saving and loading of settings against a real hive file in a temporary folder. The
 * shared store cases come in through a macro and work on a fixture that joins the registry object,
 * a fake view, the settings and a probe. The probe parses the file itself, so what was stored is
 * not judged by the code that stored it. Separate tests make a save fail in several ways and check
 * what a failed load leaves behind.
 */
#include "core/base/errors.h"
#include "core/base/intconv.h"
#include "core/settings/my_reg.h"
#include "core/settings/settings.h"
#include "hive_reg.h"
#include "hive_test_util.h"
#include "qt/qt_utf8.h"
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
    // The converted number is dropped, so the call matters only for what strToInt does with text
    // it cannot convert.
    FakeView() : FakeSettingsView([](const std::string& text) { strToInt(text); }) {}
};

const QStringList TevrinKey = {QStringLiteral("Software"), QStringLiteral("Garrund Software"),
                               QStringLiteral("Tevrin")};

// The values of one section, in file order, read from the hive file itself.
std::vector<test::StoredValue> section(const TempConfig& cfg, const std::string& name)
{
    const HiveParse p = parseHive(cfg.hiveBytes());
    EXPECT_TRUE(p.clean());
    std::vector<test::StoredValue> out;
    // A missing key gives an empty list, the same answer as a key without values; the probe's
    // second function is what tells that the file itself is absent.
    const HiveKey* key = test::findKey(p.root, TevrinKey + QStringList{toQString(name)});
    if (key) {
        for (const HiveValue& v : key->values())
            out.push_back({toUtf8String(v.name), v.type, v.data.toStdString()});
    }
    return out;
}

// One program run on a fresh hive file.
struct HiveRun {
    HiveRun() { applyDesignValues(reg); }

    // The order of these members matters, as they are constructed from top to bottom: the hive
    // takes its path from cfg, reg refers into hive, and settings is built on reg and view. The
    // constructor's body applies the design values after that. A copy would keep a reg that refers
    // into the original's hive.
    TempConfig cfg;
    test::HiveReg hive{cfg.hivePath()};

    TMyReg& reg = hive.reg;
    FakeView view;
    PersistedSettings settings{reg, view};
    // What the hive file holds, read from the file itself.
    const test::SettingsStoreProbe probe{
        [this](const std::string& name) { return section(cfg, name); },
        [this] { return !QFile::exists(cfg.hivePath()); }};
    const test::SettingsRun run{reg, view, settings, probe};
};

class SettingsTest : public ::testing::Test, protected HiveRun {};

TEVRIN_SETTINGS_STORE_CASES(SettingsTest)

// The writes stay silent; the save as a whole answers with the first one that
// was not done, and the stored settings stay as they were.
TEST(SavingSettings, ASaveThatCannotWriteTellsWhereAndWhy)
{
    struct Row {
        const char* what;
        bool needsRoot;
        // Zero marks a failure that carries no system error code; its reason must then only be
        // non-empty, not equal to the system's text.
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
             // Unescaped, this path has two backslashes in a row before Tevrin, which leaves an
             // empty key name in the middle.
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
        // Locals are destroyed in reverse order, so the hive goes before the small file system
        // under it, and that before cfg and its folder.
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
        // The first save must succeed, as its bytes are what the failed save is compared with.
        EXPECT_FALSE(settings.SaveSettings());
        const QByteArray saved = cfg.hiveBytes();
        ASSERT_FALSE(saved.isEmpty());

        row.arrange(reg, cfg, true);
        // Both edits give the save something new to write; without them the last check, that the
        // file differs after the mended save, could not tell a write from none.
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

TEST(Settings, FailedLoadLeavesTheUnloadedValuesStored)
{
    test::checkFailedLoadLeavesTheUnloadedValuesStored([](const auto& body) {
        // The run lives only as long as this call, so a body that is called again starts on a new
        // hive file.
        HiveRun fresh;
        body(fresh.run);
    });
}

} // namespace
} // namespace tevrin
