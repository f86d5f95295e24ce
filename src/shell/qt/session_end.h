#pragma once

#include "platform/linux/posix/unique_fd.h"

#include <QObject>
#include <vector>

namespace tevrin {

class ReadableGroup;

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readSignal();

    // The read end of the socket pair; the write end is the signal handler's.
    UniqueFd readEnd_;
    ReadableGroup* group_ = nullptr;
    std::vector<int> handled_;
};

} // namespace tevrin
