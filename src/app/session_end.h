#pragma once

#include <QObject>

#include <array>

class QSocketNotifier;

namespace tevrin {

// Turns the end of the user's session into one Qt signal on the UI thread:
// SIGTERM, SIGHUP and SIGINT (through a socket pair written by the signal
// handler) and the session manager's commit request.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    explicit SessionEnd(QObject* parent = nullptr);
    ~SessionEnd() override;

signals:
    void endRequested();

private:
    void readSignal();

    std::array<int, 2> fds_{-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tevrin
