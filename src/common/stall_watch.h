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
// QT_LOGGING_RULES="vestamor.stall=true") with the event that was being handled when the gap
// began, and kept for benchmarks and tests to read.
class StallWatch : public QObject {
    Q_OBJECT
public:
    struct Stall {
        qint64 msecs = 0;
        QString during;  // "QPushButton saveButton: MouseButtonRelease"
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

    int threshold_;
    QTimer heartbeat_;
    QElapsedTimer sinceBeat_;
    // The newest event handed out since the last beat, other than the heartbeat's own.
    QPointer<QObject> lastReceiver_;
    int lastEventType_ = 0;
    QVector<Stall> stalls_;
};

}  // namespace vestamor
