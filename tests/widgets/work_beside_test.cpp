// A write run beside the window: the window's events go on while it runs, it runs on another
// thread, and what it throws comes back to the window's thread.

#include "widgets/work_beside.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vestamor;

TEST(RunBesideWindow, TheWindowsEventsGoOnWhileTheWorkRuns) {
    QWidget window;
    window.show();
    int ticks = 0;
    QTimer beat;
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout, [&ticks] { ++ticks; });
    beat.start();
    QThread* ranOn = nullptr;
    RunBesideWindow(&window, [&ranOn] {
        ranOn = QThread::currentThread();
        QThread::msleep(300);
    });
    EXPECT_NE(ranOn, QApplication::instance()->thread());
    // A blocked window would have seen no beat at all while the work slept.
    EXPECT_GE(ticks, 5);
}

TEST(RunBesideWindow, WhatTheWorkThrowsIsThrownAgainOnTheWindowsThread) {
    QWidget window;
    EXPECT_THROW(RunBesideWindow(&window, [] { throw std::runtime_error("refused"); }), std::runtime_error);
    int ran = 0;
    RunBesideWindow(&window, [&ran] { ++ran; });
    EXPECT_EQ(ran, 1);
}
