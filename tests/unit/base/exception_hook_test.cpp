// The guard that every handler Qt calls runs under.
#include "base/exception_hook.h"
#include "base/qt_utf8.h"
#include "core/base/errors.h"
#include "unit/settings/hive_test_util.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <new>

namespace tevrin {
namespace {

TEST(ExceptionHook, AGuardedHandlerThatThrowsEndsThereAndIsReported)
{
    struct Row {
        const char* what;
        std::function<void()> raise;
        QString reported;
    };
    const Row rows[] = {
        {"the program's own", [] { throw ConvertError("abc"); },
         QStringLiteral("'abc' is not a valid integer value")},
        {"a standard one", [] { throw std::bad_alloc(); }, QStringLiteral("std::bad_alloc")},
        {"no exception class", [] { throw 42; }, QStringLiteral("Unknown exception")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExceptionHook hook;
        QStringList reports;
        hook.bind([&](const std::exception& e) { reports << messageOf(e); });
        bool ranOn = false;
        const auto handler = hook.guard([&] {
            row.raise();
            ranOn = true;
        });
        EXPECT_NO_THROW(handler());
        EXPECT_FALSE(ranOn);
        EXPECT_EQ(reports, QStringList{row.reported});
    }
}

TEST(ExceptionHook, AGuardPassesTheSignalsArgumentsOnlyToAHandlerThatTakesThem)
{
    const ExceptionHook hook;
    QString text;
    int number = 0;
    int bare = 0;
    // The guarded handler is called on the spot with the two arguments a signal would carry. The
    // one below is given the same two but takes none, so the guard must drop them for it to
    // compile.
    hook.guard([&](const QString& t, int n) {
        text = t;
        number = n;
    })(QStringLiteral("changed"), 7);
    hook.guard([&] { ++bare; })(QStringLiteral("changed"), 7);
    EXPECT_EQ(text, QStringLiteral("changed"));
    EXPECT_EQ(number, 7);
    EXPECT_EQ(bare, 1);
}

// Without a report that works, the failure still leaves a trace, and the
// program goes on.
TEST(ExceptionHook, AReportThatCannotBeMadeGoesToTheLogCategory)
{
    struct Row {
        const char* what;
        bool bind;
    };
    for (const Row& row : {Row{"nothing bound", false}, Row{"a handler that throws", true}}) {
        SCOPED_TRACE(row.what);
        ExceptionHook hook;
        if (row.bind)
            hook.bind([](const std::exception&) { throw Error("window gone"); });
        const test::CapturedMessages captured("tevrin.exception");
        EXPECT_NO_THROW(hook.report(RangeError()));
        EXPECT_EQ(captured.texts(), QStringList{QStringLiteral("Range check error")});
    }
}

} // namespace
} // namespace tevrin
