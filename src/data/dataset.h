#pragma once

#include "common/money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

namespace vestamor {

class Database;
class Statement;

enum class FieldKind { Integer, AutoInc, Float, Money, Text, Memo, Bool, Date, DateTime };
enum class FieldRole { Data, Calculated };
enum class DatasetState { Inactive, Browse, Edit, Insert };

struct Field {
    QString name;
    FieldKind kind = FieldKind::Text;
    FieldRole role = FieldRole::Data;
    bool readOnly = false;
};

// Where a page of a paged dataset lies: right after or right before a row it holds (a key taken
// from that row, so the page costs the same anywhere in the list), or a number of rows in from
// the first or the last row (a jump, which reads past the rows skipped).
struct PageAnchor {
    enum class From { After, Before, Start, End };
    From from = From::Start;
    int row = -1;   // After, Before: the held row the page adjoins, counted from 0
    int skip = 0;   // Start, End: rows between that end and the page
};

// The statement and bound values that read one page of a paged dataset.
struct PageStatement {
    QString sql;
    QMap<QString, QVariant> params;
    int limit = 0;  // the most rows it returns
    // Rows come last first (Before, End), read from the end of the order towards its start.
    bool backwards = false;
    PageAnchor where;
};

// One page of rows as its statement gave them, typed by the dataset's field kinds. Read on any
// thread and connection (Dataset::readPage), taken in on the dataset's own (appendPage).
struct PageRows {
    QList<Field> fields;
    QVector<QVector<QVariant>> rows;
    int limit = 0;  // the most rows its statement could return: fewer means the end
    bool backwards = false;
    PageAnchor where;
};

// How a row of a record set reaches the file.
enum class RowChange { Inserted, Modified, Deleted };
// A row's data fields by field name, as the record set holds them; for a deleted row, as it was
// last read or written.
using RowValues = QMap<QString, QVariant>;
// The value of `name` in `row` in any letter case, as Dataset::value finds a field. Throws
// DbError when the row has no such field, so that a writer never stores a missing column as empty.
QVariant RowValue(const RowValues& row, const QString& name);

// A snapshot of the rows of one statement, with a current record and the browse/edit/insert
// states that the panels bind their controls to. Values come typed by the column's kind: Money
// for money columns, QDate for whole days, QDateTime for stamps, bool for flags, int for
// integers, QString for text. With an update table set, post() writes the current row back
// (INSERT or UPDATE by the key); in batch mode posts are kept until applyUpdates() writes them
// all in one transaction. A record set whose owner knows better than its columns how its rows are
// stored is given a row writer, which then writes every row instead.
class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(Database* db = nullptr, QObject* parent = nullptr);
    ~Dataset() override;

    void setDatabase(Database* db) { db_ = db; }
    Database* database() const { return db_; }
    void setSql(const QString& sql) { sql_ = sql; }
    const QString& sql() const { return sql_; }
    void setParam(const QString& name, const QVariant& value) { params_[name] = value; }
    void clearParams() { params_.clear(); }
    void setUpdateTable(const QString& table, const QString& keyField = QStringLiteral("ID"));
    // For result columns that are expressions (sums, counts), whose kind the file cannot tell.
    void setFieldKind(const QString& name, FieldKind kind) { kindOverrides_[name.toLower()] = kind; }
    void setFieldReadOnly(const QString& name, bool readOnly);
    void addCalculatedField(const QString& name, FieldKind kind);
    // Fills the calculated fields of the current record through setCalcValue().
    using CalcHandler = std::function<void(Dataset&)>;
    void setCalcHandler(CalcHandler handler) { calcHandler_ = std::move(handler); }
    const CalcHandler& calcHandler() const { return calcHandler_; }
    // Writes each inserted, changed or deleted row with the owner's own statements, inside the
    // transaction of the post, the delete or applyUpdates(); returns the key given to an inserted
    // row. A changed row whose data fields all read as stored is not handed to it.
    using RowWriter = std::function<QVariant(Database& db, RowChange change, const RowValues& row)>;
    void setRowWriter(RowWriter writer) { rowWriter_ = std::move(writer); }
    void setBatchMode(bool on) { batchMode_ = on; }
    bool batchMode() const { return batchMode_; }

    // Paged reading, for lists that can grow with the ledger: open() reads only the first page
    // and fetchMore() the next one, so only what is looked at is ever held. `page` gives the
    // statement of the page at `where` (the first page: Start, skipping none); it returns at most
    // the rows asked for in a stable order, so a page shorter than that is the last. The first
    // page may be smaller (a screen), to show sooner when matches are rare.
    //
    // Once the totals tell how many rows there are, the dataset counts all of them: rows are
    // numbered by their place in the whole list, and those not held read as empty until a page
    // brings them (wantRow() asks for one). A jump to the end reads the last page backwards, and
    // the rows held stay a window of a few pages around what is looked at: pages far from it are
    // dropped, so memory stays the same for a million rows.
    using PageSource = std::function<PageStatement(const Dataset& list, const PageAnchor& where, int size)>;
    void setPaging(int pageSize, PageSource page, int firstPageSize = 0);
    void clearPaging();
    bool isPaged() const { return static_cast<bool>(pageSource_); }
    int pageSize() const { return pageSize_; }
    // More rows lie beyond those read, and no page is on its way.
    bool canFetchMore() const;
    // Asks for the next page: through the fetch handler when one is set (which may read it
    // elsewhere and hand it to appendPage later), else read here at once.
    using FetchHandler = std::function<void(Dataset&)>;
    void setFetchHandler(FetchHandler handler) { fetchHandler_ = std::move(handler); }
    void requestMore();
    // Reads the next page on the dataset's own connection; the number of rows added.
    int fetchMore();
    // Reads the page asked for last (the next one, or where wantRow() wants it) on the dataset's
    // own connection, as a fetch handler does when it reads in place; the number of rows added.
    int fetchRequested();
    // The statement of the next page asked for (after the rows held, or where wantRow() wants
    // it), for reading it elsewhere.
    PageStatement nextPageStatement() const;
    // A page is being read elsewhere: no other is asked for meanwhile.
    void setFetchPending(bool pending) { fetchPending_ = pending; }
    bool fetchPending() const { return fetchPending_; }
    // Reads `page` on `db` with the given kinds for expression columns; touches no dataset, so it
    // runs on any thread with a connection of its own. With `partAfterMsecs`, a read that has
    // taken that long hands back the rows found so far as soon as it holds one (a page of its
    // own, not the end of the list), so that rows scattered over decades show as they are found.
    static PageRows readPage(Database& db, const PageStatement& page, const QMap<QString, FieldKind>& kindOverrides,
                             int partAfterMsecs = 0);
    const QMap<QString, FieldKind>& kindOverrides() const { return kindOverrides_; }
    // Takes in a page read elsewhere at the place it was read for; a page shorter than asked for
    // ends the list on its side. A page read for a place that has since moved is dropped.
    void appendPage(const PageRows& page);
    // Whether the last page has been read.
    bool allFetched() const { return allFetched_; }

    // The rows held: [firstHeld(), firstHeld() + heldCount()).
    int firstHeld() const { return heldFrom_; }
    int heldCount() const { return static_cast<int>(rows_.size()); }
    bool isHeld(int row) const { return row >= heldFrom_ && row < heldFrom_ + rows_.size(); }
    // Asks for row `row` (counted from 0) to be read, soon and through the fetch handler: a page
    // next to the rows held, or a jump. Asking again before it comes replaces the wish.
    void wantRow(int row);
    // Reads here and now until rows [first, last] are held (a move needs a row's neighbour).
    void holdRows(int first, int last);
    // The most rows held at once; pages beyond it are dropped, farthest first.
    void setHeldLimit(int rows) { heldLimit_ = std::max(rows, 1); }

    // Totals over the whole result, from an aggregate statement, for lists that hold only part
    // of their rows: the footer shows these rather than sums of the rows read.
    void setTotals(const QMap<QString, QVariant>& totals, int totalCount);
    void clearTotals();
    bool hasTotals() const { return totalCount_ >= 0; }
    QVariant total(const QString& field) const { return totals_.value(field.toLower()); }
    int totalCount() const { return totalCount_; }

    void open();
    // A record set that is not paged, read elsewhere: the reader runs its statement with its
    // bound values on any connection and thread (it holds copies and touches no dataset), and
    // openRead takes what it read in here as open() would have.
    using WholeReader = std::function<PageRows(Database& db)>;
    WholeReader wholeReader() const;
    void openRead(PageRows read);
    void close();
    void refresh() { close(); open(); }
    // Reads a paged list again where it stands, once the ledger has changed under it: the rows
    // held go and are read again as they are looked at, with no current row until one is set;
    // the fields and the count stay until new totals come. The views see their rows change
    // rather than the list go and come back, which for a long list would cost them a pass over
    // every row. A list that is not paged, or whose count is not known, is opened again.
    void reread();
    bool isOpen() const { return state_ != DatasetState::Inactive; }
    DatasetState state() const { return state_; }
    bool isEditing() const { return state_ == DatasetState::Edit || state_ == DatasetState::Insert; }

    // Every row counted: those held and, in a paged list whose totals are known, those not read.
    int recordCount() const { return countedRows(); }
    bool isEmpty() const { return recordCount() == 0; }
    // Counted from 1; 0 when there is no row.
    int recNo() const { return current_ + 1; }
    void setRecNo(int recNo);
    void first() { setRecNo(1); }
    void last() { setRecNo(recordCount()); }
    void next() { setRecNo(recNo() + 1); }
    void prior() { setRecNo(recNo() - 1); }
    bool locate(const QString& field, const QVariant& value);

    const QList<Field>& fields() const { return fields_; }
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    const Field& field(const QString& name) const;

    QVariant value(const QString& name) const;
    QVariant valueAt(int row, int fieldIndex) const;
    // The value as it was before the current edit; null while inserting.
    QVariant oldValue(const QString& name) const;
    // Enters editing from browse, as a bound control does when the user changes a value.
    void setValue(const QString& name, const QVariant& value);
    void setValueAt(int row, int fieldIndex, const QVariant& value);
    void setCalcValue(const QString& name, const QVariant& value);

    Money money(const QString& name) const;
    int integer(const QString& name, int defaultValue = 0) const;
    QString text(const QString& name) const { return value(name).toString(); }
    QDate date(const QString& name) const;
    QDateTime dateTime(const QString& name) const { return value(name).toDateTime(); }

    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();

    void applyUpdates();
    void cancelUpdates();
    bool hasPendingUpdates() const;

    void disableControls() { ++controlsDisabled_; }
    void enableControls();
    bool controlsDisabled() const { return controlsDisabled_ > 0; }

    // Converts a value to the storage-neutral type of `kind` (Money, QDate, ...).
    static QVariant coerce(FieldKind kind, const QVariant& value);

Q_SIGNALS:
    void stateChanged();
    void afterOpen();
    void beforeClose();
    void afterScroll();
    void fieldChanged(const QString& name);
    void beforePost();
    void afterPost();
    void afterDelete();
    // The rows were replaced or reordered: views show them anew.
    void rowsReset();
    // One row's values changed.
    void rowChanged(int row);
    // Rows were added after those counted: a page read past them, or the totals telling of rows
    // not read yet.
    void rowsAppended(int first, int last);
    // Rows already counted were read.
    void rowsRead(int first, int last);
    // Fewer rows are counted than before (the end of the list was found short of the totals).
    void countChanged();
    // The totals of the whole result arrived or were dropped.
    void totalsChanged();

private:
    enum class RowStatus { Unchanged, Modified, Inserted };
    struct Row {
        QVector<QVariant> values;
        RowStatus status = RowStatus::Unchanged;
        QVector<QVariant> stored;  // values as last read from or written to the file
    };

    void setState(DatasetState state);
    void finishPost();
    void recalc(int row);
    void writeRow(Row& row);
    void writeRowThroughWriter(Row& row);
    RowValues rowValues(const QVector<QVariant>& values) const;
    void deleteStored(const QVector<QVariant>& stored);
    int keyIndex() const;
    bool isTableColumn(int fieldIndex) const;
    void loadTableColumns();
    void notifyScroll();
    // The row at place `row` when it is held.
    const Row* heldRow(int row) const;
    Row* heldRow(int row);
    int countedRows() const;
    PageAnchor anchorFor(int row) const;
    PageAnchor anchorAfterHeld() const;
    // Asks for the page at `where` through the fetch handler, or reads it here without one.
    void askForPage(const PageAnchor& where);
    void readWanted();
    void placePage(const PageRows& page);
    void dropFarRows(bool keepEnd);
    static PageRows readStatement(Statement& stmt, const QMap<QString, FieldKind>& kindOverrides,
                                  const QMap<QString, bool>& readOnlyOverrides, const QList<Field>& calculated,
                                  bool fieldsOnly = false, int partAfterMsecs = 0);

    Database* db_ = nullptr;
    QString sql_;
    QMap<QString, QVariant> params_;
    QString updateTable_;
    QString keyField_;
    QStringList tableColumns_;
    QMap<QString, FieldKind> kindOverrides_;
    QMap<QString, bool> readOnlyOverrides_;
    QList<Field> calculated_;
    CalcHandler calcHandler_;
    RowWriter rowWriter_;
    bool batchMode_ = false;

    DatasetState state_ = DatasetState::Inactive;
    QList<Field> fields_;
    QList<Row> rows_;
    // The deleted rows awaiting applyUpdates(), as last stored.
    QList<QVector<QVariant>> deletedRows_;
    int current_ = -1;
    Row savedRow_;
    int controlsDisabled_ = 0;
    bool scrollPending_ = false;

    PageSource pageSource_;
    FetchHandler fetchHandler_;
    int pageSize_ = 0;
    int firstPageSize_ = 0;
    bool allFetched_ = true;
    bool fetchPending_ = false;
    // Place of the first row held in the whole list; 0 until a page is read away from the start.
    int heldFrom_ = 0;
    // The rows held were placed counting from the end of the list.
    bool heldFromEnd_ = false;
    int heldLimit_ = 2000;
    // The row wantRow() asks for, and where the next page asked for lies.
    int wantedRow_ = -1;
    bool wantQueued_ = false;
    int wantChain_ = 0;
    PageAnchor nextAnchor_;
    QMap<QString, QVariant> totals_;
    int totalCount_ = -1;
};

}  // namespace vestamor
