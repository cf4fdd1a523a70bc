/*
 * Holds the rows of one statement on a Database as typed values, lets views browse them and lets
 * the user edit them, writing edits back through an owner's row writer or through generated
 * INSERT, UPDATE and DELETE on the update table. Every read goes through readStatement, which
 * settles each column's kind from an override, the declared type or the first row's value, then
 * converts cells with readColumn and a per-column RepeatedTexts. An unpaged list is read whole by
 * open (or by wholeReader run elsewhere and handed to openRead). A paged list holds only a window:
 * open reads the fields, askForPage and the fetch handler bring pages back to appendPage, and
 * placePage puts each page at heldFrom_ from its anchor while dropFarRows keeps the window under
 * heldLimit_. Edits run edit or append, then post inside a Transaction, or in batch mode wait for
 * applyUpdates; signals stay quiet while controls are disabled.
 */
#include "data/dataset.h"

#include "data/database.h"

#include <QElapsedTimer>
#include <QLocale>

#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <vector>

namespace vestamor {

namespace {

// Maps an upper-case declared column type to a field kind. An INTEGER column named ID in any case
// is the auto-incremented key. VARCHAR of any length is Text and TEXT is Memo. An unrecognised
// declared type falls back to Text, so "VARCHAR(40)" and "CHAR(3)" both read as Text.
FieldKind kindOfDeclaredType(const QString& declared, const QString& name) {
    if (declared == QLatin1String("INTEGER"))
        return name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 ? FieldKind::AutoInc
                                                                          : FieldKind::Integer;
    if (declared == QLatin1String("MONEY"))
        return FieldKind::Money;
    if (declared == QLatin1String("DATE"))
        return FieldKind::Date;
    if (declared == QLatin1String("DATETIME"))
        return FieldKind::DateTime;
    if (declared == QLatin1String("BIT"))
        return FieldKind::Bool;
    if (declared == QLatin1String("TEXT"))
        return FieldKind::Memo;
    if (declared.startsWith(QLatin1String("VARCHAR")))
        return FieldKind::Text;
    if (declared == QLatin1String("REAL") || declared == QLatin1String("FLOAT"))
        return FieldKind::Float;
    return FieldKind::Text;
}

// The kind guessed for a column with no declared type (an expression) from its first non-null
// value: only integers and floats stay numeric, and anything else, blobs included, reads as Text.
FieldKind kindOfStoredValue(StoredType stored) {
    switch (stored) {
    case StoredType::Integer:
        return FieldKind::Integer;
    case StoredType::Float:
        return FieldKind::Float;
    default:
        return FieldKind::Text;
    }
}

// The cells of the row a statement stands on. Lists of decades of entries pass through here, so
// the file's are read straight from its engine, without the detour through Statement that a
// server's take.
struct FileCells {
    // stmt serves the conversions that go through Statement anyway (text, value); file must be
    // stmt.handle() and non-null, which readStatement checks before choosing this reader.
    const Statement& stmt;
    sqlite3_stmt* file;
    StoredType type(int c) const { return FileStoredType(file, c); }
    std::int64_t int64(int c) const { return sqlite3_column_int64(file, c); }
    // sqlite3_column_text is called before sqlite3_column_bytes so the count is that of the UTF-8
    // text just produced; the view points into the engine's buffer and is used at once.
    QByteArrayView utf8(int c) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(file, c));
        return QByteArrayView(bytes, sqlite3_column_bytes(file, c));
    }
    QString text(int c) const { return stmt.text(c); }
    QVariant value(int c) const { return stmt.value(c); }
};

// The same cell interface over Statement alone, for a server connection where there is no engine
// handle; readColumn is a template over both, so neither pays a runtime switch per cell.
struct StatementCells {
    const Statement& stmt;
    StoredType type(int c) const { return stmt.storedType(c); }
    std::int64_t int64(int c) const { return stmt.int64(c); }
    QByteArrayView utf8(int c) const { return stmt.utf8(c); }
    QString text(int c) const { return stmt.text(c); }
    QVariant value(int c) const { return stmt.value(c); }
};

// A list repeats a handful of names (accounts, categories, people) in thousands of rows. One
// column's texts are decoded once per open and the rows share them, which saves an allocation and
// a conversion per cell. A column whose texts hardly repeat (memos, stamps) soon stops looking.
class RepeatedTexts {
public:
    // A cell whose bytes match a text already seen returns that QString, shared rather than
    // decoded again. Otherwise the bytes are decoded, and the result is kept while fewer than
    // kKept texts are held. Once the list is full, misses are counted, and the column stops
    // looking when they pass kTrialMisses and outnumber the hits. A memo column with every text
    // different fills the list with its first 24 rows and stops at the 65th miss after that, on
    // its 89th row.
    template <typename Cells>
    QString read(const Cells& stmt, int c) {
        // Once looking stops, the rest of this read decodes each cell plainly; a fresh
        // RepeatedTexts is made for every read.
        if (!looking_)
            return stmt.text(c);
        const QByteArrayView view = stmt.utf8(c);
        const char* bytes = view.data();
        const auto length = static_cast<int>(view.size());
        for (const Seen& seen : seen_) {
            // Length is compared first and then bytes, so a hit costs no decoding; the scan is
            // linear over at most kKept entries.
            if (seen.bytes.size() == length && std::memcmp(seen.bytes.constData(), bytes, length) == 0) {
                ++hits_;
                return seen.text;
            }
        }
        QString text = QString::fromUtf8(bytes, length);
        // Misses are counted only after the list is full, so the first kKept distinct texts never
        // count against the column.
        if (seen_.size() < kKept)
            seen_.push_back(Seen{QByteArray(bytes, length), text});
        else if (++misses_ > kTrialMisses && misses_ > hits_)
            looking_ = false;
        return text;
    }

private:
    static constexpr std::size_t kKept = 24;
    static constexpr int kTrialMisses = 64;
    struct Seen {
        QByteArray bytes;
        QString text;
    };
    // hits_ counts cells served from the list; misses_ counts texts decoded after the list was
    // full; looking_ turns false only once and stays so.
    std::vector<Seen> seen_;
    int hits_ = 0;
    int misses_ = 0;
    bool looking_ = true;
};

// Reads a stored value straight into its kind. Lists of decades of entries pass through here, so
// the common kinds skip the detour through a generic value and its conversion.
template <typename Cells>
QVariant readColumn(const Cells& stmt, int c, FieldKind kind, RepeatedTexts& texts) {
    // A stored NULL is always an invalid QVariant, whatever the field's kind.
    const StoredType stored = stmt.type(c);
    if (stored == StoredType::Null)
        return QVariant();
    switch (kind) {
    case FieldKind::Money:
        // Money is always read through int64 as the stored ten-thousandths, whatever type the cell
        // holds.
        return QVariant::fromValue(Money::fromUnits(stmt.int64(c)));
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        // Only a stored integer takes this short way; an Integer or AutoInc cell stored as text or
        // real goes through coerce below.
        if (stored == StoredType::Integer)
            return static_cast<int>(stmt.int64(c));
        break;
    case FieldKind::Text:
    case FieldKind::Memo:
        // A stored text goes through the column's repeated-text list; a number in a text field is
        // turned into text by the statement.
        if (stored == StoredType::Text)
            return texts.read(stmt, c);
        return stmt.text(c);
    case FieldKind::Bool:
        if (stored == StoredType::Integer)
            return stmt.int64(c) != 0;
        break;
    case FieldKind::Date: {
        // "yyyy-MM-dd", read by position; anything else goes the general way.
        const QByteArrayView view = stmt.utf8(c);
        const char* text = view.data();
        const auto length = static_cast<int>(view.size());
        auto digits = [text](int from, int count) {
            int value = 0;
            for (int i = from; i < from + count; ++i) {
                if (text[i] < '0' || text[i] > '9')
                    return -1;
                value = value * 10 + (text[i] - '0');
            }
            return value;
        };
        // Only the first ten characters are examined, so a text with a time after the day still
        // reads as that day. A non-digit where a digit belongs makes digits return -1, and the
        // cell then goes the general way.
        if (stored == StoredType::Text && length >= 10 && text[4] == '-' && text[7] == '-') {
            const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
            if (year >= 0 && month >= 0 && day >= 0)
                return QDate(year, month, day);
        }
        break;
    }
    default:
        break;
    }
    // Kinds and stored types the cases above do not take (Float, DateTime, an integer field stored
    // as text) convert the statement's generic value through coerce.
    return Dataset::coerce(kind, stmt.value(c));
}

}  // namespace

// An exact name is looked up first; failing that, the first key equal to the name in any case is
// taken; with neither, DbError is thrown.
QVariant RowValue(const RowValues& row, const QString& name) {
    const auto exact = row.constFind(name);
    if (exact != row.cend())
        return *exact;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return *it;
    throw DbError(QStringLiteral("字段 %1 不存在").arg(name));
}

Dataset::Dataset(Database* db, QObject* parent) : QObject(parent), db_(db) {}

Dataset::~Dataset() = default;

// Clearing tableColumns_ makes the next write read the new table's columns through
// loadTableColumns.
void Dataset::setUpdateTable(const QString& table, const QString& keyField) {
    updateTable_ = table;
    keyField_ = keyField;
    tableColumns_.clear();
}

// The override is kept under the lower-cased name, which is how readStatement looks it up on every
// later open; fields already read are changed at once too.
void Dataset::setFieldReadOnly(const QString& name, bool readOnly) {
    readOnlyOverrides_[name.toLower()] = readOnly;
    for (Field& f : fields_)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            f.readOnly = readOnly;
}

// A calculated field takes effect at the next open, when readStatement appends it after the
// statement's columns; its values come from the calc handler through recalc.
void Dataset::addCalculatedField(const QString& name, FieldKind kind) {
    calculated_.append(Field{name, kind, FieldRole::Calculated, true});
}

// An invalid or null input always gives an invalid QVariant. Otherwise the value is converted to
// the storage form of the kind, with text parsed according to the kind.
QVariant Dataset::coerce(FieldKind kind, const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        if (value.metaType() == QMetaType::fromType<Money>())
            return static_cast<int>(value.value<Money>().units() / Money::kUnitsPerYuan);
        if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            // Text is trimmed and must be a whole number: " 42 " gives 42, while "4x" gives null,
            // not 0.
            const int n = value.toString().trimmed().toInt(&ok);
            return ok ? QVariant(n) : QVariant();
        }
        return value.toInt();
    case FieldKind::Float:
        return value.toDouble();
    case FieldKind::Money:
        if (value.metaType() == QMetaType::fromType<Money>())
            return value;
        if (value.typeId() == QMetaType::QString) {
            // Text goes through Money::parse; text it cannot parse gives null.
            const auto parsed = Money::parse(value.toString());
            return parsed ? QVariant::fromValue(*parsed) : QVariant();
        }
        if (value.typeId() == QMetaType::Double)
            return QVariant::fromValue(Money::fromUnits(qRound64(value.toDouble() * Money::kUnitsPerYuan)));
        return QVariant::fromValue(Money::fromYuan(value.toLongLong()));
    case FieldKind::Text:
    case FieldKind::Memo:
        return value.toString();
    case FieldKind::Bool:
        if (value.typeId() == QMetaType::QString)
            return value.toString() == QLatin1String("1") || value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        return value.toBool();
    case FieldKind::Date:
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date();
        if (value.typeId() == QMetaType::QString)
            return QDate::fromString(value.toString().left(10), Qt::ISODate);
        return value.toDate();
    case FieldKind::DateTime:
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().startOfDay();
        if (value.typeId() == QMetaType::QString) {
            // The text is tried with milliseconds, then with seconds, then as a bare day at its
            // start, the forms the ledger stores.
            const QString s = value.toString();
            QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            if (!dt.isValid())
                dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!dt.isValid())
                dt = QDate::fromString(s.left(10), Qt::ISODate).startOfDay();
            return dt;
        }
        return value.toDateTime();
    }
    // A kind not named above passes the value through unchanged.
    return value;
}

namespace {

// Each key gets a leading colon; a name the statement does not use is skipped, so one parameter
// map can serve statements that use only some of it. An empty map binds nothing.
void bindParams(Statement& stmt, const QMap<QString, QVariant>& params) {
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QByteArray name = (QLatin1Char(':') + it.key()).toUtf8();
        const int index = stmt.parameterIndex(name.constData());
        if (index > 0)
            stmt.bindAt(index, it.value());
    }
}

}  // namespace

// Fields are built first: an override by lower-cased name wins, then the declared type, and any
// column still unknown takes its kind from the first row's non-null value. AutoInc fields start
// read-only unless overridden, and calculated fields follow the columns with empty cells. With
// fieldsOnly nothing is stepped. With partAfterMsecs above zero the read stops at the first row
// finished after that many milliseconds and sets limit to the rows read, so a page that returns
// any row holds at least one.
PageRows Dataset::readStatement(Statement& stmt, const QMap<QString, FieldKind>& kindOverrides,
                                const QMap<QString, bool>& readOnlyOverrides, const QList<Field>& calculated,
                                bool fieldsOnly, int partAfterMsecs) {
    PageRows page;
    const int columns = stmt.columnCount();
    // A column whose first cell is NULL keeps the kind Field starts with for the whole read, since
    // the guess is tried on the first row only.
    QVector<bool> kindKnown(columns, false);
    for (int c = 0; c < columns; ++c) {
        Field f;
        f.name = stmt.columnName(c);
        const QString declared = stmt.columnDeclaredType(c);
        const auto override = kindOverrides.constFind(f.name.toLower());
        if (override != kindOverrides.cend()) {
            f.kind = *override;
            kindKnown[c] = true;
        } else if (!declared.isEmpty()) {
            f.kind = kindOfDeclaredType(declared, f.name);
            kindKnown[c] = true;
        }
        f.readOnly = f.kind == FieldKind::AutoInc;
        const auto ro = readOnlyOverrides.constFind(f.name.toLower());
        if (ro != readOnlyOverrides.cend())
            f.readOnly = *ro;
        page.fields.append(f);
    }
    for (const Field& calc : calculated)
        page.fields.append(calc);

    if (fieldsOnly)
        return page;
    // One repeated-text list per column, so a column that stops looking does not stop the others.
    std::vector<RepeatedTexts> texts(columns);
    // The handle is taken once: non-null on a file, where cells are read from the engine directly;
    // null on a server, where they go through Statement.
    sqlite3_stmt* const file = stmt.handle();
    bool firstRow = true;
    QElapsedTimer reading;
    reading.start();
    while (stmt.step()) {
        QVector<QVariant> row(page.fields.size());
        for (int c = 0; c < columns; ++c) {
            if (firstRow && !kindKnown[c] && !stmt.isNull(c)) {
                page.fields[c].kind = kindOfStoredValue(stmt.storedType(c));
                kindKnown[c] = true;
            }
            row[c] = file ? readColumn(FileCells{stmt, file}, c, page.fields[c].kind, texts[c])
                          : readColumn(StatementCells{stmt}, c, page.fields[c].kind, texts[c]);
        }
        page.rows.append(std::move(row));
        firstRow = false;
        if (partAfterMsecs > 0 && reading.hasExpired(partAfterMsecs)) {
            // Cut short here: as many rows as were read are all this page says it holds.
            page.limit = static_cast<int>(page.rows.size());
            break;
        }
    }
    return page;
}

PageRows Dataset::readPage(Database& db, const PageStatement& page, const QMap<QString, FieldKind>& kindOverrides,
                           int partAfterMsecs) {
    Statement stmt(db, page.sql);
    bindParams(stmt, page.params);
    // readStatement leaves limit at 0 unless it stopped early, which is how the check below tells
    // a cut page from a whole one.
    PageRows rows = readStatement(stmt, kindOverrides, {}, {}, false, partAfterMsecs);
    // Cut short, the page is whole as far as it goes: the list goes on after it.
    if (rows.limit == 0)
        rows.limit = page.limit;
    // backwards and where go on to placePage, which reverses a backwards page and drops one whose
    // anchor no longer fits the held rows.
    rows.backwards = page.backwards;
    rows.where = page.where;
    return rows;
}

// Opening an open list does nothing. A paged list builds its first page's statement only to learn
// the fields: its parameters are not bound and no row is stepped. The rows then come through
// askForPage, at once or later through the fetch handler. An unpaged list is read whole here, on
// this thread.
void Dataset::open() {
    if (isOpen())
        return;
    if (!db_)
        throw DbError(QStringLiteral("数据库未打开"));
    if (pageSource_) {
        // The first page is asked for like every other one; the fields are known from the
        // statement before any row is read.
        rows_.clear();
        heldFrom_ = 0;
        heldFromEnd_ = false;
        wantedRow_ = -1;
        nextAnchor_ = PageAnchor{};
        const PageStatement first = pageSource_(*this, nextAnchor_, firstPageSize_);
        Statement stmt(*db_, first.sql);
        fields_ = readStatement(stmt, kindOverrides_, readOnlyOverrides_, calculated_, true).fields;
        rows_.clear();
        deletedRows_.clear();
        current_ = -1;
        allFetched_ = false;
        fetchPending_ = false;
        state_ = DatasetState::Browse;
        if (!controlsDisabled()) {
            Q_EMIT rowsReset();
            Q_EMIT stateChanged();
            Q_EMIT afterOpen();
        }
        // The first page, whatever count the totals kept from before say.
        askForPage(PageAnchor{});
        return;
    }
    openRead(wholeReader()(*db_));
}

// The reader takes the Database as its argument and captures the statement, parameters, overrides
// and calculated fields by value, so running it needs nothing from this Dataset; openRead takes
// its result.
Dataset::WholeReader Dataset::wholeReader() const {
    return [sql = sql_, params = params_, kinds = kindOverrides_, readOnly = readOnlyOverrides_,
            calculated = calculated_](Database& db) {
        Statement stmt(db, sql);
        bindParams(stmt, params);
        return readStatement(stmt, kinds, readOnly, calculated);
    };
}

// An open list is closed first, with its beforeClose. Each row's values are copied to stored, so
// every row starts unchanged and later writes compare against what was read. Calculated fields are
// filled row by row, and the first row becomes current, or none when the list is empty.
void Dataset::openRead(PageRows read) {
    if (isOpen())
        close();
    fields_ = std::move(read.fields);
    QList<Row> rows;
    rows.reserve(read.rows.size());
    for (QVector<QVariant>& values : read.rows) {
        Row row;
        row.values = std::move(values);
        row.stored = row.values;
        rows.append(std::move(row));
    }
    rows_ = std::move(rows);
    deletedRows_.clear();
    current_ = rows_.isEmpty() ? -1 : 0;
    state_ = DatasetState::Browse;
    for (int r = 0; r < rows_.size(); ++r)
        recalc(r);
    if (!controlsDisabled()) {
        Q_EMIT rowsReset();
        Q_EMIT stateChanged();
        Q_EMIT afterOpen();
        Q_EMIT afterScroll();
    }
}

// The page size is at least 1, and a first page size of zero or less means the same as the page
// size: setPaging(0, source) reads pages of one row. The change takes effect at the next open.
void Dataset::setPaging(int pageSize, PageSource next, int firstPageSize) {
    pageSize_ = std::max(1, pageSize);
    firstPageSize_ = firstPageSize > 0 ? firstPageSize : pageSize_;
    pageSource_ = std::move(next);
}

// allFetched_ is set so canFetchMore and fetchMore ask for nothing more.
void Dataset::clearPaging() {
    pageSource_ = nullptr;
    pageSize_ = firstPageSize_ = 0;
    allFetched_ = true;
    fetchPending_ = false;
}

// Without paging, with every row fetched or with no total known, the count runs to the end of the
// held rows; otherwise it is the total, never less than the held end. With 100 rows held from 400
// and a total of 1000, that gives 1000; with the total unknown, 500.
int Dataset::countedRows() const {
    const int heldEnd = heldFrom_ + static_cast<int>(rows_.size());
    if (!pageSource_ || allFetched_ || totalCount_ < 0)
        return heldEnd;
    return std::max(heldEnd, totalCount_);
}

// row counts in the whole list; the window starts at heldFrom_. Held from 400, row 450 is
// rows_[50] and row 399 is null.
const Dataset::Row* Dataset::heldRow(int row) const {
    const int at = row - heldFrom_;
    return at >= 0 && at < rows_.size() ? &rows_[at] : nullptr;
}

Dataset::Row* Dataset::heldRow(int row) {
    const int at = row - heldFrom_;
    return at >= 0 && at < rows_.size() ? &rows_[at] : nullptr;
}

bool Dataset::canFetchMore() const {
    // Rows already counted are read by wantRow(), where they are looked at.
    return isOpen() && pageSource_ && !allFetched_ && !fetchPending_ &&
           countedRows() == heldFrom_ + static_cast<int>(rows_.size());
}

// Reads the page after the held rows, through the fetch handler when there is one.
void Dataset::requestMore() {
    if (!canFetchMore())
        return;
    askForPage(anchorAfterHeld());
}

// The anchor names the last held row; with nothing held the default anchor is given, which
// nextPageStatement takes for the first page when it starts at 0.
PageAnchor Dataset::anchorAfterHeld() const {
    return rows_.isEmpty() ? PageAnchor{}
                           : PageAnchor{PageAnchor::From::After, heldFrom_ + static_cast<int>(rows_.size()) - 1, 0};
}

// The anchor is kept in nextAnchor_, where nextPageStatement finds it. A fetch handler decides how
// and when the page is read and is expected to hand it to appendPage; without one the page is read
// now, on this thread.
void Dataset::askForPage(const PageAnchor& where) {
    nextAnchor_ = where;
    if (fetchHandler_)
        fetchHandler_(*this);
    else
        fetchRequested();
}

// The first page size applies only while nothing is held and the anchor starts at 0. limit and
// where are stamped on the statement so placePage can tell a short page, which has reached an end,
// and where the page belongs.
PageStatement Dataset::nextPageStatement() const {
    if (!pageSource_)
        return PageStatement{};
    const bool first = rows_.isEmpty() && nextAnchor_.from == PageAnchor::From::Start && nextAnchor_.skip == 0;
    const int size = first ? firstPageSize_ : pageSize_;
    PageStatement page = pageSource_(*this, nextAnchor_, size);
    page.limit = size;
    page.where = nextAnchor_;
    return page;
}

// A read on this thread of the page after the held rows, bypassing the fetch handler; returns how
// many rows the held count changed by.
int Dataset::fetchMore() {
    if (!isOpen() || !pageSource_ || allFetched_)
        return 0;
    nextAnchor_ = anchorAfterHeld();
    return fetchRequested();
}

// Reads the page nextAnchor_ names now, on this thread.
int Dataset::fetchRequested() {
    if (!isOpen() || !pageSource_)
        return 0;
    const int before = heldCount();
    appendPage(readPage(*db_, nextPageStatement(), kindOverrides_));
    return heldCount() - before;
}

// A row within a page after the window reads on from its end, and a row within a page before it
// reads back from its start. Any other row is a jump: the page is centred on the row, and read
// from the end when a total is known and the end is nearer. With pages of 100 and 10000 rows, row
// 9950 gives start 9900 and fromEnd 0, so From::End with skip 0; row 3000 gives start 2950 and
// fromEnd 6950, so From::Start with skip 2950.
PageAnchor Dataset::anchorFor(int row) const {
    const int heldEnd = heldFrom_ + static_cast<int>(rows_.size());
    if (!rows_.isEmpty() && !allFetched_ && row >= heldEnd && row < heldEnd + pageSize_)
        return {PageAnchor::From::After, heldEnd - 1, 0};
    if (!rows_.isEmpty() && row < heldFrom_ && row >= heldFrom_ - pageSize_)
        return {PageAnchor::From::Before, heldFrom_, 0};
    // A jump: the page around the row, read in from whichever end of the list is nearer.
    const int count = countedRows();
    const int start = std::clamp(row - pageSize_ / 2, 0, std::max(0, count - pageSize_));
    const int fromEnd = count - (start + pageSize_);
    if (totalCount_ >= 0 && fromEnd >= 0 && fromEnd < start)
        return {PageAnchor::From::End, -1, fromEnd};
    return {PageAnchor::From::Start, -1, start};
}

// Only the last row asked for is kept, and one queued readWanted serves every call made before the
// event loop runs again.
void Dataset::wantRow(int row) {
    if (!isOpen() || !pageSource_ || row < 0 || isHeld(row))
        return;
    wantedRow_ = row;
    if (wantQueued_)
        return;
    wantQueued_ = true;
    // Asked for while a view paints: the read comes after, once for all the rows it asked for.
    QMetaObject::invokeMethod(this, [this] { readWanted(); }, Qt::QueuedConnection);
}

// A wanted row past the count or already held is dropped. While a page is on its way the row stays
// wanted.
void Dataset::readWanted() {
    wantQueued_ = false;
    if (!isOpen() || !pageSource_ || wantedRow_ < 0 || wantedRow_ >= countedRows() || isHeld(wantedRow_)) {
        wantedRow_ = -1;
        return;
    }
    // The page on its way comes back here.
    if (fetchPending_)
        return;
    askForPage(anchorFor(wantedRow_));
}

// Reads on this thread until every row from first to last is held, one page per round, for at most
// 64 rounds. last is clamped again each round, since a page can change the count. A round that
// adds no rows and leaves the row missing ends the loop. dropFarRows may trim rows read earlier in
// a range wider than heldLimit_.
void Dataset::holdRows(int first, int last) {
    if (!isOpen() || !pageSource_)
        return;
    first = std::max(first, 0);
    // Each read brings in the page around the first row missing; a range wider than what may be
    // held at once ends when the reads run out.
    for (int reads = 0; reads < 64; ++reads) {
        last = std::min(last, countedRows() - 1);
        int missing = -1;
        for (int r = first; r <= last && missing < 0; ++r)
            if (!isHeld(r))
                missing = r;
        if (missing < 0)
            return;
        nextAnchor_ = anchorFor(missing);
        if (fetchRequested() == 0 && !isHeld(missing))
            return;
    }
}

// fetchPending_ is cleared even when the list has closed, and the late page is then dropped.
void Dataset::appendPage(const PageRows& page) {
    fetchPending_ = false;
    if (!isOpen())
        return;
    placePage(page);
    if (wantedRow_ < 0)
        return;
    // The next page for the row still wanted is asked for at once, so the list never looks
    // idle in between; a chain of them goes on from the event loop.
    if (wantChain_ < 4) {
        ++wantChain_;
        readWanted();
        --wantChain_;
    } else if (!wantQueued_) {
        wantQueued_ = true;
        QMetaObject::invokeMethod(this, [this] { readWanted(); }, Qt::QueuedConnection);
    }
}

// A page shorter than it asked for has reached an end of the list: asked 100, read 37, the edge is
// reached. countBefore is taken first, since the signals below compare against it.
void Dataset::placePage(const PageRows& page) {
    const int asked = page.limit > 0 ? page.limit : pageSize_;
    const bool reachedEdge = page.rows.size() < asked;
    const int read = static_cast<int>(page.rows.size());
    const int heldEnd = heldFrom_ + static_cast<int>(rows_.size());
    const int countBefore = countedRows();
    const PageAnchor& at = page.where;
    int first = 0;
    bool replace = false;
    // After appends only while the anchor is still the last held row, and Before prepends only
    // while it is still the first; Start and End replace the window, at skip from the start or
    // counting back from the count.
    switch (at.from) {
    case PageAnchor::From::After:
        // A page for a place that has since moved (a jump came first) is no longer next.
        if (rows_.isEmpty() || at.row != heldEnd - 1 || allFetched_)
            return;
        first = heldEnd;
        break;
    case PageAnchor::From::Before:
        if (rows_.isEmpty() || at.row != heldFrom_)
            return;
        // Held from 200, a page of 100 read before it starts at 100.
        first = heldFrom_ - read;
        break;
    case PageAnchor::From::Start:
        replace = true;
        first = at.skip;
        break;
    case PageAnchor::From::End:
        if (totalCount_ < 0 && !rows_.isEmpty())
            return;
        replace = true;
        // With a count of 1000, skip 0 and 100 rows read, the page starts at 900; with skip 50, at
        // 850.
        first = std::max(0, countBefore) - at.skip - read;
        break;
    }
    // The list's ends as the page found them. A list that changed since its count was read
    // (the page says the start lies elsewhere) is shown anew from what was read.
    const bool startMoved = (at.from == PageAnchor::From::Before || at.from == PageAnchor::From::End) &&
                            ((reachedEdge && first != 0) || first < 0);
    if (startMoved)
        first = 0;
    // An empty page that does not replace the window changes nothing, except that an empty After
    // page at the edge marks the list fully fetched. An empty replacing page goes on and empties
    // the window.
    if (read == 0 && !replace) {
        if (reachedEdge && at.from == PageAnchor::From::After) {
            allFetched_ = true;
            if (countedRows() != countBefore && !controlsDisabled())
                Q_EMIT countChanged();
        }
        return;
    }
    // Kinds that only the first row could tell.
    if (rows_.isEmpty() && !page.fields.isEmpty()) {
        for (int c = 0; c < page.fields.size() && c < fields_.size(); ++c)
            if (fields_[c].role == FieldRole::Data)
                fields_[c].kind = page.fields[c].kind;
    }
    QList<Row> added;
    added.reserve(read);
    for (int i = 0; i < read; ++i) {
        Row row;
        // A backwards page is reversed so rows_ stays in list order, and each row is widened to
        // every field so calculated fields have cells.
        row.values = page.rows.at(page.backwards ? read - 1 - i : i);
        row.values.resize(fields_.size());
        row.stored = row.values;
        added.append(std::move(row));
    }
    bool dropEnd = false;
    if (replace) {
        rows_ = std::move(added);
        heldFrom_ = first;
        // Rows that reached the start of the list know their places whatever the count.
        heldFromEnd_ = at.from == PageAnchor::From::End && !startMoved && !reachedEdge;
        const bool endRead = at.from == PageAnchor::From::End ? at.skip == 0 : reachedEdge;
        allFetched_ = endRead;
    } else if (at.from == PageAnchor::From::After) {
        rows_.append(std::move(added));
        if (reachedEdge)
            allFetched_ = true;
    } else {
        // Rows read before the window go in front, and dropEnd makes dropFarRows cut from the far
        // end, away from the rows just read.
        added.append(std::move(rows_));
        rows_ = std::move(added);
        heldFrom_ = first;
        dropEnd = true;
    }
    // recalc takes the row's place in the whole list, which heldRow maps into the window.
    for (int r = first; r < first + read; ++r)
        recalc(r);
    dropFarRows(dropEnd);
    const int countAfter = countedRows();
    const bool wasEmpty = current_ < 0;
    if (wasEmpty)
        current_ = heldFrom_;
    if (!controlsDisabled()) {
        if (startMoved) {
            Q_EMIT rowsReset();
        } else {
            // Rows inside the old count are reported as read, and rows past it as appended: with
            // countBefore 500 and 100 rows read from 450, rowsRead(450, 499) then
            // rowsAppended(500, 549).
            const int readLast = std::min(first + read, countBefore) - 1;
            if (first <= readLast)
                Q_EMIT rowsRead(first, readLast);
            if (countAfter > countBefore)
                Q_EMIT rowsAppended(countBefore, countAfter - 1);
            else if (countAfter < countBefore)
                Q_EMIT countChanged();
        }
    }
    // Views learn the current row once its row has arrived, or when the list had no current row
    // before.
    if (wasEmpty || isHeld(current_))
        notifyScroll();
}

// With heldLimit_ 300 and 350 rows held, 50 rows go. Keeping the start cuts the tail and clears
// allFetched_, since the list's end is then no longer held; otherwise the head is cut and
// heldFrom_ moves on by 50.
void Dataset::dropFarRows(bool keepStart) {
    const int extra = static_cast<int>(rows_.size()) - heldLimit_;
    if (extra <= 0)
        return;
    if (keepStart) {
        rows_.erase(rows_.end() - extra, rows_.end());
        allFetched_ = false;
    } else {
        rows_.erase(rows_.begin(), rows_.begin() + extra);
        heldFrom_ += extra;
    }
}

// Total names are kept lower-cased. A window read from the end at 900 with a count of 1000 moves
// to 910 when the count becomes 1010, and never below 0. totalsChanged is emitted even while
// closed or with controls disabled.
void Dataset::setTotals(const QMap<QString, QVariant>& totals, int totalCount) {
    const int countBefore = countedRows();
    // Rows read from the end were placed by the count known then; a new count moves them along.
    const bool moved = pageSource_ && heldFromEnd_ && !rows_.isEmpty() && totalCount_ >= 0 && totalCount >= 0 &&
                       totalCount != totalCount_;
    if (moved)
        heldFrom_ = std::max(0, heldFrom_ + totalCount - totalCount_);
    totals_.clear();
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        totals_[it.key().toLower()] = it.value();
    totalCount_ = totalCount;
    const int countAfter = countedRows();
    if (isOpen() && !controlsDisabled() && moved) {
        // The views keep their rows (a reset of a long list costs them a pass over every row):
        // they follow the count and read again every place, where the held rows now lie.
        if (countAfter != countBefore)
            Q_EMIT countChanged();
        if (countAfter > 0)
            Q_EMIT rowsRead(0, countAfter - 1);
    } else if (isOpen() && !controlsDisabled()) {
        if (countAfter > countBefore)
            Q_EMIT rowsAppended(countBefore, countAfter - 1);
        else if (countAfter < countBefore)
            Q_EMIT countChanged();
    }
    Q_EMIT totalsChanged();
}

// Nothing happens when there are no totals and no count; afterwards the count is unknown, so
// countedRows runs to the held end.
void Dataset::clearTotals() {
    if (totalCount_ < 0 && totals_.isEmpty())
        return;
    const int countBefore = countedRows();
    totals_.clear();
    totalCount_ = -1;
    if (isOpen() && !controlsDisabled() && countedRows() != countBefore)
        Q_EMIT countChanged();
    Q_EMIT totalsChanged();
}

// beforeClose is emitted even with controls disabled; allFetched_ is set so nothing is fetched
// until the next open.
void Dataset::close() {
    if (!isOpen())
        return;
    Q_EMIT beforeClose();
    rows_.clear();
    deletedRows_.clear();
    current_ = -1;
    heldFrom_ = 0;
    wantedRow_ = -1;
    fetchPending_ = false;
    allFetched_ = true;
    state_ = DatasetState::Inactive;
    if (!controlsDisabled()) {
        Q_EMIT rowsReset();
        Q_EMIT stateChanged();
    }
}

// A paged list with totals that is not being edited drops its held rows but stays open. The count
// is kept from the totals, so 5000 rows still count 5000 with none held. Views read every place
// again through wantRow instead of resetting. Any other list goes through refresh.
void Dataset::reread() {
    if (!isOpen() || !pageSource_ || !hasTotals() || isEditing()) {
        refresh();
        return;
    }
    const int shown = countedRows();
    rows_.clear();
    deletedRows_.clear();
    current_ = -1;
    heldFrom_ = 0;
    heldFromEnd_ = false;
    wantedRow_ = -1;
    nextAnchor_ = PageAnchor{};
    allFetched_ = false;
    fetchPending_ = false;
    if (!controlsDisabled() && shown > 0)
        Q_EMIT rowsRead(0, shown - 1);
}

// stateChanged is emitted only on an actual change, and not while controls are disabled.
void Dataset::setState(DatasetState state) {
    if (state_ == state)
        return;
    state_ = state;
    if (!controlsDisabled())
        Q_EMIT stateChanged();
}

// While controls are disabled the scroll is only noted.
void Dataset::notifyScroll() {
    if (controlsDisabled())
        scrollPending_ = true;
    else
        Q_EMIT afterScroll();
}

// Disabling nests: only the call that brings the count back to zero tells the views, with a reset,
// the state and afterScroll.
void Dataset::enableControls() {
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0) {
        Q_EMIT rowsReset();
        Q_EMIT stateChanged();
        if (scrollPending_) {
            scrollPending_ = false;
        }
        Q_EMIT afterScroll();
    }
}

// recNo counts from 1 and is clamped, so 0 moves to the first row and a number past the count to
// the last. An edit in progress is posted before the move, and a post that throws leaves the
// current row where it was. A row not held is asked for at once, not queued.
void Dataset::setRecNo(int recNo) {
    if (recordCount() == 0)
        return;
    const int target = std::clamp(recNo, 1, recordCount()) - 1;
    if (target == current_)
        return;
    if (isEditing())
        post();
    current_ = target;
    // A row not read yet reads as empty until its page comes, which tells again.
    if (!isHeld(target) && pageSource_) {
        wantedRow_ = target;
        readWanted();
    }
    notifyScroll();
}

// Only held rows are searched. The value is coerced to the field's kind first, so "42" finds the
// integer 42.
bool Dataset::locate(const QString& fieldName, const QVariant& value) {
    const int f = fieldIndex(fieldName);
    if (f < 0)
        return false;
    const QVariant wanted = coerce(fields_[f].kind, value);
    for (int r = 0; r < rows_.size(); ++r) {
        if (rows_[r].values[f] == wanted) {
            setRecNo(heldFrom_ + r + 1);
            return true;
        }
    }
    return false;
}

// Names match in any case; the first match wins; -1 when none.
int Dataset::fieldIndex(const QString& name) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const Field& Dataset::field(const QString& name) const {
    const int f = fieldIndex(name);
    if (f < 0)
        throw DbError(QStringLiteral("字段 %1 不存在").arg(name));
    return fields_[f];
}

QVariant Dataset::value(const QString& name) const {
    const int f = fieldIndex(name);
    if (f < 0)
        throw DbError(QStringLiteral("字段 %1 不存在").arg(name));
    // A current row outside the window reads as empty.
    const Row* row = heldRow(current_);
    return row ? row->values[f] : QVariant();
}

QVariant Dataset::valueAt(int row, int f) const {
    const Row* held = heldRow(row);
    if (!held || f < 0 || f >= fields_.size())
        return QVariant();
    return held->values[f];
}

// Insert has no old value; Edit gives the row as it was when the edit began; Browse gives the row
// as it stands.
QVariant Dataset::oldValue(const QString& name) const {
    const int f = fieldIndex(name);
    if (f < 0)
        throw DbError(QStringLiteral("字段 %1 不存在").arg(name));
    const Row* row = heldRow(current_);
    if (!row || state_ == DatasetState::Insert)
        return QVariant();
    if (state_ == DatasetState::Edit)
        return savedRow_.values.value(f);
    return row->values[f];
}

// Throws when the name is unknown, when there is no current row or when the field is calculated. A
// first change starts the edit, which a paged list refuses, so rows_ is indexed by current_
// directly. Equal values whose nullness differs still count as a change; no change sends no
// signal.
void Dataset::setValue(const QString& name, const QVariant& value) {
    const int f = fieldIndex(name);
    if (f < 0)
        throw DbError(QStringLiteral("字段 %1 不存在").arg(name));
    if (current_ < 0)
        throw DbError(QStringLiteral("没有当前记录, 不能修改 %1").arg(name));
    if (fields_[f].role == FieldRole::Calculated)
        throw DbError(QStringLiteral("字段 %1 是计算字段, 不能修改").arg(name));
    if (!isEditing())
        edit();
    const QVariant coerced = coerce(fields_[f].kind, value);
    QVariant& slot = rows_[current_].values[f];
    if (slot == coerced && slot.isNull() == coerced.isNull())
        return;
    slot = coerced;
    recalc(current_);
    if (!controlsDisabled()) {
        Q_EMIT rowChanged(current_);
        Q_EMIT fieldChanged(fields_[f].name);
    }
}

// Makes the row current first, which posts any edit of another row.
void Dataset::setValueAt(int row, int f, const QVariant& value) {
    if (!heldRow(row) || f < 0 || f >= fields_.size())
        return;
    setRecNo(row + 1);
    setValue(fields_[f].name, value);
}

// For the calc handler: writes the coerced value to the current row without starting an edit or
// sending signals; an unknown name or unheld row is ignored.
void Dataset::setCalcValue(const QString& name, const QVariant& value) {
    const int f = fieldIndex(name);
    Row* row = heldRow(current_);
    if (f < 0 || !row)
        return;
    row->values[f] = coerce(fields_[f].kind, value);
}

// The calc handler reads the current row, so current_ is pointed at row for the call and set back
// after.
void Dataset::recalc(int row) {
    if (!calcHandler_ || calculated_.isEmpty() || row < 0)
        return;
    const int keep = current_;
    current_ = row;
    calcHandler_(*this);
    current_ = keep;
}

Money Dataset::money(const QString& name) const {
    const QVariant v = value(name);
    // A null field reads as an empty Money, and integer gives the default; date has no such case.
    return v.isNull() ? Money() : coerce(FieldKind::Money, v).value<Money>();
}

int Dataset::integer(const QString& name, int defaultValue) const {
    const QVariant v = value(name);
    return v.isNull() ? defaultValue : coerce(FieldKind::Integer, v).toInt();
}

QDate Dataset::date(const QString& name) const { return coerce(FieldKind::Date, value(name)).toDate(); }

// Opens a closed list and posts any edit in progress; the new row goes at the end, marked
// Inserted, and savedRow_ is cleared, as the row has no earlier state.
void Dataset::append() {
    if (isPaged())
        throw DbError(QStringLiteral("分页读取的列表不能修改"));
    if (!isOpen())
        open();
    if (isEditing())
        post();
    Row row;
    row.values.resize(fields_.size());
    row.status = RowStatus::Inserted;
    rows_.append(row);
    current_ = static_cast<int>(rows_.size()) - 1;
    savedRow_ = Row();
    recalc(current_);
    setState(DatasetState::Insert);
    if (!controlsDisabled()) {
        Q_EMIT rowsReset();
    }
    notifyScroll();
}

void Dataset::edit() {
    if (isEditing())
        return;
    if (!isOpen() || current_ < 0)
        throw DbError(QStringLiteral("没有当前记录, 不能编辑"));
    // A paged list holds only a window of its rows: it is read, never written through.
    if (isPaged())
        throw DbError(QStringLiteral("分页读取的列表不能修改"));
    // The snapshot serves cancel and oldValue.
    savedRow_ = rows_[current_];
    setState(DatasetState::Edit);
}

int Dataset::keyIndex() const { return keyField_.isEmpty() ? -1 : fieldIndex(keyField_); }

void Dataset::loadTableColumns() {
    if (!tableColumns_.isEmpty() || updateTable_.isEmpty())
        return;
    if (db_->isServer()) {
        Statement info(*db_, QStringLiteral("select attname from pg_attribute where attrelid=to_regclass(lower(:Table))"
                                            " and attnum>0 and not attisdropped"));
        info.bind(":Table", updateTable_);
        while (info.step())
            tableColumns_.append(info.text(0).toLower());
        return;
    }
    Statement info(*db_, QStringLiteral("PRAGMA table_info(\"%1\")").arg(updateTable_));
    while (info.step())
        tableColumns_.append(info.text(1).toLower());
}

// Only data fields whose names are columns of the update table are written; expressions, joined
// columns and calculated fields never are.
bool Dataset::isTableColumn(int f) const {
    return fields_[f].role == FieldRole::Data && tableColumns_.contains(fields_[f].name.toLower());
}

// Data fields by name; a row shorter than the fields gives invalid values for the rest.
RowValues Dataset::rowValues(const QVector<QVariant>& values) const {
    RowValues row;
    for (int f = 0; f < fields_.size(); ++f)
        if (fields_[f].role == FieldRole::Data)
            row.insert(fields_[f].name, values.value(f));
    return row;
}

void Dataset::writeRowThroughWriter(Row& row) {
    const int key = keyIndex();
    if (row.status == RowStatus::Inserted) {
        // The writer returns the new row's key, coerced to the key field's kind.
        const QVariant given = rowWriter_(*db_, RowChange::Inserted, rowValues(row.values));
        if (key >= 0)
            row.values[key] = coerce(fields_[key].kind, given);
    } else if (row.status == RowStatus::Modified) {
        // A row posted as it was read (a save renumbers every row of a list, most to where they
        // already stand) is not written again.
        bool changed = false;
        for (int f = 0; f < fields_.size() && !changed; ++f) {
            const QVariant& now = row.values[f];
            const QVariant& before = row.stored.value(f);
            changed = fields_[f].role == FieldRole::Data && (now != before || now.isNull() != before.isNull());
        }
        if (changed) {
            RowValues values = rowValues(row.values);
            // The row is found by the key it was stored under.
            if (key >= 0)
                values.insert(fields_[key].name, row.stored.value(key));
            rowWriter_(*db_, RowChange::Modified, values);
        }
    }
    // Whatever was written, the row now counts as stored as it stands.
    row.status = RowStatus::Unchanged;
    row.stored = row.values;
}

// Without a row writer the statements are built here. An insert leaves the key out so the engine
// assigns it, then reads it back with lastInsertId. An update sets only the columns that changed
// and finds the row by the key it was stored under. An unchanged row writes nothing.
void Dataset::writeRow(Row& row) {
    if (rowWriter_) {
        writeRowThroughWriter(row);
        return;
    }
    if (updateTable_.isEmpty())
        throw DbError(QStringLiteral("这个数据集不能保存"));
    loadTableColumns();
    const int key = keyIndex();
    if (row.status == RowStatus::Inserted) {
        QStringList columns, holders;
        QList<int> bound;
        for (int f = 0; f < fields_.size(); ++f) {
            if (f == key || !isTableColumn(f))
                continue;
            columns << fields_[f].name;
            holders << QStringLiteral("?");
            bound << f;
        }
        // A row with no writable columns but the key still inserts, with every column's default.
        const QString sql = columns.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(updateTable_)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(updateTable_, columns.join(QLatin1Char(',')), holders.join(QLatin1Char(',')));
        Statement stmt(*db_, sql);
        for (int i = 0; i < bound.size(); ++i)
            stmt.bindAt(i + 1, row.values[bound[i]]);
        stmt.run();
        if (key >= 0)
            row.values[key] = static_cast<int>(db_->lastInsertId());
    } else if (row.status == RowStatus::Modified) {
        QStringList sets;
        QList<int> bound;
        for (int f = 0; f < fields_.size(); ++f) {
            if (f == key || !isTableColumn(f))
                continue;
            const QVariant& now = row.values[f];
            const QVariant& before = row.stored.value(f);
            if (now == before && now.isNull() == before.isNull())
                continue;
            sets << fields_[f].name + QStringLiteral("=?");
            bound << f;
        }
        if (!sets.isEmpty()) {
            // A list without a key fails only when there is something to write.
            if (key < 0)
                throw DbError(QStringLiteral("这个数据集没有主键, 不能保存"));
            Statement stmt(*db_, QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                                     .arg(updateTable_, sets.join(QLatin1Char(',')), keyField_));
            int i = 1;
            for (int f : bound)
                stmt.bindAt(i++, row.values[f]);
            stmt.bindAt(i, row.stored.value(key));
            stmt.run();
        }
    }
    row.status = RowStatus::Unchanged;
    row.stored = row.values;
}

// In batch mode nothing is written here: the row is marked Modified, unless it is a new row, and
// applyUpdates writes it later. A beforePost handler that ends the edit stops the post; here,
// inside the transaction, leaving without commit rolls back whatever the handlers wrote.
void Dataset::post() {
    if (!isEditing())
        return;
    if (batchMode_) {
        Q_EMIT beforePost();
        if (!isEditing())
            return;
        Row& row = rows_[current_];
        if (row.status != RowStatus::Inserted)
            row.status = RowStatus::Modified;
        finishPost();
        return;
    }
    // What the before-post handlers write (an account number from its counter, say) and the row
    // itself are stored together or not at all. On failure the row goes back to what the user
    // had typed and stays in its edit, so nothing typed is lost and no number is half-taken.
    if (!db_)
        throw DbError(QStringLiteral("数据库未打开"));
    const int row = current_;
    const Row typed = rows_[row];
    try {
        Transaction tx(*db_);
        Q_EMIT beforePost();
        if (!isEditing())
            return;
        Row& current = rows_[current_];
        if (current.status != RowStatus::Inserted)
            current.status = RowStatus::Modified;
        writeRow(current);
        tx.commit();
    } catch (...) {
        // The guard holds for handlers that removed rows before failing.
        if (row < rows_.size())
            rows_[row] = typed;
        throw;
    }
    finishPost();
}

// afterPost is emitted even with controls disabled.
void Dataset::finishPost() {
    recalc(current_);
    savedRow_ = Row();
    setState(DatasetState::Browse);
    if (!controlsDisabled())
        Q_EMIT rowChanged(current_);
    Q_EMIT afterPost();
}

// A new row is removed and the next row, or the last one, becomes current; an edited row goes back
// to its snapshot.
void Dataset::cancel() {
    if (!isEditing())
        return;
    if (state_ == DatasetState::Insert) {
        rows_.removeAt(current_);
        if (current_ >= rows_.size())
            current_ = static_cast<int>(rows_.size()) - 1;
        setState(DatasetState::Browse);
        if (!controlsDisabled())
            Q_EMIT rowsReset();
        notifyScroll();
        return;
    }
    rows_[current_] = savedRow_;
    savedRow_ = Row();
    setState(DatasetState::Browse);
    if (!controlsDisabled())
        Q_EMIT rowChanged(current_);
}

// The row is found by the values it was stored with, not by any edit since.
void Dataset::deleteStored(const QVector<QVariant>& stored) {
    if (rowWriter_) {
        rowWriter_(*db_, RowChange::Deleted, rowValues(stored));
        return;
    }
    Statement stmt(*db_, QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(updateTable_, keyField_));
    stmt.bindAt(1, stored.value(keyIndex()));
    stmt.run();
}

// An edit is cancelled first, so the delete uses the row as stored. A batch row never written is
// only dropped, and a written one waits in deletedRows_ for applyUpdates. An owner's delete runs
// in a transaction of its own; the generated single statement does not.
void Dataset::deleteRecord() {
    if (current_ < 0)
        return;
    if (isPaged())
        throw DbError(QStringLiteral("分页读取的列表不能修改"));
    if (state_ == DatasetState::Insert) {
        cancel();
        return;
    }
    if (state_ == DatasetState::Edit)
        cancel();
    Row& row = rows_[current_];
    const int key = keyIndex();
    if (row.status != RowStatus::Inserted) {
        if (!rowWriter_ && (key < 0 || updateTable_.isEmpty()))
            throw DbError(QStringLiteral("这个数据集不能删除"));
        if (batchMode_) {
            deletedRows_.append(row.stored);
        } else if (rowWriter_) {
            // The owner's delete may take more than one statement.
            Transaction tx(*db_);
            deleteStored(row.stored);
            tx.commit();
        } else {
            deleteStored(row.stored);
        }
    }
    rows_.removeAt(current_);
    if (current_ >= rows_.size())
        current_ = static_cast<int>(rows_.size()) - 1;
    if (!controlsDisabled())
        Q_EMIT rowsReset();
    Q_EMIT afterDelete();
    notifyScroll();
}

// Deletes go first, then every row is written, all in one transaction. The writes change a copy,
// so a failure rolls back the file and leaves rows_ marked as it was, ready to try again.
void Dataset::applyUpdates() {
    if (isEditing())
        post();
    if (!hasPendingUpdates())
        return;
    QList<Row> written = rows_;
    {
        Transaction tx(*db_);
        for (const QVector<QVariant>& stored : deletedRows_)
            deleteStored(stored);
        for (Row& row : written)
            writeRow(row);
        tx.commit();
    }
    rows_ = std::move(written);
    deletedRows_.clear();
    if (!controlsDisabled())
        Q_EMIT rowsReset();
}

// New rows are dropped and every other row goes back to its stored values; refresh then reads
// deleted rows back.
void Dataset::cancelUpdates() {
    if (isEditing())
        cancel();
    QList<Row> kept;
    for (Row row : rows_) {
        if (row.status == RowStatus::Inserted)
            continue;
        row.values = row.stored;
        row.status = RowStatus::Unchanged;
        kept.append(row);
    }
    rows_ = std::move(kept);
    deletedRows_.clear();
    // Deleted rows are read back from the file.
    if (isOpen())
        refresh();
}

// True while any row is new or changed, or any deletion waits in batch mode.
bool Dataset::hasPendingUpdates() const {
    if (!deletedRows_.isEmpty())
        return true;
    for (const Row& row : rows_)
        if (row.status != RowStatus::Unchanged)
            return true;
    return false;
}

}  // namespace vestamor
