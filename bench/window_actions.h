#pragma once

// The user's actions on the real main window over a lifetime ledger, as the window benchmark
// times them and the window's stall test checks them: the window started and signed in, each
// control reached by its name and driven with QTest's clicks and keys, and the moment each
// action is done, as the user sees it. Only the start waits (for the window to show); for the
// actions' answers the benchmark and the test each wait their own way.

#include "data/dataset.h"
#include "ledger/entry_draft.h"
#include "ledger/fina_edit_panel.h"
#include "login/login_users.h"
#include "reports/fina_find.h"
#include "reports/fina_find_panel.h"
#include "reports/fina_stat_panel.h"
#include "reports/report_controls.h"
#include "shell/main_form.h"
#include "widgets/data_grid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>

namespace vestamor::window_actions {

// The child named `name` (its objectName); a missing one is a fault of the caller's names, and
// nothing after it would mean anything.
template <typename T>
T* Named(const QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child) {
        std::fprintf(stderr, "no control named %s\n", name);
        std::abort();
    }
    return child;
}

// Signs in as the default user with the default password "123", checked as the login dialog
// checks it.
inline bool SignInAsDefaultUser(Database& conn, QString& userName) {
    for (const LoginUser& user : ReadLoginUsers(conn)) {
        if (user.name == QStringLiteral("管理员") && PasswordAccepted(user, QStringLiteral("123"))) {
            userName = user.name;
            return true;
        }
    }
    return false;
}

// Starts `form` on its ledger as the program does, shows it at a laptop's size and lets the
// day's backup copy finish first: it reads the whole file on a thread of its own once a day.
inline bool StartWindow(TForm1& form) {
    form.runGuide = [] {};
    form.runLogin = SignInAsDefaultUser;
    if (!form.FormCreate() || !form.DataFileOpen)
        return false;
    form.resize(1366, 768);
    form.show();
    QApplication::setActiveWindow(&form);
    form.activateWindow();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    if (form.dailyBackup)
        form.dailyBackup->wait();
    return true;
}

// Chinese is typed through the input method, which hands the field the finished word; QTest's
// key clicks know only the keys of a Latin keyboard.
inline void TypeChinese(QWidget* field, const QString& text) {
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QApplication::sendEvent(field, &typed);
}

// --- The search panel ------------------------------------------------------------------------

inline QTableView* SearchView(TForm1& form) { return form.search()->resultsPart()->view(); }
inline const Dataset& SearchRows(TForm1& form) { return *form.search()->results(); }
inline QLabel* SearchState(TForm1& form) { return Named<QLabel>(form.search(), "lbFindState"); }

// Brings the search panel into view from the toolbar, then sets its filters: both directions,
// the days given, every account, category and beneficiary, and the memo text.
inline void SetSearchFilters(TForm1& form, const QDate& from, const QDate& to, const QString& memo) {
    QTest::mouseClick(Named<QToolButton>(&form, "btnFind"), Qt::LeftButton);
    QTest::mouseClick(Named<RadioGroup>(form.search(), "rgBusiDirFind")->button(FindAll), Qt::LeftButton);
    Named<QDateEdit>(form.search(), "dt11find")->setDate(from);
    Named<QDateEdit>(form.search(), "dt12find")->setDate(to);
    auto* memoEdit = Named<QLineEdit>(form.search(), "edMemoFind");
    memoEdit->setFocus();
    memoEdit->selectAll();
    QTest::keyClick(memoEdit, Qt::Key_Delete);
    if (!memo.isEmpty())
        TypeChinese(memoEdit, memo);
}

inline void ClickSearch(TForm1& form) {
    QTest::mouseClick(Named<QToolButton>(form.search(), "RzBitBtn3"), Qt::LeftButton);
}

// The list shows its first rows, or has said that nothing was found.
inline bool SearchShowsFirstRows(TForm1& form) {
    return SearchRows(form).recordCount() > 0 || !form.search()->isSearching();
}

// The count and the footer's sums of everything found have arrived.
inline bool SearchShowsTotals(TForm1& form) {
    return !form.search()->isSearching() && SearchRows(form).hasTotals() &&
           SearchState(form)->text() == QStringLiteral("共 %1 条").arg(SearchRows(form).totalCount());
}

inline void PressInSearchList(TForm1& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QTableView* view = SearchView(form);
    if (!view->hasFocus())
        view->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(view, key, modifiers);
}

// The list stands on row `recNo` (from 1), the view's current row with it.
inline bool SearchStandsOn(TForm1& form, int recNo) {
    return SearchRows(form).recordCount() >= recNo && SearchRows(form).recNo() == recNo &&
           SearchView(form)->currentIndex().row() == recNo - 1;
}

// The search list's own pop-up entries: "导出…" (gridExportAction), "导出PDF…" (gridPdfAction),
// "打印预览…" (gridPreviewAction), "打印…" (gridPrintAction).
inline QAction* SearchAction(TForm1& form, const char* name) { return Named<QAction>(form.search(), name); }

// Answers the program's save dialog while it lives, as a user would who types `path` and presses
// 保存: it waits for the dialog to come up and saves under that name.
class SaveDialogAnswerer {
public:
    explicit SaveDialogAnswerer(QString path) : path_(std::move(path)) {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] { answer(); });
        poll_.start();
    }
    int answered() const { return answered_; }

private:
    void answer() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (!dialog || !dialog->isVisible() || dialog->acceptMode() != QFileDialog::AcceptSave)
                continue;
            dialog->selectFile(path_);
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
            ++answered_;
            return;
        }
    }
    QString path_;
    QTimer poll_;
    int answered_ = 0;
};

// The lines of a text file, counted by their ends.
inline long long LinesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    long long lines = 0;
    while (!file.atEnd())
        lines += file.read(1 << 20).count('\n');
    return lines;
}

// --- The statistics panel --------------------------------------------------------------------

inline QTableView* StatView(TForm1& form) { return form.statistics()->gridPart()->view(); }

// Puts the month selectors on `firstYear`-1 to `lastYear`-12 and the year selectors on
// `firstYear` to `lastYear` without counting anything yet: a change of a selector counts at
// once, and the timed click on the kind must be the first read of these periods.
inline void SetStatPeriods(TForm1& form, int firstYear, int lastYear) {
    QTest::mouseClick(Named<QToolButton>(&form, "btnStat"), Qt::LeftButton);
    const struct {
        const char* name;
        QString text;
    } choices[] = {{"dt21", QString::number(firstYear)}, {"dt22", QStringLiteral("1")},
                   {"dt23", QString::number(lastYear)},  {"dt24", QStringLiteral("12")},
                   {"dt31", QString::number(firstYear)}, {"dt32", QString::number(lastYear)}};
    for (const auto& choice : choices) {
        auto* list = Named<QComboBox>(form.statistics(), choice.name);
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(list->findText(choice.text));
    }
}

// "月统计" (StatKind::Month) or "年度统计" (StatKind::Year).
inline void ClickStatKind(TForm1& form, StatKind kind) {
    QTest::mouseClick(Named<QRadioButton>(form.statistics(), kind == StatKind::Month ? "RadioButton2" : "RadioButton3"),
                      Qt::LeftButton);
}

inline bool StatShows(TForm1& form, StatKind kind, int periods) {
    const Dataset& rows = *form.statistics()->statRows;
    return form.statistics()->statKind() == kind && rows.isOpen() && rows.recordCount() == periods &&
           rows.integer(QStringLiteral("nType")) == static_cast<int>(kind);
}

// --- The entry editor ------------------------------------------------------------------------

inline const Dataset& RecentRows(TForm1& form) { return *Named<Dataset>(form.editor(), "qrFinaEditHist"); }
inline QTableView* RecentView(TForm1& form) { return form.editor()->recentPart()->view(); }

// A new expense of `amount` yuan on the first account, dated `day`, typed into the editor after
// the toolbar brought it into view.
inline void TypeNewEntry(TForm1& form, const QDate& day, const QString& amount) {
    QTest::mouseClick(Named<QToolButton>(&form, "btnFinaEdit"), Qt::LeftButton);
    auto* amountEdit = Named<QLineEdit>(form.editor(), "RzDBNumericEdit2");
    amountEdit->setFocus();
    amountEdit->selectAll();
    QTest::keyClicks(amountEdit, amount);
    Named<QDateEdit>(form.editor(), "RzDBDateTimeEdit2")->setDate(day);
}

inline void ClickSave(TForm1& form) {
    QTest::mouseClick(Named<QPushButton>(form.editor(), "RzBitBtn7"), Qt::LeftButton);
}

inline void ClickUndo(TForm1& form) {
    QTest::mouseClick(Named<QPushButton>(form.editor(), "btnUndo"), Qt::LeftButton);
}

// The editor stands ready on a blank new entry.
inline bool EditorReady(TForm1& form) {
    return form.editor()->draftPart().holds() == EditorHolds::NewEntry &&
           Named<QLabel>(form.editor(), "lbFinaEditOper")->text() == QStringLiteral("新增");
}

// The recent list holds exactly the entries `ids`, in any order.
inline bool RecentListHolds(TForm1& form, const QList<int>& ids) {
    const Dataset& rows = RecentRows(form);
    if (rows.recordCount() != ids.size())
        return false;
    const int id = rows.fieldIndex(QStringLiteral("ID"));
    for (int r = 0; r < rows.recordCount(); ++r)
        if (!ids.contains(rows.valueAt(r, id).toInt()))
            return false;
    return true;
}

// The search list's count says `count` and nothing is still being read.
inline bool SearchCountIs(TForm1& form, int count) {
    return SearchShowsTotals(form) && SearchRows(form).totalCount() == count;
}

// --- The process ------------------------------------------------------------------------------

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
inline long long StatusKiB(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<int>(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Starts the peak resident memory (VmHWM) afresh from what the process holds now.
inline void ResetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

}  // namespace vestamor::window_actions
