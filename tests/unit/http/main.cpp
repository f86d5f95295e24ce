// The fetch needs an event loop, so this suite brings its own main. It also
// serves as the child process of the stuck-lookup tests.
#include "unit/http/stuck_lookup.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const int child = tevrin::test::runStuckLookupChild(argc, argv);
    if (child >= 0)
        return child;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
