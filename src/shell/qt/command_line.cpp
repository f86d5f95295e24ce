/*
 * Turns the arguments into an action, the text to print for it and an exit status, and leaves the
 * printing to the caller. The argc/argv form of parse() only converts the strings; the list form
 * decides. It registers Qt's options beside the program's own, so that the parser knows both, and
 * tests for misuse before help or version.
 */
#include "shell/qt/command_line.h"

#include "shell/qt/version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace tevrin {

namespace {

// The options QApplication and its xcb platform take off the command line
// for themselves; they must pass here unharmed. Qt reads them with one dash
// or two.
struct QtOption {
    const char* name;
    // With true the parser takes the next argument as the value; with false that word would count
    // as a positional argument and end as a misuse.
    bool takesValue;
};

// A Qt option that is not listed here is unknown to the parser and makes the whole command line a
// misuse.
constexpr QtOption QtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"session", true},
    {"display", true},
    {"name", true},
    {"visual", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"widgetcount", false},
    {"testability", false},
    {"sync", false},
    {"nograb", false},
    {"dograb", false},
};

QString helpText(QCommandLineParser& parser, const QString& program)
{
    // Without an application object Qt cannot name the program in its usage
    // line, so that line is written here in Qt's form.
    const QString text = parser.helpText();
    // The text from the first line break on is kept, break included, so only Qt's usage line is
    // replaced.
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    return QStringLiteral("Usage: %1 [options]").arg(program) +
           (firstBreak < 0 ? QStringLiteral("\n") : text.mid(firstBreak));
}

} // namespace

int CommandLine::exitCode() const
{
    switch (action) {
    case Action::Run:
    case Action::Help:
    case Action::Version:
        return 0;
    case Action::Misuse:
        break;
    }
    return 2;
}

CommandLine CommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // "-platform xcb" is one option, as Qt reads it, not the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Keeps a dial-up Internet connection from being dropped for idleness.\n"
                       "Qt's own options, such as -platform and -display, are accepted too."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    parser.addOption(help);
    parser.addOption(version);
    for (const QtOption& qt : QtOptions) {
        // A non-empty value name is what makes the parser expect a value.
        QCommandLineOption option(QString::fromLatin1(qt.name), QString(),
                                  qt.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    const QString program = arguments.isEmpty() ? QStringLiteral("tevrin") : arguments.constFirst();
    // parse() only reports an error, where process() would print and exit by itself. The first
    // element is skipped as the program's name, so an empty list is given one and ends as Run.
    const bool parsed = parser.parse(arguments.isEmpty() ? QStringList{program} : arguments);
    // Errors come first: "--help --nosuch" is a misuse with status 2, not a request for help.
    if (!parsed)
        return {Action::Misuse,
                QStringLiteral("tevrin: %1\n").arg(parser.errorText()) + helpText(parser, program)};
    if (!parser.positionalArguments().isEmpty())
        return {Action::Misuse, QStringLiteral("tevrin: Unexpected argument '%1'.\n")
                                        .arg(parser.positionalArguments().constFirst()) +
                                    helpText(parser, program)};
    if (parser.isSet(help))
        return {Action::Help, helpText(parser, program)};
    if (parser.isSet(version))
        return {Action::Version, QStringLiteral("tevrin " TEVRIN_VERSION "\n")};
    return {};
}

CommandLine CommandLine::parse(int argc, const char* const* argv)
{
    QStringList arguments;
    // Stops at argc or at a null entry, whichever comes first.
    for (int i = 0; i < argc && argv[i]; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return parse(arguments);
}

} // namespace tevrin
