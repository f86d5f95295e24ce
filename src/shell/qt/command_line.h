#pragma once

#include <QString>
#include <QStringList>

namespace tevrin {

// What the command line asks for. Qt's own options (-platform, -display, ...)
// are accepted and left in argv for the application object to take.
struct CommandLine {
    enum class Action { Run, Help, Version, Misuse };

    Action action = Action::Run;
    // What to print: the help to stdout, the version line to stdout, or for a
    // misuse the complaint and the help to stderr. Empty for Run.
    QString text;

    // The exit status that goes with the action.
    int exitCode() const;

    static CommandLine parse(const QStringList& arguments);
    static CommandLine parse(int argc, const char* const* argv);
};

} // namespace tevrin
