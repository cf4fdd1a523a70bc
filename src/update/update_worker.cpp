#include "update/update_worker.h"

#include "common/log_categories.h"
#include "update/update_reply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <exception>

namespace vestamor {

namespace {
std::atomic<int> liveWorkers{0};
}

QString UpdateRequestUrl() {
    QString base = qEnvironmentVariable("VESTAMOR_SITE").trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    if (base.isEmpty())
        return QString();
    // Only the web: a file: or other scheme here would make the request read something else.
    const QUrl url(base, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString();
    return base + QStringLiteral("/soft/update.php?softno=%1").arg(kSoftNo);
}

UpdateWorker::UpdateWorker(const QString& url) : url_(url) { ++liveWorkers; }

UpdateWorker::~UpdateWorker() { --liveWorkers; }

int UpdateWorker::LiveCount() { return liveWorkers.load(); }

void UpdateWorker::run() {
    manager_ = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(url_)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Vestamor/%1").arg(kCurrentVersion));
    request.setTransferTimeout(kRequestTimeLimitMs);
    reply_ = manager_->get(request);
    // The headers can still arrive after a cancel has let go of reply_: look at the reply that
    // sent them, and only while it is still the one being read.
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply_ != reply)
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxReplyBytes) {
            tooLarge_ = true;
            reply->abort();
        }
    });
    connect(reply_, &QNetworkReply::readyRead, this, &UpdateWorker::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &UpdateWorker::onReplyFinished);

    // The transfer timeout only counts silence; a trickling server must not hold us either.
    deadline_ = new QTimer(this);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        if (reply_)
            reply_->abort();
    });
    deadline_->start(kRequestTimeLimitMs);
}

void UpdateWorker::onReadyRead() {
    if (!reply_ || tooLarge_ || !reply_->isOpen())
        return;
    body_ += reply_->read(kMaxReplyBytes + 1 - body_.size());
    if (body_.size() > kMaxReplyBytes) {
        tooLarge_ = true;
        body_.clear();
        reply_->abort();
    }
}

void UpdateWorker::onReplyFinished() {
    QNetworkReply* reply = reply_;
    if (!reply)
        return;
    onReadyRead();
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && !tooLarge_;
    if (!ok) {
        qCInfo(lcUpdate) << "更新查询失败:" << (tooLarge_ ? QStringLiteral("回复超过上限") : reply->errorString())
                         << "HTTP" << code;
    }
    reply_ = nullptr;
    reply->deleteLater();
    if (deadline_)
        deadline_->stop();
    finish(ok, code, ok ? DecodeReplyBody(body_) : QString());
}

void UpdateWorker::cancel() {
    done_ = true;  // nothing is handed over any more
    if (reply_)
        reply_->abort();
    thread()->quit();
}

void UpdateWorker::finish(bool ok, int code, const QString& text) {
    if (!done_) {
        done_ = true;
        emit finished(ok, code, text);
    }
    thread()->quit();
}

void StartUpdateWorker(TReqPara& request, QObject* context) {
    auto* thread = new QThread;
    auto* worker = new UpdateWorker(request.Url);
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, &UpdateWorker::run);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(context, &QObject::destroyed, worker, &UpdateWorker::cancel);

    // Queued onto the owner's thread; the connection dies with the owner, so a result that
    // arrives after it is gone is simply never delivered.
    TReqPara* req = &request;
    QObject::connect(worker, &UpdateWorker::finished, context, [req](bool ok, int code, const QString& text) {
        req->Resp.Code = code;
        req->Resp.Text = text;
        if (ok) {
            try {
                if (req->OnSuccess)
                    req->OnSuccess();
                return;
            } catch (const std::exception& e) {
                // a failure while storing or showing takes the failure path
                qCInfo(lcUpdate) << "更新回复无法保存或显示, 改用保存的回复:" << e.what();
            } catch (...) {
                qCInfo(lcUpdate) << "更新回复无法保存或显示, 改用保存的回复";
            }
        }
        try {
            if (req->OnFail)
                req->OnFail();
        } catch (...) {
            // the update check ends here, silently
            qCInfo(lcUpdate) << "读取保存的更新回复出错";
        }
    }, Qt::QueuedConnection);
    thread->start();
}

}  // namespace vestamor
