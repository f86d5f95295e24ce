// The shell's rules that need no window: where a stored place puts the window,
// and when a start without a display ends before Qt is asked.
#include "shell/qt/display_check.h"
#include "shell/qt/window_placement.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tevrin::test {
namespace {

// With this frame the last top-left corner that still shows the whole window is (1024 - 515, 768 -
// 420) = (509, 348) on the left screen, and x = 2944 - 515 = 2429 on the right one. The expected
// places below come from these sums.
const QSize kFrame(515, 420);
const QRect kLeftScreen(0, 0, 1024, 768);
// Begins where the left screen ends but reaches 312 pixels lower, which leaves a gap under the
// left one that belongs to no screen.
const QRect kRightScreen(1024, 0, 1920, 1080);

struct PlaceCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    QPoint stored;
    QList<QRect> screens;
    // Equal to stored where the place is to be left alone.
    QPoint expected;
};

class PlaceOnScreens : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceOnScreens, KeepsTheTitleBarWithinReach)
{
    const PlaceCase& c = GetParam();
    EXPECT_EQ(placeOnScreens(c.stored, kFrame, c.screens), c.expected);
}

// A place is kept while enough of the title bar shows: x = 964 leaves 60 pixels and stays, x =
// 1004 leaves 20 and moves to 509. The bottom edge may hang off, so y = 700 stays. INT_MAX plus
// the frame's height would not fit an int, yet must still land at 348. On a screen smaller than
// the window 400 - 515 is negative, and the top-left corner wins.
INSTANTIATE_TEST_SUITE_P(
    Places, PlaceOnScreens,
    ::testing::Values(
        PlaceCase{"OnTheScreenAsStored", {50, 50}, {kLeftScreen}, {50, 50}},
        PlaceCase{"PartlyOffTheRightButGrabbable", {1024 - 60, 300}, {kLeftScreen}, {964, 300}},
        PlaceCase{"TooLittleOfTheTitleBarShows", {1024 - 20, 300}, {kLeftScreen}, {509, 300}},
        PlaceCase{"BottomBelowTheScreenKeepsItsTitleBar", {100, 700}, {kLeftScreen}, {100, 700}},
        PlaceCase{"TitleBarBelowTheScreen", {100, 765}, {kLeftScreen}, {100, 348}},
        PlaceCase{"TitleBarAboveTheScreen", {-3, -30}, {kLeftScreen}, {0, 0}},
        PlaceCase{"FarAway", {99999, 99999}, {kLeftScreen}, {509, 348}},
        PlaceCase{"ExtremeNumbers", {INT_MIN, INT_MAX}, {kLeftScreen}, {0, 348}},
        PlaceCase{
            "OnTheSecondScreenAsStored", {2500, 900}, {kLeftScreen, kRightScreen}, {2500, 900}},
        PlaceCase{
            "NearestIsTheSecondScreen", {5000, 200}, {kLeftScreen, kRightScreen}, {2429, 200}},
        PlaceCase{
            "InTheGapUnderTheSmallerScreen", {200, 900}, {kLeftScreen, kRightScreen}, {200, 348}},
        PlaceCase{"ScreenSmallerThanTheWindow", {900, 900}, {QRect(0, 0, 400, 300)}, {0, 0}},
        PlaceCase{"NoScreensKnown", {99999, 99999}, {}, {99999, 99999}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramPlacesWindow, OnlyWaylandKeepsThePlaceToItself)
{
    // An empty platform name counts as one that lets the program place its window.
    const std::vector<std::pair<QString, bool>> cases = {
        {QStringLiteral("xcb"), true},
        {QStringLiteral("offscreen"), true},
        {QString(), true},
        {QStringLiteral("wayland"), false},
        {QStringLiteral("wayland-egl"), false},
    };
    for (const auto& [name, places] : cases)
        EXPECT_EQ(programPlacesWindow(name), places) << name.toStdString();
}

struct DisplayCase {
    const char* name;
    // Filled by position: the platform asked for, DISPLAY, WAYLAND_DISPLAY, the session's kind. A
    // nullptr is a variable that is not set.
    DisplayEnvironment env;
    std::vector<const char*> args;
    bool endsAtOnce;
};

class MissingDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(MissingDisplay, EndsOnlyWhenQtWouldFindNoDisplay)
{
    const DisplayCase& c = GetParam();
    // The program's name takes the first slot, as in main. No null pointer closes the array, so
    // the count alone marks its end.
    std::vector<const char*> argv{"tevrin"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const std::string line =
        missingDisplayMessage(c.env, static_cast<int>(argv.size()), argv.data());
    // An empty line means the start goes on to Qt.
    if (!c.endsAtOnce) {
        EXPECT_EQ(line, "");
        return;
    }
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // prefix and leaves the rest of the message free.
    EXPECT_EQ(line.rfind("tevrin: no display to show the window on (DISPLAY and WAYLAND_DISPLAY "
                         "are unset",
                         0),
              0u)
        << line;
}

// Empty variables count as unset. One entry besides xcb in the list is enough to go on, and the
// command line outranks the environment: offscreen there with --platform xcb still ends at once.
INSTANTIATE_TEST_SUITE_P(
    Environments, MissingDisplay,
    ::testing::Values(
        DisplayCase{"NothingSet", {}, {}, true},
        DisplayCase{"BothEmpty", {nullptr, "", "", nullptr}, {}, true},
        DisplayCase{"XcbAsked", {"xcb", nullptr, nullptr, nullptr}, {}, true},
        DisplayCase{"XcbWithOptions", {"xcb:nograb", nullptr, nullptr, nullptr}, {}, true},
        DisplayCase{"DisplaySet", {nullptr, ":0", nullptr, nullptr}, {}, false},
        DisplayCase{"WaylandDisplaySet", {nullptr, nullptr, "wayland-1", nullptr}, {}, false},
        DisplayCase{"Offscreen", {"offscreen", nullptr, nullptr, nullptr}, {}, false},
        DisplayCase{"WaylandAsked", {"wayland", nullptr, nullptr, nullptr}, {}, false},
        DisplayCase{"WaylandInTheList", {"xcb;wayland", nullptr, nullptr, nullptr}, {}, false},
        DisplayCase{"WaylandSession", {nullptr, nullptr, nullptr, "wayland"}, {}, false},
        DisplayCase{"PlatformArgument", {}, {"-platform", "offscreen"}, false},
        DisplayCase{"PlatformArgumentOverEnvironment",
                    {"offscreen", nullptr, nullptr, nullptr},
                    {"--platform", "xcb"},
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnreachableDisplay, NamesWhatWasTried)
{
    // A display was named here, so the message quotes its value to show what failed.
    EXPECT_EQ(unreachableDisplayMessage({nullptr, ":7", nullptr, nullptr}),
              "tevrin: could not connect to the display (DISPLAY=\":7\", WAYLAND_DISPLAY unset)");
}

} // namespace
} // namespace tevrin::test
