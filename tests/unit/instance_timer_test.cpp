// The single-instance marker and the interval-as-switch timer.
#include "app/timer.h"
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Claim = plat::InstanceMarker::Claim;

std::string uniqueName() {
    return "pinply-test-marker-" + std::to_string(getpid());
}

TEST(InstanceMarker, OneHolderAtATimeAndGoneWithTheProcess) {
    const std::string name = uniqueName();
    {
        plat::InstanceMarker first, second;
        EXPECT_EQ(first.claim(name), Claim::Created);
        EXPECT_EQ(second.claim(name), Claim::Taken);
        first.release();
        EXPECT_EQ(second.claim(name), Claim::Created);
    }
    // A holder that is killed leaves no marker behind.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::InstanceMarker m;
        const char ok = m.claim(name) == Claim::Created ? 'y' : 'n';
        [[maybe_unused]] auto n = write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    plat::InstanceMarker probe;
    EXPECT_EQ(probe.claim(name), Claim::Taken);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(probe.claim(name), Claim::Created);
}

TEST(InstanceMarker, TwentySimultaneousClaimsLeaveOne) {
    const std::string name = uniqueName() + "-race";
    int go[2], results[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(results), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 20; ++i) {
        const pid_t c = fork();
        ASSERT_GE(c, 0);
        if (c == 0) {
            close(go[1]);
            char b;
            [[maybe_unused]] auto r = read(go[0], &b, 1); // all start together
            plat::InstanceMarker m;
            const char out = m.claim(name) == Claim::Created ? 'c' : 't';
            [[maybe_unused]] auto w = write(results[1], &out, 1);
            usleep(300000); // hold it while the others try
            _exit(0);
        }
        children.push_back(c);
    }
    close(go[0]);
    close(go[1]); // EOF releases every child at once
    int created = 0;
    for (int i = 0; i < 20; ++i) {
        char b = 0;
        ASSERT_EQ(read(results[0], &b, 1), 1);
        created += b == 'c';
    }
    for (pid_t c : children)
        waitpid(c, nullptr, 0);
    EXPECT_EQ(created, 1);
}

TEST(TTimer, IntervalIsTheSwitch) {
    TTimer t;
    int ticks = 0;
    t.OnTimer = [&] { ++ticks; };
    EXPECT_FALSE(t.running());

    t.SetInterval(10000);
    EXPECT_TRUE(t.running());
    QTest::qWait(300);
    // The same interval again changes nothing: the running timer keeps its phase.
    t.SetInterval(10000);
    EXPECT_LE(t.remainingTime(), 9800);
    // A different interval starts it afresh with that period.
    t.SetInterval(20000);
    EXPECT_GT(t.remainingTime(), 19000);
    EXPECT_EQ(t.Interval(), 20000);

    t.SetInterval(30);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 2000);
    t.SetInterval(0);
    EXPECT_FALSE(t.running());
    const int stoppedAt = ticks;
    QTest::qWait(150);
    EXPECT_EQ(ticks, stoppedAt);
    // Stopped, the interval it last ran with starts it again.
    t.SetInterval(30);
    EXPECT_TRUE(t.running());
}

} // namespace
