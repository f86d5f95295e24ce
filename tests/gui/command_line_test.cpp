// The command line: what is answered before anything starts, and what is
// left for Qt.
#include "shell/qt/command_line.h"
#include "shell/qt/main_form.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <string>

namespace tevrin::test {
namespace {

using Action = CommandLine::Action;

struct LineCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    QStringList arguments; // after the program's name
    Action action;
    // Compared only when the action is Misuse; the other rows leave it empty.
    const char* complaint; // the first line of a misuse
};

class ParseCommandLine : public ::testing::TestWithParam<LineCase> {};

// Runs once for each row of the table below, checking the action, the exit code and the text that
// goes with them.
TEST_P(ParseCommandLine, AnswersOrLeavesItToTheProgram)
{
    const LineCase& c = GetParam();
    // The parser expects the program's name first, as in argv, so it is put before the row's
    // arguments.
    const CommandLine line =
        CommandLine::parse(QStringList{QStringLiteral("tevrin")} + c.arguments);
    EXPECT_EQ(line.action, c.action) << line.text.toStdString();
    // Only misuse gives 2; help, version and an ordinary run all give 0.
    EXPECT_EQ(line.exitCode(), c.action == Action::Misuse ? 2 : 0);
    if (c.action == Action::Run) {
        EXPECT_TRUE(line.text.isEmpty());
    }
    if (c.action == Action::Misuse) {
        // Takes the text up to the first line break, so "-x" must give exactly "tevrin: Unknown
        // option 'x'." there.
        EXPECT_EQ(line.text.section(QLatin1Char('\n'), 0, 0).toStdString(), c.complaint);
        // The usage follows the complaint, as --help gives it.
        const CommandLine help =
            CommandLine::parse({QStringLiteral("tevrin"), QStringLiteral("-h")});
        // The line break in front makes the usage start on a line of its own. Help is asked for
        // under the same program name, since the usage line repeats that name.
        EXPECT_TRUE(line.text.endsWith(QLatin1Char('\n') + help.text)) << line.text.toStdString();
    }
}

// The rows also fix how arguments affect each other: "xcb" after "-platform" is taken as its value
// and not as a stray argument, a version request still counts after Qt's options, and an unknown
// option wins over a later "--help".
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCommandLine,
    ::testing::Values(
        LineCase{"Nothing", {}, Action::Run, ""},
        LineCase{"LongHelp", {"--help"}, Action::Help, ""},
        LineCase{"ShortHelp", {"-h"}, Action::Help, ""},
        LineCase{"LongVersion", {"--version"}, Action::Version, ""},
        LineCase{"ShortVersion", {"-v"}, Action::Version, ""},
        LineCase{"QtPlatform", {"-platform", "offscreen"}, Action::Run, ""},
        LineCase{"QtPlatformTwoDashes", {"--platform", "xcb"}, Action::Run, ""},
        LineCase{"QtPlatformAttached", {"-platform=xcb"}, Action::Run, ""},
        LineCase{"QtDisplay", {"-display", ":1"}, Action::Run, ""},
        LineCase{"QtStyleAttached", {"-style=fusion"}, Action::Run, ""},
        LineCase{"QtSessionRestart", {"-session", "10abc_1"}, Action::Run, ""},
        LineCase{"QtFlags", {"-reverse", "-nograb", "-sync"}, Action::Run, ""},
        LineCase{"QtGeometry", {"-qwindowgeometry", "100x100+0+0"}, Action::Run, ""},
        LineCase{"VersionAmongQtOptions", {"-platform", "xcb", "--version"}, Action::Version, ""},
        LineCase{"UnknownLong",
                 {"--frobnicate"},
                 Action::Misuse,
                 "tevrin: Unknown option 'frobnicate'."},
        LineCase{"UnknownShort", {"-x"}, Action::Misuse, "tevrin: Unknown option 'x'."},
        // Qt reads a single dash and a word as one option, not as letters.
        LineCase{"LettersTogether", {"-hv"}, Action::Misuse, "tevrin: Unknown option 'hv'."},
        LineCase{"UnknownBeforeHelp",
                 {"--frobnicate", "--help"},
                 Action::Misuse,
                 "tevrin: Unknown option 'frobnicate'."},
        LineCase{"ValueOnAFlag",
                 {"--help=yes"},
                 Action::Misuse,
                 "tevrin: Unexpected value after '--help'."},
        LineCase{"QtOptionWithoutItsValue",
                 {"-platform"},
                 Action::Misuse,
                 "tevrin: Missing value after '-platform'."},
        LineCase{
            "StrayArgument", {"stray"}, Action::Misuse, "tevrin: Unexpected argument 'stray'."}),
    [](const auto& info) { return std::string(info.param.name); });

// The program is called by a full path here, which the usage line must repeat whole and not cut
// down to the file's name.
TEST(CommandLineText, HelpNamesTheProgramAsCalledAndOnlyItsOwnOptions)
{
    const CommandLine help =
        CommandLine::parse({QStringLiteral("/opt/bin/tevrin"), QStringLiteral("--help")});
    EXPECT_TRUE(help.text.startsWith(QStringLiteral("Usage: /opt/bin/tevrin [options]\n")))
        << help.text.toStdString();
    // The indent and the space after the name are part of the match, so a changed layout fails
    // here too.
    EXPECT_TRUE(help.text.contains(QStringLiteral("  -h, --help ")));
    EXPECT_TRUE(help.text.contains(QStringLiteral("  -v, --version ")));
    // Qt's options are accepted but not offered.
    EXPECT_FALSE(help.text.contains(QStringLiteral("\n  -platform")));
    EXPECT_FALSE(help.text.contains(QStringLiteral("-session")));
    // The word may not turn up anywhere in the help, not just in the list of options.
    EXPECT_FALSE(help.text.contains(QStringLiteral("value")));
    EXPECT_TRUE(help.text.endsWith(QLatin1Char('\n')));
}

TEST(CommandLineText, VersionIsTheBannersVersion)
{
    const CommandLine version =
        CommandLine::parse({QStringLiteral("tevrin"), QStringLiteral("--version")});
    // Wants at least two numbers joined by dots: "1.2" and "1.2.3" match, "1" does not. The
    // capture leaves out the name and the line break.
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral("^tevrin (\\d+(?:\\.\\d+)+)\\n$")).match(version.text);
    // Stops the test here on a mismatch, as the capture used below would be empty.
    ASSERT_TRUE(line.hasMatch()) << version.text.toStdString();
    // Ties the two texts together: if the version prints as "tevrin 1.2", the banner must say
    // "Tevrin v1.2".
    EXPECT_EQ(TMainForm::Banner,
              QStringLiteral("Tevrin v%1 by the Tevrin developers").arg(line.captured(1)));
}

TEST(CommandLineText, NoArgumentsAtAllIsAnOrdinaryStart)
{
    // The list lacks even the program's name, so the parser may not count on a first element.
    EXPECT_EQ(CommandLine::parse(QStringList()).action, Action::Run);
    const char* const argv[] = {"tevrin", "-platform", "offscreen", nullptr};
    // The count leaves out the closing null pointer, as main receives it. This overload must treat
    // Qt's options as the list one does.
    EXPECT_EQ(CommandLine::parse(3, argv).action, Action::Run);
}

} // namespace
} // namespace tevrin::test
