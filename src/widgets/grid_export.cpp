#include "widgets/grid_export.h"

#include "common/message_boxes.h"
#include "common/money.h"
#include "common/work_priority.h"
#include "data/database.h"
#include "widgets/work_beside.h"
#include "widgets/xlsx_sheet.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <atomic>
#include <filesystem>
#include <system_error>

namespace vestamor {

namespace {

// Rows between two looks at the progress: often enough for a prompt "取消", seldom enough to
// cost nothing.
constexpr qint64 kProgressStep = 1024;

// How often the dialog shows how far an export beside the window has come.
constexpr int kShowEveryMs = 40;

// The folder of the last file saved from a window is kept on the window itself: each window of
// the run proposes where its own last export went, and nothing outlives the window.
constexpr char kLastFolderProperty[] = "vestamorLastSaveFolder";

QString LastFolder(const QWidget* parent) {
    return parent ? parent->window()->property(kLastFolderProperty).toString() : QString();
}

bool Report(const ExportProgress& progress, qint64 rows) { return !progress || progress(rows); }

ExportOutcome Failed(const QString& error) {
    ExportOutcome outcome;
    outcome.status = ExportOutcome::Status::Failed;
    outcome.error = error;
    return outcome;
}

ExportOutcome Cancelled(qint64 rows) {
    ExportOutcome outcome;
    outcome.status = ExportOutcome::Status::Cancelled;
    outcome.rows = rows;
    return outcome;
}

// CSV: the file is QSaveFile's temporary until commit() renames it over the target.
ExportOutcome WriteCsv(RowSource& source, const QString& path, const ExportProgress& progress) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failed(QStringLiteral("无法创建文件 %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray buffer("\xEF\xBB\xBF");
    auto addLine = [&buffer](const QStringList& fields) {
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0)
                buffer += ',';
            buffer += CsvField(fields[i]);
        }
        buffer += "\r\n";
    };
    auto flush = [&file, &buffer] {
        const bool ok = file.write(buffer) == buffer.size();
        buffer.clear();
        return ok;
    };
    auto lineOf = [&source](const QVariantList& values) {
        QStringList fields;
        fields.reserve(source.columns.size());
        for (int i = 0; i < source.columns.size(); ++i)
            fields << SpreadsheetCellText(source.columns[i], values.value(i));
        return fields;
    };

    QStringList titles;
    for (const ExportColumn& column : std::as_const(source.columns))
        titles << column.title;
    addLine(titles);
    qint64 rows = 0;
    QVariantList row;
    while (source.next && source.next(row)) {
        addLine(lineOf(row));
        ++rows;
        if (rows % kProgressStep == 0) {
            if (!flush())
                return Failed(QStringLiteral("写入文件失败: %1").arg(file.errorString()));
            if (!Report(progress, rows)) {
                file.cancelWriting();
                return Cancelled(rows);
            }
        }
    }
    if (!source.footer.isEmpty())
        addLine(lineOf(source.footer));
    if (!flush())
        return Failed(QStringLiteral("写入文件失败: %1").arg(file.errorString()));
    if (!Report(progress, rows)) {
        file.cancelWriting();
        return Cancelled(rows);
    }
    if (!file.commit())
        return Failed(QStringLiteral("保存文件失败: %1").arg(file.errorString()));
    ExportOutcome outcome;
    outcome.status = ExportOutcome::Status::Written;
    outcome.rows = rows;
    return outcome;
}

double SheetWidth(const ExportColumn& column) {
    switch (column.kind) {
    case ExportKind::Amount:
        return 14;
    case ExportKind::Integer:
        return 8;
    case ExportKind::Date:
        return 20;
    case ExportKind::Text:
        break;
    }
    // A Chinese character takes about two widths of a digit.
    return qBound(10.0, 2.0 * column.title.size() + 2, 40.0);
}

bool WriteSheetRow(XlsxSheet& sheet, int line, const QList<ExportColumn>& columns, const QVariantList& values,
                   bool bold) {
    for (int c = 0; c < columns.size(); ++c) {
        const ExportColumn& column = columns[c];
        const QVariant value = values.value(c);
        XlsxCellStyle style;
        style.bold = bold;
        style.color = column.color;
        if (!value.isValid() || value.isNull())
            continue;
        bool ok = true;
        if (value.metaType() == QMetaType::fromType<Money>()) {
            const Money amount = value.value<Money>();
            style.amount = true;
            // A zero amount is left blank, as the list shows it.
            if (!amount.isZero() || column.kind != ExportKind::Amount)
                ok = sheet.writeNumber(line, c, amount.toDouble(), style);
        } else if (IsExportedNumber(column, value)) {
            ok = sheet.writeNumber(line, c, static_cast<double>(value.toLongLong()), style);
        } else {
            const QString text = value.toString();
            if (!text.isEmpty())
                ok = sheet.writeText(line, c, text, style);
        }
        if (!ok)
            return false;
    }
    return true;
}

// Excel: libxlsxwriter writes the whole workbook at close under the temporary name, which is
// then renamed over the target.
ExportOutcome WriteXlsx(RowSource& source, const QString& path, const ExportProgress& progress) {
    const QFileInfo target(path);
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.completeBaseName() +
                             QStringLiteral(".XXXXXX.part"));
    if (!temporary.open())
        return Failed(QStringLiteral("无法创建文件 %1: %2").arg(QDir::toNativeSeparators(path), temporary.errorString()));
    temporary.close();
    const QString temporaryPath = temporary.fileName();

    qint64 rows = 0;
    {
        XlsxSheet sheet(temporaryPath);
        for (int c = 0; c < source.columns.size(); ++c) {
            sheet.setColumnWidth(c, SheetWidth(source.columns[c]));
            XlsxCellStyle bold;
            bold.bold = true;
            sheet.writeText(0, c, source.columns[c].title, bold);
        }
        sheet.freezeRows(1);
        QVariantList row;
        while (source.next && source.next(row)) {
            if (!WriteSheetRow(sheet, static_cast<int>(std::min<qint64>(rows + 1, XlsxSheet::kMaxRows)), source.columns,
                               row, false))
                return Failed(sheet.error());
            ++rows;
            if (rows % kProgressStep == 0 && !Report(progress, rows))
                return Cancelled(rows);
        }
        if (!source.footer.isEmpty() &&
            !WriteSheetRow(sheet, static_cast<int>(std::min<qint64>(rows + 1, XlsxSheet::kMaxRows)), source.columns,
                           source.footer, true))
            return Failed(sheet.error());
        if (!Report(progress, rows))
            return Cancelled(rows);
        if (!sheet.close())
            return Failed(sheet.error());
    }

    // The new file gets the permissions the old one had, or those of any new file.
    const QFileDevice::Permissions permissions =
        target.exists() ? QFile::permissions(path)
                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(temporaryPath, permissions);
    std::error_code failure;
    std::filesystem::rename(std::filesystem::path(temporaryPath.toStdString()), std::filesystem::path(path.toStdString()),
                            failure);
    if (failure)
        return Failed(QStringLiteral("保存文件失败: %1").arg(QString::fromLocal8Bit(failure.message().c_str())));
    temporary.setAutoRemove(false);
    ExportOutcome outcome;
    outcome.status = ExportOutcome::Status::Written;
    outcome.rows = rows;
    return outcome;
}

QString AskSaveFile(QWidget* parent, const QString& caption, const QString& proposed, const QString& filters) {
    QFileDialog dialog(parent, caption, proposed, filters);
    dialog.setObjectName(QStringLiteral("saveFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(proposed);
    const QString wantedSuffix = QFileInfo(proposed).suffix().toLower();
    for (const QString& filter : dialog.nameFilters())
        if (filter.contains(QStringLiteral("*.") + wantedSuffix))
            dialog.selectNameFilter(filter);
    // The suffix follows the kind of file chosen in the list.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        const int star = filter.indexOf(QStringLiteral("*."));
        if (star >= 0)
            dialog.setDefaultSuffix(filter.mid(star + 2).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(' '), 0, 0));
    });
    dialog.setDefaultSuffix(wantedSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

}  // namespace

ExportFormat ExportFormatOf(const QString& path) {
    return QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0 ? ExportFormat::Xlsx
                                                                                            : ExportFormat::Csv;
}

QByteArray CsvField(const QString& text) {
    const bool quote = text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(',')) ||
                       text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
                       (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quote)
        return text.toUtf8();
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return '"' + quoted.toUtf8() + '"';
}

ExportOutcome WriteRows(RowSource& source, const QString& path, const ExportProgress& progress) {
    try {
        PrepareRows(source);
    } catch (const DbError& e) {
        return Failed(e.text());
    }
    return ExportFormatOf(path) == ExportFormat::Xlsx ? WriteXlsx(source, path, progress)
                                                      : WriteCsv(source, path, progress);
}

namespace {

// The dialog counts in thousands of rows where the count would not fit its range.
qint64 ScaleOf(qint64 total) { return total > 1'000'000'000 ? 1000 : 1; }

void ShowWritten(QProgressDialog& dialog, qint64 total, qint64 rows) {
    const qint64 scale = ScaleOf(total);
    const int maximum = total >= 0 ? static_cast<int>(total / scale) : 0;
    if (dialog.maximum() != maximum)
        dialog.setMaximum(maximum);
    dialog.setValue(maximum > 0 ? static_cast<int>(std::min<qint64>(rows / scale, maximum)) : 0);
}

void SetUpExportDialog(QProgressDialog& dialog, const QString& path, QWidget* parent) {
    dialog.setLabelText(QStringLiteral("正在导出到 %1 ...").arg(QFileInfo(path).fileName()));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    dialog.setObjectName(QStringLiteral("exportProgress"));
    dialog.setWindowTitle(QStringLiteral("导出"));
    dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog.setMinimumDuration(300);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
}

// Rows read from the ledger file on a connection of their own are read and written on a thread
// of their own: a million of them take a while, and the window goes on meanwhile. Its dialog
// shows how far the file has come and stops it with "取消"; the user's input to every other
// window is held off, so that no second export starts and the window does not close under it.
ExportOutcome WriteRowsBeside(RowSource& source, const QString& path, QWidget* parent) {
    QProgressDialog dialog(parent);
    SetUpExportDialog(dialog, path, parent);
    std::atomic<qint64> total{source.rowCount};
    std::atomic<qint64> written{0};
    std::atomic<bool> stop{false};
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&stop] { stop = true; });
    ShowWritten(dialog, total, 0);
    const InputHold hold(&dialog);
    ExportOutcome outcome;
    RunOnItsOwnThread(
        [&] {
            YieldToTheWindow();
            try {
                PrepareRows(source);
                total = source.rowCount;
                outcome = stop ? Cancelled(0) : WriteRows(source, path, [&](qint64 rows) {
                    written = rows;
                    return !stop;
                });
            } catch (const DbError& e) {
                outcome = Failed(e.text());
            }
            // What the rows were read with (their own connection) goes here, on the thread that
            // used it.
            source.next = {};
            source.prepare = {};
        },
        true,
        [&] {
            // A dialog that "取消" has closed would show itself again once told of progress.
            if (!stop)
                ShowWritten(dialog, total, written);
        },
        kShowEveryMs);
    dialog.close();
    return outcome;
}

}  // namespace

ExportOutcome WriteRowsWithProgress(RowSource& source, const QString& path, QWidget* parent) {
    if (source.besideWindow)
        return WriteRowsBeside(source, path, parent);
    QProgressDialog dialog(parent);
    SetUpExportDialog(dialog, path, parent);
    const qint64 total = source.rowCount;
    ShowWritten(dialog, total, 0);
    const ExportOutcome outcome = WriteRows(source, path, [&dialog, total](qint64 rows) {
        ShowWritten(dialog, total, rows);
        return !dialog.wasCanceled();
    });
    dialog.close();
    return outcome;
}

QString ProposedExportPath(const QWidget* parent, const QString& fileStem, const QString& suffix) {
    QString folder = LastFolder(parent);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(fileStem + QLatin1Char('.') + suffix);
}

QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& proposed, const QString& filters) {
    const QString path = AskSaveFile(parent, caption, proposed, filters);
    if (!path.isEmpty() && parent)
        parent->window()->setProperty(kLastFolderProperty, QFileInfo(path).absolutePath());
    return path;
}

ExportOutcome ExportRowsAsked(QWidget* parent, const QString& fileStem, const std::function<RowSource()>& rows) {
    const QString path =
        ChooseSaveFile(parent, QStringLiteral("导出"), ProposedExportPath(parent, fileStem, QStringLiteral("csv")),
                       QStringLiteral("CSV 文件 (*.csv);;Excel 工作簿 (*.xlsx)"));
    if (path.isEmpty())
        return {};
    RowSource source = rows();
    const ExportOutcome outcome = WriteRowsWithProgress(source, path, parent);
    if (outcome.status == ExportOutcome::Status::Failed)
        WarningBox(QStringLiteral("导出失败: %1").arg(outcome.error));
    return outcome;
}

}  // namespace vestamor
