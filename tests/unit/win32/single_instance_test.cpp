#include "shell/win32/application.h"

#include <gtest/gtest.h>

namespace tevrin::win {
namespace {

TEST(SingleInstance, TheFirstHoldsTheMutexAndALaterOneFindsIt)
{
    const SingleInstance first;
    EXPECT_FALSE(first.anotherRuns());
    const SingleInstance later;
    EXPECT_TRUE(later.anotherRuns());
    // The name is the program's, in the session's own name space.
    HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, L"GarrundTevrin");
    EXPECT_NE(opened, nullptr);
    if (opened)
        CloseHandle(opened);
}

TEST(SingleInstance, ACopyNeverAsksItsOwnProcess)
{
    int asked = 0;
    const OwnerWindow owner(
        GetModuleHandleW(nullptr), [](void* n) { ++*static_cast<int*>(n); }, &asked);
    ASSERT_NE(owner.handle(), nullptr);
    EXPECT_FALSE(askFirstCopyToShow());
    // The window answers the request itself when it comes.
    SendMessageW(owner.handle(), showRequestMessage(), 0, 0);
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace tevrin::win
