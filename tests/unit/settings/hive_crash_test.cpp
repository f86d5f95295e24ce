#include "hive_reg.h"
#include "hive_test_util.h"
#include "platform/linux/store/hive_file.h"

#include <QDir>
#include <csignal>
#include <ctime>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace tevrin {
namespace {

using test::TempConfig;

const QString Section = QStringLiteral("Crash");
constexpr int KeyCount = 8;
// Values are padded so the file spans several pages: a torn write would show.
const QString Padding = QString(600, QLatin1Char('x'));

QString keyName(int i)
{
    return QStringLiteral("K%1").arg(i);
}

QString valueOf(long round)
{
    return QString::number(round) + QLatin1Char('-') + Padding;
}

// The values of the keys as the file holds them; -1 for a missing or
// malformed one. The file must parse whole.
std::vector<long> storedRounds(const QString& hivePath)
{
    const HiveParse p = parseHive(test::readFile(hivePath));
    EXPECT_TRUE(p.clean());
    std::vector<long> rounds(KeyCount, -1);
    const HiveKey* key = test::findKey(p.root, {QStringLiteral("Crash")});
    if (!key)
        return rounds;
    for (int i = 0; i < KeyCount; ++i) {
        const HiveValue* v = key->value(keyName(i));
        if (!v || v->type != RegSz)
            continue;
        const QList<QByteArray> parts = v->data.split('-');
        bool ok = false;
        const long n = parts.value(0).toLong(&ok);
        if (ok && v->data == valueOf(n).toUtf8() + QByteArray(1, '\0'))
            rounds[static_cast<size_t>(i)] = n;
    }
    return rounds;
}

// After the k-th completed write of a writer that sets K0..K7 in turn to
// `first`, then to first + 1, ..., starting from `before`.
std::vector<long> stateAfter(const std::vector<long>& before, long first, long k)
{
    std::vector<long> s = before;
    for (long w = 0; w < k; ++w)
        s[static_cast<size_t>(w % KeyCount)] = first + w / KeyCount;
    return s;
}

[[noreturn]] void runWriter(const QString& hivePath, long first, int readyFd)
{
    test::HiveReg hive(hivePath);
    TMyReg& reg = hive.reg;
    reg.setRegKey("\\");
    for (long w = 0;; ++w) {
        reg.WriteString(Section.toStdString(),
                        keyName(static_cast<int>(w % KeyCount)).toStdString(),
                        valueOf(first + w / KeyCount).toStdString());
        if (w == 0) {
            const char c = 'w';
            if (::write(readyFd, &c, 1) != 1)
                ::_exit(2);
            ::close(readyFd);
        }
    }
}

// A writer killed at any instant leaves the file whole, each key with the
// value it had before the write under way or the one that write gave it.
TEST(HiveCrash, WriterKilledAtRandomMomentsLeavesOldOrNewValues)
{
    TempConfig cfg;
    std::vector<long> before(KeyCount, -1);
    std::mt19937 random(20261218);
    std::uniform_int_distribution<long> delayUs(0, 3000);
    constexpr int Kills = 200;
    long first = 1;
    for (int kill = 0; kill < Kills; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            runWriter(cfg.hivePath(), first, ready[1]);
        }
        ::close(ready[1]);
        char c = 0;
        const bool started = ::read(ready[0], &c, 1) == 1; // the first write is done
        ::close(ready[0]);
        // The moment of the kill is what is random here; nothing waits on time.
        const timespec pause{0, delayUs(random) * 1000};
        ::nanosleep(&pause, nullptr);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started) << "writer ended early, status " << status;

        const std::vector<long> now = storedRounds(cfg.hivePath());
        const long last = *std::max_element(now.begin(), now.end());
        ASSERT_GE(last, first) << "kill " << kill;
        bool matches = false;
        for (long k = 1; k <= (last - first + 1) * KeyCount && !matches; ++k)
            matches = stateAfter(before, first, k) == now;
        ASSERT_TRUE(matches) << "kill " << kill << ": the file holds no state the writer passed";
        before = now;
        first = last + 1;
    }
    EXPECT_TRUE(QDir(cfg.hiveFolder())
                    .entryList({QStringLiteral("registry.reg.bad-*")}, QDir::Files)
                    .isEmpty());
}

// Two processes writing different values into the same hive lose none.
TEST(HiveConcurrency, TwoWritersLoseNoValue)
{
    TempConfig cfg;
    constexpr int Writes = 150;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t children[2];
    for (int who = 0; who < 2; ++who) {
        children[who] = ::fork();
        ASSERT_GE(children[who], 0);
        if (children[who] == 0) {
            ::close(go[1]);
            char c;
            if (::read(go[0], &c, 1) != 0) // both start when the pipe closes
                ::_exit(2);
            test::HiveReg hive(cfg.hivePath());
            applyDesignValues(hive.reg);
            const std::string prefix = who == 0 ? "A" : "B";
            for (int i = 0; i < Writes; ++i)
                hive.reg.WriteString("Option", prefix + std::to_string(i),
                                     prefix + "-value-" + std::to_string(i));
            ::_exit(0);
        }
    }
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    const HiveParse p = parseHive(cfg.hiveBytes());
    ASSERT_TRUE(p.clean());
    const HiveKey* option =
        test::findKey(p.root, {QStringLiteral("Software"), QStringLiteral("Garrund Software"),
                               QStringLiteral("Tevrin"), QStringLiteral("Option")});
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->values().size(), static_cast<size_t>(2 * Writes));
    for (const char* prefix : {"A", "B"}) {
        for (int i = 0; i < Writes; ++i) {
            const QString name = QLatin1String(prefix) + QString::number(i);
            const HiveValue* v = option->value(name);
            ASSERT_NE(v, nullptr) << name.toStdString();
            EXPECT_EQ(
                v->data,
                (QLatin1String(prefix) + QStringLiteral("-value-") + QString::number(i)).toUtf8() +
                    QByteArray(1, '\0'));
        }
    }
}

} // namespace
} // namespace tevrin
