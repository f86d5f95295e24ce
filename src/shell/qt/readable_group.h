#pragma once

#include "platform/linux/posix/unique_fd.h"

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QSocketNotifier;

namespace tevrin {

// Descriptors the UI thread watches that are seldom readable (the show-request
// socket, the end-of-session socket pair), behind one epoll descriptor that a
// thread of the group's own waits on. Every descriptor in the event loop's
// poll set is polled again at each of its wake-ups, the status tick's among
// them; with the group's thread there is none for its members, and the thread
// wakes only when one of them is readable. It then hands the look to the
// group's own thread, where each member's call runs, and waits until that
// look is over. bench/tick/process_tick.py prints how many descriptors each
// program's UI thread polls. Where the thread can't be started, the epoll
// descriptor is in the poll set instead; where epoll can't be had, each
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

    // The descriptors this group puts in the event loop's poll set (none
    // while its thread waits for them), and the one it polls for them all
    // (-1 without epoll).
    int polledDescriptors() const;
    int groupFd() const { return epoll_.get(); }
    bool watchedByThread() const { return watcher_.joinable(); }
    // Whether the group's thread has handed a look to this one and waits for it.
    bool lookHandedOver() const;

private:
    struct Member {
        int fd = -1;
        bool enabled = true;
        std::function<void()> onReadable;
        QSocketNotifier* notifier = nullptr; // without epoll only
    };

    void dispatch();
    void lookAndRearm();
    bool startWatcher();
    void watch();
    std::shared_ptr<Member> find(int fd) const;

    UniqueFd epoll_;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<std::shared_ptr<Member>> members_;

    // The watcher hands over a look, then waits until the look is done
    // (`handedOver_` false again) or the group ends.
    UniqueFd stop_; // an eventfd: readable when the group ends
    mutable std::mutex mutex_;
    std::condition_variable lookDone_;
    bool handedOver_ = false;
    bool stopping_ = false;
    std::thread watcher_;
};

} // namespace tevrin
