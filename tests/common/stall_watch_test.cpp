// The stall watch sees the window's event loop held up for longer than its threshold, says by
// which event, and sees nothing while the loop runs free.
#include "common/stall_watch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <thread>

#include <gtest/gtest.h>

using namespace vestamor;

namespace {

// Runs the event loop for `msecs`.
void RunLoopFor(int msecs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < msecs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(StallWatch, AnEventHandlerThatBlocksIsNamedWithHowLongItBlocked) {
    StallWatch watch(50);
    RunLoopFor(100);
    watch.clear();
    QObject slowWork;
    slowWork.setObjectName(QStringLiteral("slowWork"));
    QTimer::singleShot(0, &slowWork, [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); });
    RunLoopFor(300);
    // A machine busy with other work may add a stall of its own; the one of slowWork is there.
    const auto found = std::find_if(watch.stalls().begin(), watch.stalls().end(), [](const StallWatch::Stall& stall) {
        return stall.during.contains(QStringLiteral("slowWork"));
    });
    ASSERT_NE(found, watch.stalls().end()) << "no stall named slowWork among " << watch.stalls().size();
    EXPECT_GE(found->msecs, 120);
    EXPECT_LT(found->msecs, 1000);
    // It slept: the thread was held up without running.
    EXPECT_LT(found->ranMsecs, 60);
}

// Work that keeps the processor busy is told apart from a wait: the stall says the thread ran.
TEST(StallWatch, AStallSaysHowLongTheThreadRanInIt) {
    StallWatch watch(50);
    RunLoopFor(100);
    watch.clear();
    QObject busyWork;
    busyWork.setObjectName(QStringLiteral("busyWork"));
    QTimer::singleShot(0, &busyWork, [] {
        // Spins until the thread itself has run 150 ms, however busy the machine is.
        timespec start{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        for (;;) {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000 >= 150)
                break;
        }
    });
    RunLoopFor(400);
    const auto found = std::find_if(watch.stalls().begin(), watch.stalls().end(), [](const StallWatch::Stall& stall) {
        return stall.during.contains(QStringLiteral("busyWork"));
    });
    ASSERT_NE(found, watch.stalls().end());
    EXPECT_GE(found->ranMsecs, 120);
    EXPECT_LE(found->ranMsecs, found->msecs);
}

// Work the slow handler leaves behind runs before the heartbeat does: the stall is still put
// down to the handler that held the loop, not to the quick one that ran last.
TEST(StallWatch, TheStallIsNamedAfterTheSlowEventNotTheOneThatRanAfterIt) {
    StallWatch watch(50);
    RunLoopFor(100);
    watch.clear();
    QObject slowWork;
    slowWork.setObjectName(QStringLiteral("slowWork"));
    QObject quickWork;
    quickWork.setObjectName(QStringLiteral("quickWork"));
    QTimer::singleShot(0, &slowWork, [&quickWork] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        QMetaObject::invokeMethod(&quickWork, [] {}, Qt::QueuedConnection);
    });
    RunLoopFor(300);
    const auto longest = std::max_element(
        watch.stalls().begin(), watch.stalls().end(),
        [](const StallWatch::Stall& a, const StallWatch::Stall& b) { return a.msecs < b.msecs; });
    ASSERT_NE(longest, watch.stalls().end());
    EXPECT_TRUE(longest->during.contains(QStringLiteral("slowWork"))) << longest->during.toStdString();
}

// Handlers well under the threshold are no stall (the threshold is set high here, so that a machine
// busy with other tests cannot add one).
TEST(StallWatch, ShortWorkIsNoStall) {
    StallWatch watch(150);
    for (int i = 0; i < 10; ++i)
        QTimer::singleShot(i * 20, [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    RunLoopFor(400);
    EXPECT_TRUE(watch.stalls().isEmpty()) << watch.longestMsecs();
}

}  // namespace
