#pragma once

#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace vestamor {

// Stands where the maker's page was embedded out of sight: it asks the site for the page with
// the program's version and lets the answer go. Nobody sees the page, so no browser engine is
// started for it. Without the site setting it asks nothing at all.
class WebFlowView : public QObject {
    Q_OBJECT
public:
    explicit WebFlowView(QObject* parent = nullptr);
    // The page address for the site in VESTAMOR_SITE; empty when the setting is unset or unusable.
    static QUrl PageAddress();
    static QUrl PageAddress(const QString& site);
    // Starts the request; false when there is nothing to ask.
    bool Navigate();
    QNetworkReply* pendingReply() const { return reply_; }

Q_SIGNALS:
    void finished();

private:
    QNetworkAccessManager* network_ = nullptr;
    QNetworkReply* reply_ = nullptr;
};

}  // namespace vestamor
