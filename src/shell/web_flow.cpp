/*
 * Builds the page address from the VESTAMOR_SITE setting and sends one GET for it, with the
 * program's version in the query and the user agent. The reply is never read: once it finishes it
 * is released and finished() is emitted.
 */
#include "shell/web_flow.h"

#include "common/maker.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace vestamor {

WebFlowView::WebFlowView(QObject* parent) : QObject(parent) {}

QUrl WebFlowView::PageAddress(const QString& site) {
    QUrl base(site.trimmed());
    const QString scheme = base.scheme().toLower();
    // Only absolute http or https addresses with a host are taken; "example.com" without a scheme
    // parses as a bare path, has no host and gives an empty address.
    if (!base.isValid() || base.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    QString path = base.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    base.setPath(path + QStringLiteral("/vestamor/flow.html"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ver"), kCurrentVersion);
    base.setQuery(query);
    return base;
}

QUrl WebFlowView::PageAddress() { return PageAddress(QString::fromLocal8Bit(qgetenv("VESTAMOR_SITE"))); }

bool WebFlowView::Navigate() {
    const QUrl address = PageAddress();
    if (address.isEmpty())
        return false;
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Vestamor/%1").arg(kCurrentVersion));
    request.setTransferTimeout(30000);
    reply_ = network_->get(request);
    // reply_ is cleared before finished() is emitted, so pendingReply() is already null inside its
    // handlers.
    connect(reply_, &QNetworkReply::finished, this, [this] {
        reply_->deleteLater();
        reply_ = nullptr;
        Q_EMIT finished();
    });
    return true;
}

}  // namespace vestamor
