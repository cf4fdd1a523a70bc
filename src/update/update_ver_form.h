#pragma once

#include "update/update_records.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace vestamor {

class Database;

// The update notice: created hidden at the end of start-up, its timer starts the one update
// query of the run, and the reply (or the one stored from an earlier run) decides whether it
// shows.
class TUpdateVerForm : public QWidget {
    Q_OBJECT
public:
    // `conn` is the ledger whose settings rows keep the last reply and what was shown.
    explicit TUpdateVerForm(Database& conn, QWidget* owner = nullptr);
    ~TUpdateVerForm() override;

    // Starts the run's one query now, as the timer does ten seconds after start-up.
    void queryNow();
    void QueryDone();
    void QueryFailed();
    void ShowUpdateNotice();

    // What "现在下载" hands the address to; the system browser by default.
    using UrlOpener = std::function<bool(const QString&)>;
    void setUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }

    TReqPara ReqPara;
    TUpdateParam UpdateParam;

signals:
    // The reply (or the stored one) has been dealt with, whatever came of it.
    void updateCheckFinished();

private:
    void onDownloadClicked();
    void onCloseClicked();

    Database& conn_;
    UrlOpener opener_;
    bool queryStarted_ = false;

    // The controls keep the window layout's names (lbOldVer, lbNewVer, Label3, Memo1,
    // RzBitBtn1, btnClose, Timer1) as their objectName().
    QLabel* currentVersionLabel = nullptr;
    QLabel* newVersionLabel = nullptr;
    QLabel* contentCaption = nullptr;
    QPlainTextEdit* contentView = nullptr;
    QPushButton* downloadButton = nullptr;
    QPushButton* closeButton = nullptr;
    QTimer* queryTimer = nullptr;
};

// The run's one notice window, held by whoever made it (the main window); null before
// CreateUpdateNotice, after FreeUpdateNotice and once its owner has taken it down.
using UpdateNotice = QPointer<TUpdateVerForm>;

// Creates the hidden notice window into `notice` once per run (nothing when it holds one) and
// starts its ten-second timer. `owner` (the main window) keeps it above itself; the window is
// freed by FreeUpdateNotice, which must come before `conn` closes.
void CreateUpdateNotice(UpdateNotice& notice, Database& conn, QWidget* owner = nullptr);
// Destroys the notice window without waiting for a request still under way; its result is
// dropped. Call before the data connection closes.
void FreeUpdateNotice(UpdateNotice& notice);

}  // namespace vestamor
