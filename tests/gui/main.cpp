#include "shell/qt/session_end.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The log's copy to stderr would only clutter the test output.
    QLoggingCategory::setFilterRules(QStringLiteral("tevrin.log=false"));
    // The program's own application class below its hook: what the session
    // end listens to.
    tevrin::SessionApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
