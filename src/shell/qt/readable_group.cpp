#include "shell/qt/readable_group.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace tevrin {

ReadableGroup::ReadableGroup(QObject* parent)
    : QObject(parent), epoll_(epoll_create1(EPOLL_CLOEXEC))
{
    if (!epoll_.valid() || startWatcher())
        return;
    notifier_ = new QSocketNotifier(epoll_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ReadableGroup::dispatch);
}

ReadableGroup::~ReadableGroup()
{
    if (!watcher_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    lookDone_.notify_one();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(stop_.get(), &one, sizeof one);
    watcher_.join();
    // A look handed over and not yet taken goes with the object (Qt drops the
    // events posted to it).
}

bool ReadableGroup::startWatcher()
{
    stop_.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stop_.valid())
        return false;
    // The thread takes no signals: they stay the UI thread's, as before it.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        watcher_ = std::thread([this] { watch(); });
    } catch (const std::system_error&) {
        stop_.reset();
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return watcher_.joinable();
}

void ReadableGroup::watch()
{
    for (;;) {
        std::array<pollfd, 2> fds{{{epoll_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}}};
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return; // not to be had: nothing is heard from then on
        }
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        std::unique_lock<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        handedOver_ = true;
        QMetaObject::invokeMethod(this, &ReadableGroup::lookAndRearm, Qt::QueuedConnection);
        // Level-triggered: until the look has read what is there, the
        // descriptor would be reported again at once.
        lookDone_.wait(lock, [this] { return !handedOver_ || stopping_; });
        if (stopping_)
            return;
    }
}

bool ReadableGroup::lookHandedOver() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return handedOver_;
}

void ReadableGroup::lookAndRearm()
{
    // The watcher waits again however the calls end, unless a member's call
    // deleted the group: its destructor has stopped the watcher then.
    struct Rearm {
        QPointer<ReadableGroup> group;
        ~Rearm()
        {
            if (group.isNull())
                return;
            {
                const std::lock_guard<std::mutex> lock(group->mutex_);
                group->handedOver_ = false;
            }
            group->lookDone_.notify_one();
        }
    } rearm{this};
    dispatch();
}

std::shared_ptr<ReadableGroup::Member> ReadableGroup::find(int fd) const
{
    const auto it = std::find_if(members_.begin(), members_.end(),
                                 [fd](const std::shared_ptr<Member>& m) { return m->fd == fd; });
    return it == members_.end() ? nullptr : *it;
}

bool ReadableGroup::add(int fd, std::function<void()> onReadable)
{
    if (fd < 0 || find(fd) != nullptr)
        return false;
    auto member = std::make_shared<Member>();
    member->fd = fd;
    member->onReadable = std::move(onReadable);
    if (epoll_.valid()) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        if (epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &ev) != 0)
            return false;
    } else {
        member->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(member->notifier, &QSocketNotifier::activated, this, [this, fd] {
            // Held, so that the call may remove its own member.
            if (const std::shared_ptr<Member> m = find(fd); m != nullptr && m->enabled)
                m->onReadable();
        });
    }
    members_.push_back(std::move(member));
    return true;
}

void ReadableGroup::setEnabled(int fd, bool enabled)
{
    const std::shared_ptr<Member> member = find(fd);
    if (member == nullptr || member->enabled == enabled)
        return;
    member->enabled = enabled;
    if (member->notifier != nullptr) {
        member->notifier->setEnabled(enabled);
        return;
    }
    // Level-triggered: one left readable would wake the loop again at once.
    epoll_event ev{};
    ev.events = enabled ? std::uint32_t{EPOLLIN} : 0U;
    ev.data.fd = fd;
    epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, fd, &ev);
}

void ReadableGroup::remove(int fd)
{
    const auto it = std::find_if(members_.begin(), members_.end(),
                                 [fd](const std::shared_ptr<Member>& m) { return m->fd == fd; });
    if (it == members_.end())
        return;
    if ((*it)->notifier != nullptr) {
        (*it)->notifier->setEnabled(false);
        (*it)->notifier->deleteLater(); // this may run inside its signal
    } else {
        epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
    }
    members_.erase(it);
}

int ReadableGroup::polledDescriptors() const
{
    if (watcher_.joinable())
        return 0;
    if (epoll_.valid())
        return 1;
    return static_cast<int>(
        std::count_if(members_.begin(), members_.end(),
                      [](const std::shared_ptr<Member>& m) { return m->enabled; }));
}

void ReadableGroup::dispatch()
{
    std::array<epoll_event, 8> events{};
    int n = 0;
    do {
        n = epoll_wait(epoll_.get(), events.data(), static_cast<int>(events.size()), 0);
    } while (n < 0 && errno == EINTR);
    for (int i = 0; i < n; ++i) {
        // Looked up again for each: an earlier call may have removed this one.
        const std::shared_ptr<Member> member = find(events[i].data.fd);
        if (member != nullptr && member->enabled)
            member->onReadable();
    }
}

} // namespace tevrin
