#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

namespace vestamor {

// Watches the window's event loop for stalls: a heartbeat on the interface thread notices every
// gap longer than the threshold between two beats, a time in which the window could neither
// paint nor take a key. Each is logged under "vestamor.stall" (silent unless asked for, e.g.
// QT_LOGGING_RULES="vestamor.stall=true") with the event that took longest in the gap, and kept
// for benchmarks and tests to read.
class StallWatch : public QObject {
    Q_OBJECT
public:
    struct Stall {
        qint64 msecs = 0;
        QString during;  // "QPushButton saveButton: MouseButtonRelease"
        // Of that time, how long the interface thread ran: far less means it waited for the
        // processor (a machine busy with other work) or for the disk, not that it worked.
        qint64 ranMsecs = 0;
    };

    explicit StallWatch(int thresholdMsecs = 50, QObject* parent = nullptr);
    ~StallWatch() override;

    // The stalls seen so far, oldest first (the newest thousand).
    const QVector<Stall>& stalls() const { return stalls_; }
    qint64 longestMsecs() const;
    void clear() { stalls_.clear(); }

signals:
    void stalled(qint64 msecs, const QString& during);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    void beat();
    void settleRunning();

    int threshold_;
    QTimer heartbeat_;
    QElapsedTimer sinceBeat_;
    qint64 ranAtBeatNsecs_ = 0;
    // The event being handled (other than the heartbeat's own) and when it began, in
    // milliseconds since the last beat; the one that took longest since the last beat.
    QPointer<QObject> running_;
    int runningType_ = 0;
    qint64 runningSince_ = 0;
    QPointer<QObject> longest_;
    int longestType_ = 0;
    qint64 longestTook_ = 0;
    QVector<Stall> stalls_;
};

}  // namespace vestamor
