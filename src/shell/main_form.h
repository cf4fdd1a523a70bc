#pragma once

#include "data/database.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QMenu;
class QScrollArea;
class QTimer;
class QToolBar;
class QToolButton;

namespace vestamor {

class Dataset;

// The main window: it owns the one data connection and the run-wide state, and drives start-up
// and shutdown in a fixed order.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        // Folder of the ledger file; empty means the folder of the program.
        QString dataFolder;
    };

    explicit TForm1(Options options = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // The creation step. False when the program must end (the login was left).
    bool FormCreate();
    void FormShow();
    void FormClose();
    // The receiving half of NotifyMainWindow: identifier 8200 carries a zero-terminated text.
    void WMCopyData(int identifier, const QByteArray& data);
    void ShowTip(const QString& text);
    QString AboutText() const;
    void miHelpClick();
    void miAboutClick();

    // Run-wide state.
    Database conn;
    Dataset* qr = nullptr;
    QString LoginUser;
    int OperBatchNo = 0;
    bool Ready = false;
    bool FirstRun = false;
    bool DataFileOpen = false;

    // Status bar at the top.
    QLabel* edUserName = nullptr;
    QLabel* RzClockStatus1 = nullptr;
    QLabel* RzStatusPane1 = nullptr;
    // The strip of panels.
    QScrollArea* ScrollBox1 = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* RzSizePanel4 = nullptr;  // accounts
    QWidget* RzSizePanel2 = nullptr;  // statistics
    QWidget* RzSizePanel3 = nullptr;  // search
    QWidget* RzSizePanel5 = nullptr;  // entry editor
    QWidget* RzSizePanel1 = nullptr;  // settings lists
    QScrollArea* ScrollBox2 = nullptr;
    // Tip panel.
    QLabel* panelTip = nullptr;
    QTimer* timerTip = nullptr;
    // Toolbar at the bottom.
    QToolBar* toolBar = nullptr;
    QToolButton* btnAbout = nullptr;
    QMenu* aboutMenu = nullptr;
    QLabel* lbContact = nullptr;

    // Start-up steps that ask the user something; tests may replace them.
    std::function<void()> runGuide;
    std::function<bool(Dataset& query, QString& userName)> runLogin;
    // Why the data file could not be opened, when it could not.
    QString DataFileFailure;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    QWidget* makeStripPanel(const char* name, const char* headerName, const QString& title, int width);
    void updateClock();

    Options options_;
    bool closed_ = false;
    bool shownOnce_ = false;
};

}  // namespace vestamor
