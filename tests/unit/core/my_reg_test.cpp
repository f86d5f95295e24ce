/*
 * Tests TMyReg, which keeps typed values in section keys of a RegistryStore, held in memory here
 * except where a store has to throw. Reads fall back to the caller's default, and writes throw
 * nothing: the first failed write is kept until takeWriteFailure hands it out and clears it. The
 * tests look into the store directly, to see what a write left there or to plant a value for a
 * read. Those about key paths and failures build their own store and TMyReg, the others share the
 * fixture.
 */
#include "core/settings/my_reg.h"
#include "support/memory_registry_store.h"
#include "support/my_reg_cases.h"

#include <cctype>
#include <climits>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace tevrin {
namespace {

using test::MemoryRegistryStore;
using Key = std::vector<std::string>;

const Key TevrinKey = {"Software", "Garrund Software", "Tevrin"};

// A section is one level below the key that applyDesignValues sets. If the two disagree, the
// lookups made through this function miss what TMyReg wrote.
Key keyOf(const std::string& section)
{
    Key key = TevrinKey;
    key.push_back(section);
    return key;
}

std::string bytes(std::initializer_list<int> list)
{
    return test::byteString(list);
}

// reg is built on store, so store is declared first and destroyed last. The design values are
// applied in the constructor's body, when both members exist.
class CoreMyRegTest : public ::testing::Test {
protected:
    CoreMyRegTest() { applyDesignValues(reg); }

    MemoryRegistryStore store;
    TMyReg reg{store};
};

TEST_F(CoreMyRegTest, EmptyStoreReadsDefaultsAndFirstWriteMakesTheWholePath)
{
    EXPECT_EQ(reg.ReadString("Option", "Web", "d"), "d");
    EXPECT_EQ(reg.ReadInteger("Position", "MainTop", 50), 50);
    // Both defaults are tried, so a read that gave a fixed answer would fail one of the two lines.
    EXPECT_TRUE(reg.ReadBool("Option", "Tevrin", true));
    EXPECT_FALSE(reg.ReadBool("Option", "Tevrin", false));
    EXPECT_TRUE(store.empty()); // reading made nothing

    reg.WriteInteger("Position", "MainTop", 7);
    // Looks up the first one, two and three names of the path, so each parent has to exist as a
    // key of its own. The section's key is covered by the find below.
    for (std::size_t depth = 1; depth <= TevrinKey.size(); ++depth)
        EXPECT_TRUE(store.hasKey(Key(TevrinKey.begin(), TevrinKey.begin() + depth))) << depth;
    const MemoryRegistryStore::Value* v = store.find(keyOf("Position"), "MainTop");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, RegDword);
    // A DWORD is four bytes with the lowest first, so 7 is 7, 0, 0, 0.
    EXPECT_EQ(v->data, bytes({7, 0, 0, 0}));
    EXPECT_EQ(reg.ReadInteger("Position", "MainTop", 50), 7);
}

TEST_F(CoreMyRegTest, WritesStoreTheseTypesAndBytes)
{
    for (const test::WriteCase& row : test::writeCases()) {
        SCOPED_TRACE(row.what);
        // A value of another type is overwritten with the new type.
        store.put(keyOf("S"), "v", RegBinary, bytes({9, 9, 9, 9, 9}));
        row.write(reg);
        const MemoryRegistryStore::Value* v = store.find(keyOf("S"), "v");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, row.type);
        // The data are compared whole, so anything left of the five planted bytes would show, in
        // the length or in the content.
        EXPECT_EQ(v->data, row.data);
    }
}

TEST_F(CoreMyRegTest, ReadsGiveTheValueOrTheDefault)
{
    for (const test::StoredCase& row : test::storedCases()) {
        SCOPED_TRACE(row.what);
        store.put(keyOf("Option"), "Value", row.type, row.data);
        test::expectReadsOfStoredCase(reg, row);
    }
}

TEST_F(CoreMyRegTest, MissingValueOfAnExistingKeyReadsTheDefault)
{
    test::expectMissingValueReadsTheDefault(reg);
}

// Names match without regard to case: the second write finds "Web" under "WEB" and replaces its
// data, but neither adds a value nor renames the first.
TEST_F(CoreMyRegTest, ValueKeepsTheNameItWasMadeWith)
{
    reg.WriteString("Option", "Web", "1");
    reg.WriteString("OPTION", "WEB", "2");
    const std::vector<MemoryRegistryStore::Value> values = store.values(keyOf("Option"));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "Web");
    // The length of 2 takes in the closing zero, as a string is stored with its terminator.
    EXPECT_EQ(values[0].data, std::string("2", 2));
}

// Each operation opens its own accessor and lets it go before it returns:
// nothing is held between calls.
TEST_F(CoreMyRegTest, EachOperationUsesOneAccessorAndReleasesIt)
{
    // The lambdas capture nothing, so they convert to plain function pointers and get the
    // fixture's reg as an argument. The read of a missing value is listed on its own because it
    // too must let its accessor go.
    const std::vector<std::pair<const char*, void (*)(TMyReg&)>> ops = {
        {"WriteString", [](TMyReg& r) { r.WriteString("Option", "Web", "x"); }},
        {"WriteInteger", [](TMyReg& r) { r.WriteInteger("Position", "MainTop", 1); }},
        {"WriteBool", [](TMyReg& r) { r.WriteBool("Option", "Tevrin", true); }},
        {"ReadString", [](TMyReg& r) { r.ReadString("Option", "Web", "d"); }},
        {"ReadString missing", [](TMyReg& r) { r.ReadString("Option", "None", "d"); }},
        {"ReadInteger", [](TMyReg& r) { r.ReadInteger("Position", "MainTop", 0); }},
        {"ReadBool", [](TMyReg& r) { r.ReadBool("Option", "Tevrin", false); }},
    };
    for (const auto& [what, op] : ops) {
        SCOPED_TRACE(what);
        const int before = store.accessorsMade();
        op(reg);
        EXPECT_EQ(store.accessorsMade(), before + 1);
        EXPECT_EQ(store.liveAccessors(), 0);
    }
}

TEST(CoreMyReg, KeyPathRules)
{
    for (const test::KeyPathCase& row : test::keyPathCases()) {
        SCOPED_TRACE(row.what);
        MemoryRegistryStore store;
        TMyReg reg(store);
        // A row without a key tests the one TMyReg starts with, so setRegKey must not be called
        // for it.
        if (row.regKey)
            reg.setRegKey(*row.regKey);
        reg.WriteString("Section", "v", "x");
        // The value is looked up under the key the row names before it is read back through reg.
        // The read alone would also succeed if write and read shared the same wrong path.
        EXPECT_NE(store.find(row.key, "v"), nullptr);
        EXPECT_EQ(reg.ReadString("Section", "v", {}), "x");
    }
}

TEST(CoreMyReg, BuiltInKeyEndsInABackslashButAGivenKeyIsUsedAsItIs)
{
    MemoryRegistryStore store;
    TMyReg reg(store);
    EXPECT_EQ(reg.RegKey(), "\\Software\\Company Name\\Software Name\\");
    // RegKey gives back the text as it was assigned: no backslash is added to "\\A" and none is
    // taken from "\\B\\".
    reg.setRegKey("\\A");
    EXPECT_EQ(reg.RegKey(), "\\A");
    reg.setRegKey("\\B\\");
    EXPECT_EQ(reg.RegKey(), "\\B\\");
}

TEST(CoreMyReg, InformationalTextsIgnoreAssignments)
{
    MemoryRegistryStore store;
    TMyReg reg(store);
    EXPECT_EQ(reg.about(), "Garrund Software Inc.");
    EXPECT_EQ(reg.version(), "1.1");
    applyDesignValues(reg);
    // Both setters can be called, but the getters go on giving the fixed texts.
    reg.setAbout("Someone Else");
    reg.setVersion("9.9");
    EXPECT_EQ(reg.about(), "Garrund Software Inc.");
    EXPECT_EQ(reg.version(), "1.1");
}

TEST(CoreMyReg, InvalidPathsReadDefaultsAndWriteNothing)
{
    for (const char* regKey : test::invalidRegKeys()) {
        SCOPED_TRACE(regKey);
        MemoryRegistryStore store;
        TMyReg reg(store);
        // Taking a bad path is no error in itself; it shows in the writes and reads that follow.
        reg.setRegKey(regKey);
        reg.WriteString("Option", "v", "x");
        reg.WriteInteger("Option", "n", 1);
        EXPECT_TRUE(store.empty());
        EXPECT_EQ(reg.ReadString("Option", "v", "d"), "d");
        // No system call failed: the failure says what was not done.
        const std::optional<RegWriteFailure> failure = reg.takeWriteFailure();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->file, store.location());
        EXPECT_EQ(failure->error, 0);
        EXPECT_EQ(failure->reason, "the key could not be written");
    }
    // An empty section leaves a trailing backslash: an empty key name too.
    MemoryRegistryStore store;
    TMyReg reg(store);
    applyDesignValues(reg);
    reg.WriteString("", "v", "x");
    EXPECT_TRUE(store.empty());
}

// A store that cannot be written refuses the full-access open that every
// operation makes: reads give their defaults, writes change nothing, and the
// first write's failure is kept with the system's code and words.
TEST(CoreMyReg, ReadOnlyStoreGivesDefaultsWritesNothingAndKeepsTheFirstFailure)
{
    MemoryRegistryStore store;
    TMyReg reg(store);
    applyDesignValues(reg);
    reg.WriteString("Option", "Web", "stored");
    reg.WriteInteger("Position", "MainTop", 10);
    // Makes sure that no failure is pending, so the one found later comes from the read-only
    // store. The two writes also plant the values that must stay unseen and unchanged below.
    EXPECT_FALSE(reg.takeWriteFailure());

    // The second argument is the system's error number for the refused opens; it comes back in the
    // failure's error field.
    store.setReadOnly(true, 13);
    EXPECT_EQ(reg.ReadString("Option", "Web", "def"), "def");
    EXPECT_EQ(reg.ReadInteger("Position", "MainTop", 50), 50);
    reg.WriteString("Option", "Web", "new");
    store.setReadOnly(true, 30); // a later failure does not replace the first
    reg.WriteInteger("Position", "MainTop", 11);
    reg.WriteBool("Other", "New", true);
    // Six letters and the closing zero make seven bytes.
    EXPECT_EQ(store.find(keyOf("Option"), "Web")->data, std::string("stored", 7));
    // "Other" did not exist before, so this shows that a refused write leaves no empty key behind.
    EXPECT_FALSE(store.hasKey(keyOf("Other")));
    const std::optional<RegWriteFailure> failure = reg.takeWriteFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->file, store.location());
    EXPECT_EQ(failure->error, 13);
    EXPECT_EQ(failure->reason, store.errorText(13));
    EXPECT_FALSE(reg.takeWriteFailure()) << "told once";

    store.setReadOnly(false);
    // The same reg reads the old value as soon as the store allows it: a failure leaves no lasting
    // state that blocks later calls.
    EXPECT_EQ(reg.ReadString("Option", "Web", "def"), "stored");
}

// A store that throws (out of memory, say) is not the caller's failure
// either: TMyReg drops it as every other one.
class ThrowingStore : public RegistryStore {
public:
    // Fails where an operation asks for its accessor, before any key is opened.
    std::unique_ptr<RegistryAccessor> accessor() override
    {
        throw std::runtime_error("no accessor");
    }
    // This one still answers, because the kept failure names the store's location.
    std::string location() const override { return "nowhere"; }
    std::string errorText(int) const override { return "?"; }
};

TEST(CoreMyReg, AStoreThatThrowsGivesDefaultsAndAFailedWrite)
{
    ThrowingStore store;
    TMyReg reg(store);
    EXPECT_EQ(reg.ReadString("Option", "Web", "def"), "def");
    EXPECT_EQ(reg.ReadInteger("Option", "n", 7), 7);
    EXPECT_TRUE(reg.ReadBool("Option", "b", true));
    EXPECT_NO_THROW(reg.WriteString("Option", "Web", "x"));
    const std::optional<RegWriteFailure> failure = reg.takeWriteFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->file, "nowhere");
    // The exception carries no system error number, so the failure holds 0.
    EXPECT_EQ(failure->error, 0);
}

} // namespace
} // namespace tevrin
