#pragma once

#include "platform/linux/posix/unique_fd.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace tevrin {

// Descriptors the UI thread watches that are seldom readable (the show-request
// socket, the end-of-session socket pair), behind one epoll descriptor. Every
// descriptor in the event loop's poll set is polled again at each of its
// wake-ups, the status tick's among them; the group puts one there for all of
// its members. bench/tick/process_tick.py shows the difference (and prints
// how many descriptors each program's UI thread polls). Where epoll can't be had, each
// member gets a notifier of its own.
class ReadableGroup : public QObject {
    Q_OBJECT
public:
    explicit ReadableGroup(QObject* parent = nullptr);
    ~ReadableGroup() override;

    // Calls onReadable on this thread while `fd` is readable or has an error,
    // until it is removed; the descriptor stays the caller's, who removes it
    // before closing it. False when it could not be watched.
    bool add(int fd, std::function<void()> onReadable);
    // A disabled member is not reported, readable or not.
    void setEnabled(int fd, bool enabled);
    void remove(int fd);

    // The descriptors this group puts in the event loop's poll set, and the
    // one it polls for them all (-1 without epoll).
    int polledDescriptors() const;
    int groupFd() const { return epoll_.get(); }

private:
    struct Member {
        int fd = -1;
        bool enabled = true;
        std::function<void()> onReadable;
        QSocketNotifier* notifier = nullptr; // without epoll only
    };

    void dispatch();
    std::shared_ptr<Member> find(int fd) const;

    UniqueFd epoll_;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<std::shared_ptr<Member>> members_;
};

} // namespace tevrin
