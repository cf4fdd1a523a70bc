#include "common/stall_watch.h"

#include "common/log_categories.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>

#include <algorithm>
#include <ctime>

namespace vestamor {

namespace {

// Beats often enough to see a gap of the threshold to within a few milliseconds, seldom enough
// to cost nothing.
constexpr int kBeatMsecs = 10;
constexpr int kStallsKept = 1000;

// The processor time the calling thread has used, in nanoseconds.
qint64 ThreadRanNsecs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

QString DescribeEvent(QObject* receiver, int type) {
    if (!receiver)
        return QStringLiteral("(未知)");
    const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    QString what = QString::fromLatin1(receiver->metaObject()->className());
    if (!receiver->objectName().isEmpty())
        what += QLatin1Char(' ') + receiver->objectName();
    return what + QStringLiteral(": ") + (typeName ? QString::fromLatin1(typeName) : QString::number(type));
}

}  // namespace

StallWatch::StallWatch(int thresholdMsecs, QObject* parent) : QObject(parent), threshold_(thresholdMsecs) {
    heartbeat_.setTimerType(Qt::PreciseTimer);
    heartbeat_.setInterval(kBeatMsecs);
    connect(&heartbeat_, &QTimer::timeout, this, &StallWatch::beat);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    sinceBeat_.start();
    ranAtBeatNsecs_ = ThreadRanNsecs();
    heartbeat_.start();
}

StallWatch::~StallWatch() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

qint64 StallWatch::longestMsecs() const {
    qint64 longest = 0;
    for (const Stall& stall : stalls_)
        longest = std::max(longest, stall.msecs);
    return longest;
}

bool StallWatch::eventFilter(QObject* receiver, QEvent* event) {
    // Only the kind of event, its receiver and when it began are noted: the description is made
    // only for a stall.
    if (receiver != &heartbeat_) {
        settleRunning();
        running_ = receiver;
        runningType_ = event->type();
    }
    return false;
}

void StallWatch::settleRunning() {
    // An event held the loop until the next one began (or the beat came): the longest of them
    // since the last beat is the one a stall is put down to.
    const qint64 now = sinceBeat_.elapsed();
    const qint64 took = now - runningSince_;
    runningSince_ = now;
    if (took >= longestTook_) {
        longestTook_ = took;
        longest_ = running_;
        longestType_ = runningType_;
    }
}

void StallWatch::beat() {
    settleRunning();
    const qint64 gap = sinceBeat_.restart();
    const qint64 ranNsecs = ThreadRanNsecs();
    const qint64 ran = (ranNsecs - ranAtBeatNsecs_) / 1'000'000;
    ranAtBeatNsecs_ = ranNsecs;
    // A beat comes every kBeatMsecs when the loop is free; what lies beyond that was a stall.
    const qint64 held = gap - kBeatMsecs;
    if (held > threshold_) {
        Stall stall{held, DescribeEvent(longest_, longestType_), std::min(ran, held)};
        qCInfo(lcStall).noquote() << "窗口停顿" << stall.msecs << "毫秒 (其中运行" << stall.ranMsecs << "毫秒), 正在处理"
                                  << stall.during;
        if (stalls_.size() >= kStallsKept)
            stalls_.removeFirst();
        stalls_.append(stall);
        emit stalled(stall.msecs, stall.during);
    }
    running_ = nullptr;
    runningType_ = 0;
    runningSince_ = 0;
    longest_ = nullptr;
    longestType_ = 0;
    longestTook_ = 0;
}

}  // namespace vestamor
