#pragma once

#include "update/update_records.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace vestamor {

// Replies beyond this are not read: the service's answer is a few kilobytes.
inline constexpr qint64 kMaxReplyBytes = 1024 * 1024;
inline constexpr int kRequestTimeLimitMs = 30'000;

// The request address built on the setting VESTAMOR_SITE (base address such as
// http://127.0.0.1:8080). Empty when the setting is unset or not an http/https address: then
// nothing is sent at all.
QString UpdateRequestUrl();

// Fetches the update reply on its own thread: the HTTP exchange and the decoding of the body,
// nothing else. It never touches the data connection or a window.
class UpdateWorker : public QObject {
    Q_OBJECT
public:
    explicit UpdateWorker(const QString& url);
    ~UpdateWorker() override;

    // Workers alive in the program; lets a test see that a cancelled one really ends.
    static int LiveCount();

public slots:
    void run();
    // Drops the request: the owner is gone and nobody will read the result.
    void cancel();

signals:
    void finished(bool ok, int code, const QString& text);

private:
    void onReadyRead();
    void onReplyFinished();
    void finish(bool ok, int code, const QString& text);

    QString url_;
    QNetworkAccessManager* manager_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    QTimer* deadline_ = nullptr;
    QByteArray body_;
    bool tooLarge_ = false;
    bool done_ = false;
};

// Starts one worker thread on `request.Url`. Its result reaches `request.Resp` on the thread of
// `context` (which owns `request`), then OnSuccess runs, or OnFail when the request failed or
// OnSuccess threw. Destroying `context` cancels the request and drops a late result; nothing
// waits for the thread.
void StartUpdateWorker(TReqPara& request, QObject* context);

}  // namespace vestamor
