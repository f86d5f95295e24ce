// The exception hook's last resort in this shell: the log category.
#include "core/base/errors.h"
#include "core/base/exception_hook.h"
#include "qt/exception_log.h"
#include "unit/settings/hive_test_util.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tevrin {
namespace {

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
        ExceptionHook hook(logException);
        if (row.bind)
            hook.bind([](const std::exception&) { throw Error("window gone"); });
        const test::CapturedMessages captured("tevrin.exception");
        EXPECT_NO_THROW(hook.report(RangeError()));
        EXPECT_EQ(captured.texts(), QStringList{QStringLiteral("Range check error")});
    }
}

} // namespace
} // namespace tevrin
