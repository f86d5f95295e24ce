// The guard that every handler the toolkit calls runs under.
#include "core/base/errors.h"
#include "core/base/exception_hook.h"

#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

namespace tevrin {
namespace {

using Reports = std::vector<std::string>;

// A hook whose last resort keeps what reaches it.
struct Hook {
    // Has to stand before hook: the callback writes here, and members are destroyed in reverse
    // order.
    Reports lastResort;
    // Captures this, so a Hook must not be copied or moved; the new one's callback would still
    // write to the old one's list.
    ExceptionHook hook{[this](const std::exception& e) { lastResort.emplace_back(e.what()); }};
};

TEST(ExceptionHook, AGuardedHandlerThatThrowsEndsThereAndIsReported)
{
    struct Row {
        const char* what;
        std::function<void()> raise;
        std::string reported;
    };
    // The handler for 42 has no std::exception to pass on, so a fixed text stands in. The text for
    // bad_alloc is the standard library's own.
    const Row rows[] = {
        {"the program's own", [] { throw ConvertError("abc"); },
         "'abc' is not a valid integer value"},
        {"a standard one", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
        {"no exception class", [] { throw 42; }, "Unknown exception"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Hook h;
        Reports reports;
        h.hook.bind([&](const std::exception& e) { reports.emplace_back(e.what()); });
        // Set only after the throw, so it shows that the rest of the handler is abandoned.
        bool ranOn = false;
        const auto handler = h.hook.guard([&] {
            row.raise();
            ranOn = true;
        });
        EXPECT_NO_THROW(handler());
        EXPECT_FALSE(ranOn);
        EXPECT_EQ(reports, Reports{row.reported});
        // A report that succeeds ends the matter; the last resort is not told as well.
        EXPECT_EQ(h.lastResort, Reports{});
    }
}

TEST(ExceptionHook, AGuardPassesTheSignalsArgumentsOnlyToAHandlerThatTakesThem)
{
    const Hook h;
    std::string text;
    int number = 0;
    int bare = 0;
    h.hook.guard([&](const std::string& t, int n) {
        text = t;
        number = n;
    })(std::string("changed"), 7);
    // Called with the same two arguments as above, which guard has to drop; a wrapper that simply
    // forwarded them would not compile with this lambda.
    h.hook.guard([&] { ++bare; })(std::string("changed"), 7);
    EXPECT_EQ(text, "changed");
    EXPECT_EQ(number, 7);
    EXPECT_EQ(bare, 1);
}

// Without a report that works, the failure still reaches the last resort,
// and the program goes on, even when the last resort fails too.
TEST(ExceptionHook, AReportThatCannotBeMadeGoesToTheLastResort)
{
    struct Row {
        const char* what;
        bool bind;
    };
    for (const Row& row : {Row{"nothing bound", false}, Row{"a handler that throws", true}}) {
        SCOPED_TRACE(row.what);
        Hook h;
        if (row.bind)
            h.hook.bind([](const std::exception&) { throw Error("window gone"); });
        EXPECT_NO_THROW(h.hook.report(RangeError()));
        // The original failure arrives in both rows, not the "window gone" thrown while reporting
        // it.
        EXPECT_EQ(h.lastResort, Reports{"Range check error"});
    }
    // Nothing comes after the last resort, so what it throws has to end inside report().
    const ExceptionHook failing([](const std::exception&) { throw Error("log gone"); });
    EXPECT_NO_THROW(failing.report(RangeError()));
}

} // namespace
} // namespace tevrin
