#include "core/settings/my_reg.h"
#include "core/settings/settings.h"
#include "support/fake_settings_view.h"
#include "support/memory_registry_store.h"
#include "support/settings_cases.h"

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

using test::storedDword;
using test::storedSz;
using test::StoredValue;

// The values of one key in the order they were made.
std::vector<StoredValue> stored(const MemoryRegistryStore& store, const Key& key)
{
    std::vector<StoredValue> out;
    for (const MemoryRegistryStore::Value& v : store.values(key))
        out.push_back({v.name, v.type, v.data});
    return out;
}

// One program run on a fresh in-memory store.
struct MemoryStoreRun {
    MemoryStoreRun() { applyDesignValues(reg); }

    MemoryRegistryStore store;
    TMyReg reg{store};
    FakeView view;
    PersistedSettings settings{reg, view};
    const test::SettingsStoreProbe probe{[this](const std::string& section) {
                                             Key key = PositionKey;
                                             key.back() = section;
                                             return stored(store, key);
                                         },
                                         [this] { return store.empty(); }};
    const test::SettingsRun run{reg, view, settings, probe};
};

class CoreSettingsTest : public ::testing::Test, protected MemoryStoreRun {};

TEVRIN_SETTINGS_STORE_CASES(CoreSettingsTest)

// The save as a whole answers with the first write that was not done; the
// stored settings stay as they were, and the next save that can write tells
// nothing.
TEST_F(CoreSettingsTest, ASaveThatCannotWriteTellsWhereAndWhyOnce)
{
    settings.LoadSettings();
    EXPECT_FALSE(settings.SaveSettings());
    const std::vector<StoredValue> saved = stored(store, OptionKey);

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
    EXPECT_EQ(stored(store, OptionKey)[0], storedSz("Web", "http://changed/"));
}

// A stored text that its box's change handling rejects ends the load there;
// the close then leaves the values that never reached the window as stored.
TEST(CoreSettings, FailedLoadLeavesTheUnloadedValuesStored)
{
    test::checkFailedLoadLeavesTheUnloadedValuesStored([](const auto& body) {
        MemoryStoreRun fresh;
        body(fresh.run);
    });
}

} // namespace
} // namespace tevrin
