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

enum class FieldKind { Integer, AutoInc, Float, Money, Text, Memo, Bool, Date, DateTime };
enum class FieldRole { Data, Calculated };
enum class DatasetState { Inactive, Browse, Edit, Insert };

struct Field {
    QString name;
    FieldKind kind = FieldKind::Text;
    FieldRole role = FieldRole::Data;
    bool readOnly = false;
};

// A snapshot of the rows of one statement, with a current record and the browse/edit/insert
// states that the panels bind their controls to. Values come typed by the column's kind: Money
// for money columns, QDate for whole days, QDateTime for stamps, bool for flags, int for
// integers, QString for text. With an update table set, post() writes the current row back
// (INSERT or UPDATE by the key); in batch mode posts are kept until applyUpdates() writes them
// all in one transaction.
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
    void setBatchMode(bool on) { batchMode_ = on; }
    bool batchMode() const { return batchMode_; }

    void open();
    void close();
    void refresh() { close(); open(); }
    bool isOpen() const { return state_ != DatasetState::Inactive; }
    DatasetState state() const { return state_; }
    bool isEditing() const { return state_ == DatasetState::Edit || state_ == DatasetState::Insert; }

    int recordCount() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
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
    void deleteStored(const QVariant& key);
    int keyIndex() const;
    bool isTableColumn(int fieldIndex) const;
    void loadTableColumns();
    void notifyScroll();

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
    bool batchMode_ = false;

    DatasetState state_ = DatasetState::Inactive;
    QList<Field> fields_;
    QList<Row> rows_;
    QList<QVariant> deletedKeys_;
    int current_ = -1;
    Row savedRow_;
    int controlsDisabled_ = 0;
    bool scrollPending_ = false;
};

}  // namespace vestamor
