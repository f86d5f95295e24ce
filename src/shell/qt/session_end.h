#pragma once

#include "platform/linux/posix/unique_fd.h"

#include <QApplication>
#include <QObject>
#include <vector>

namespace tevrin {

class ReadableGroup;

// The application object SessionEnd hears the session manager's quit from.
// It looks at the events sent to the application itself, where an event
// filter on it would see every event of every object on the UI thread.
class SessionApplication : public QApplication {
    Q_OBJECT
public:
    SessionApplication(int& argc, char** argv);

signals:
    // The quit event, taken from Qt when anything is connected here.
    void quitRequested();

protected:
    bool event(QEvent* event) override;
};

// Turns the end of the user's session into one Qt signal on the UI thread:
// SIGTERM, SIGHUP and SIGINT (through a socket pair written by the signal
// handler) and the session manager's quit; its commit request, which also
// comes at checkpoints, only asks for the settings to be saved.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    // The socket pair is watched in `group` (which outlives this), or in one
    // of its own.
    explicit SessionEnd(QObject* parent = nullptr, ReadableGroup* group = nullptr);
    ~SessionEnd() override;

signals:
    void endRequested();
    void saveRequested();

private:
    void readSignal();

    // The read end of the socket pair; the write end is the signal handler's.
    UniqueFd readEnd_;
    ReadableGroup* group_ = nullptr;
    std::vector<int> handled_;
};

} // namespace tevrin
