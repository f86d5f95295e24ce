// The one-copy rule where the folders it uses were planted by another user.
// Each case runs in a mount namespace of its own whose /tmp is a fresh tmpfs,
// so nothing planted is seen outside it; the two copies are two processes.

#include "shell/qt/single_instance.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tevrin {
namespace {

constexpr uid_t OtherUser = 65534;
constexpr const char* Home = "/tmp/home";
constexpr const char* LockFolderPrefix = "/tmp/home/.cache/tevrin/run";

// What one copy did.
struct Copy {
    int result = -1; // SingleInstance::Result
    std::string dir;
    std::string said; // its standard error
};

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            return text;
    }
}

void writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

std::string fileText(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text = readAll(fd);
    ::close(fd);
    return text;
}

// A copy of the program as far as the lock: takes it, says where and how on
// `report`, and holds it until `hold` reaches its end.
[[noreturn]] void runCopy(const char* errPath, int report, int hold)
{
    const int err = ::open(errPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(err, 2);
    SingleInstance instance;
    const SingleInstance::Result result = instance.acquire();
    std::fflush(stderr);
    writeAll(report, std::to_string(static_cast<int>(result)) + " " +
                         QFile::encodeName(instance.dir()).toStdString() + "\n");
    ::close(report);
    if (hold >= 0)
        readAll(hold);
    ::_exit(0);
}

// In the namespace: plants, then starts the first copy and, while it holds
// the lock, the second. Writes both copies' lines, then what each said.
[[noreturn]] void runCase(const std::function<void()>& plant, int out)
{
    const auto fail = [out](const char* what) {
        writeAll(out, std::string("ERR ") + what + ": " + std::strerror(errno) + "\n");
        ::_exit(1);
    };
    if (::unshare(CLONE_NEWNS) != 0)
        fail("unshare");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        fail("mount --make-rprivate /");
    if (::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0)
        fail("mount tmpfs /tmp");
    if (::mkdir(Home, 0700) != 0)
        fail("mkdir home");
    ::setenv("HOME", Home, 1);
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XDG_RUNTIME_DIR");
    plant();

    int hold[2];
    int reportFirst[2];
    int reportSecond[2];
    if (::pipe(hold) != 0 || ::pipe(reportFirst) != 0)
        fail("pipe");
    const pid_t first = ::fork();
    if (first == 0) {
        ::close(hold[1]);
        ::close(reportFirst[0]);
        runCopy("/tmp/first.err", reportFirst[1], hold[0]);
    }
    ::close(hold[0]);
    ::close(reportFirst[1]);
    // Its line comes once it holds the lock (or failed to).
    const std::string firstLine = readAll(reportFirst[0]);
    if (::pipe(reportSecond) != 0)
        fail("pipe");
    const pid_t second = ::fork();
    if (second == 0) {
        ::close(hold[1]);
        ::close(reportSecond[0]);
        runCopy("/tmp/second.err", reportSecond[1], -1);
    }
    ::close(reportSecond[1]);
    const std::string secondLine = readAll(reportSecond[0]);
    ::waitpid(second, nullptr, 0);
    ::close(hold[1]);
    ::waitpid(first, nullptr, 0);

    const std::string firstSaid = fileText("/tmp/first.err");
    const std::string secondSaid = fileText("/tmp/second.err");
    writeAll(out, firstLine + secondLine + std::to_string(firstSaid.size()) + "\n" + firstSaid +
                      std::to_string(secondSaid.size()) + "\n" + secondSaid);
    ::_exit(0);
}

// Runs a case in a child and reads back the two copies.
std::vector<Copy> twoCopies(const std::function<void()>& plant)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        runCase(plant, out[1]);
    }
    ::close(out[1]);
    const std::string text = readAll(out[0]);
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    if (text.rfind("ERR ", 0) == 0) {
        ADD_FAILURE() << text;
        return {};
    }
    std::vector<Copy> copies(2);
    std::size_t at = 0;
    for (Copy& copy : copies) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        const std::size_t blank = line.find(' ');
        copy.result = std::atoi(line.substr(0, blank).c_str());
        copy.dir = line.substr(blank + 1);
        at = end + 1;
    }
    for (Copy& copy : copies) {
        const std::size_t end = text.find('\n', at);
        const std::size_t size = std::stoul(text.substr(at, end - at));
        copy.said = text.substr(end + 1, size);
        at = end + 1 + size;
    }
    return copies;
}

void folder(const char* path, mode_t mode, uid_t owner)
{
    ::mkdir(path, 0700);
    ::chmod(path, mode);
    if (::chown(path, owner, owner) != 0)
        std::perror(path);
}

std::string tmpFolderOfTheUser()
{
    return "/tmp/tevrin-" + std::to_string(::geteuid());
}

// How many lines of `said` there are, and how many end in `text`.
std::pair<int, int> linesEndingIn(const std::string& said, const std::string& text)
{
    int lines = 0;
    int matching = 0;
    std::size_t at = 0;
    while (at < said.size()) {
        std::size_t end = said.find('\n', at);
        if (end == std::string::npos)
            end = said.size();
        const std::string line = said.substr(at, end - at);
        ++lines;
        matching += !text.empty() && line.size() >= text.size() &&
                    line.compare(line.size() - text.size(), text.size(), text) == 0;
        at = end + 1;
    }
    return {lines, matching};
}

TEST(SingleInstance, PlantedFoldersNeitherLetTwoCopiesRunNorPassUnsaid)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a mount namespace and another user's folders";
    using R = SingleInstance::Result;
    struct Case {
        const char* name;
        std::function<void()> plant;
        R first, second;
        std::string dir;  // the lock's folder ("" for the home one)
        std::string says; // what the first copy says once ("" nothing)
        bool secondSays;  // the second says it too (when it runs as well)
    };
    const std::string planted =
        "it belongs to user " + std::to_string(OtherUser) + ", not to this user";
    const Case cases[] = {
        {"no runtime folder, and /tmp/tevrin-<uid> another user's, open to all",
         [] { folder(tmpFolderOfTheUser().c_str(), 0777, OtherUser); }, R::Acquired,
         R::AlreadyRunning, "", "", false},
        {"a runtime folder of another user",
         [] {
             folder("/tmp/run-other", 0777, OtherUser);
             ::setenv("XDG_RUNTIME_DIR", "/tmp/run-other", 1);
         },
         R::Acquired, R::AlreadyRunning, "", "Not using /tmp/run-other: " + planted, false},
        {"a runtime folder of ours open to others",
         [] {
             folder("/tmp/run-open", 0777, ::geteuid());
             ::setenv("XDG_RUNTIME_DIR", "/tmp/run-open", 1);
         },
         R::Acquired, R::AlreadyRunning, "", "Not using /tmp/run-open: it is open to other users",
         false},
        {"a runtime folder that is a link",
         [] {
             folder("/tmp/run-real", 0700, ::geteuid());
             if (::symlink("/tmp/run-real", "/tmp/run-link") != 0)
                 std::perror("symlink");
             ::setenv("XDG_RUNTIME_DIR", "/tmp/run-link", 1);
         },
         R::Acquired, R::AlreadyRunning, "", "Not using /tmp/run-link: it is a link", false},
        {"a private runtime folder is used as it is",
         [] {
             folder("/tmp/run", 0700, ::geteuid());
             ::setenv("XDG_RUNTIME_DIR", "/tmp/run", 1);
         },
         R::Acquired, R::AlreadyRunning, "/tmp/run", "", false},
        // Only someone who may write to the user's home can do this: the
        // program then runs without the rule, and says why in each copy.
        {"the program's folder in the cache home another user's",
         [] {
             folder("/tmp/home/.cache", 0700, ::geteuid());
             folder("/tmp/home/.cache/tevrin", 0777, OtherUser);
         },
         R::Unavailable, R::Unavailable, "", "Not using /tmp/home/.cache/tevrin: " + planted, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Copy> copies = twoCopies(c.plant);
        ASSERT_EQ(copies.size(), 2u);
        const Copy& first = copies[0];
        const Copy& second = copies[1];
        EXPECT_EQ(first.result, static_cast<int>(c.first)) << first.said;
        EXPECT_EQ(second.result, static_cast<int>(c.second)) << second.said;
        if (c.first != R::Unavailable) {
            EXPECT_EQ(second.dir, first.dir) << "both copies look for the same lock";
            if (c.dir.empty())
                EXPECT_EQ(first.dir.rfind(LockFolderPrefix, 0), 0u) << first.dir;
            else
                EXPECT_EQ(first.dir, c.dir);
        }
        const std::pair<int, int> once{c.says.empty() ? 0 : 1, c.says.empty() ? 0 : 1};
        EXPECT_EQ(linesEndingIn(first.said, c.says), once) << first.said;
        const std::pair<int, int> secondOnce = c.secondSays ? once : std::pair<int, int>{0, 0};
        EXPECT_EQ(linesEndingIn(second.said, c.says), secondOnce) << second.said;
    }
}

} // namespace
} // namespace tevrin
