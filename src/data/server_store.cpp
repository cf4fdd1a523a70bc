/*
 * Connects the ledger to a PostgreSQL server through libpq and makes the server's results read
 * like the file's. ServerAddressRefusal vets an address before any connection is tried, and
 * ConnectToServer opens the connection, asking for a password at most once, and hands it to a
 * ServerConnection. ServerConnection runs statements and prepares each row-reading or row-writing
 * text once per set of parameter types. It also keeps a map from lower-cased names to their
 * written spelling, learned from known columns and from create statements. ServerStatement
 * rewrites `?` and `:name` parameters into `$n`, sends bound QVariants as text, runs on its first
 * step, columnCount or columnName, and reads cells back with the file's declared types and value
 * shapes.
 */
#include "data/server_store.h"

#include "common/money.h"
#include "data/columns.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>

namespace vestamor {

namespace {

// Type numbers of the server's built-in types (pg_type.oid), fixed since long ago.
enum : Oid {
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTimestamp = 1114,
    kNumeric = 1700,
};

// A name starts with a letter or underscore and goes on with letters, digits or underscores; both
// the spelling scan and the statement rewrite cut words this way, so `$1` or `12` is never taken
// for a name.
bool IsWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsWordPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// An empty host or one starting with '/' or '@' names a local socket rather than a network host;
// "127." covers the whole loopback range, and "::1" is accepted with or without brackets.
bool IsLocalHost(const QString& host) {
    return host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@')) ||
           host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host.startsWith(QLatin1String("127.")) ||
           host == QLatin1String("::1") || host == QLatin1String("[::1]");
}

// libpq's messages end in a newline, which would otherwise show inside the program's own message.
QString Trimmed(const char* message) { return QString::fromUtf8(message).trimmed(); }

// A numeric the server gives as a whole number ("12", "-3") reads as the file's integer.
bool IsWholeNumber(const char* text) {
    // For example "-3" and "12" pass, while "+", "", "12.0" and "1e3" fail, so only text that
    // strtoll reads exactly counts as whole.
    if (*text == '-' || *text == '+')
        ++text;
    if (!*text)
        return false;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

}  // namespace

// Returns a refusal message when the address carries a password or would reach a remote host
// without required encryption, and nullopt when it may be used.
std::optional<QString> ServerAddressRefusal(const QString& url) {
    char* why = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.toUtf8().constData(), &why);
    // libpq accepts both keyword=value strings and URIs here; on a parse failure `why` may still
    // be null, and the message then ends without details.
    if (!options) {
        const QString text = why ? Trimmed(why) : QString();
        PQfreemem(why);
        return QStringLiteral("服务器地址无法识别: %1").arg(text);
    }
    QString host, hostaddr, sslmode;
    bool password = false;
    // The option array ends with an entry whose keyword is null; options the address leaves unset
    // have a null value and read as empty.
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        const QString value = o->val ? QString::fromUtf8(o->val) : QString();
        if (qstrcmp(o->keyword, "host") == 0)
            host = value;
        else if (qstrcmp(o->keyword, "hostaddr") == 0)
            hostaddr = value;
        else if (qstrcmp(o->keyword, "sslmode") == 0)
            sslmode = value;
        else if (qstrcmp(o->keyword, "password") == 0)
            password = !value.isEmpty();
    }
    PQconninfoFree(options);
    // An address is shown, typed on command lines and remembered; a password in it would be read
    // by anyone who sees those.
    if (password)
        return QStringLiteral("服务器地址中不能写密码: 请把密码写在口令文件(~/.pgpass)里, 或在连接时输入。");
    // What the address leaves open, libpq takes from its environment.
    if (host.isEmpty() && hostaddr.isEmpty())
        host = qEnvironmentVariable("PGHOST");
    if (sslmode.isEmpty())
        sslmode = qEnvironmentVariable("PGSSLMODE", QStringLiteral("prefer"));
    // hostaddr wins over host when both are given. Each entry of a comma-separated list is
    // checked, so a list holding a local and a remote host is refused for the remote one unless
    // sslmode requires encryption.
    QStringList hosts = (hostaddr.isEmpty() ? host : hostaddr).split(QLatin1Char(','));
    for (const QString& h : hosts) {
        if (IsLocalHost(h.trimmed()))
            continue;
        // "prefer" and "allow" fall back to the open line without a word: a family's amounts
        // would cross the network readable by anyone on the way.
        if (sslmode != QLatin1String("require") && sslmode != QLatin1String("verify-ca") &&
            sslmode != QLatin1String("verify-full"))
            return QStringLiteral("服务器 %1 不在本机, 连接必须加密: 请在地址中写上 sslmode=verify-full"
                                  "(或至少 sslmode=require)。")
                .arg(h.trimmed());
    }
    return std::nullopt;
}

// Returns null and sets `*error`, when given, on a refused address, a failed connection, a server
// older than 15 or a failing session setting; the caller owns the connection it returns.
std::unique_ptr<ServerConnection> ConnectToServer(const QString& url, const std::function<QByteArray()>& askPassword,
                                                  QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    if (const auto refusal = ServerAddressRefusal(url))
        return fail(*refusal);
    const QByteArray address = url.toUtf8();
    // Ours first, so that the address may set them otherwise; the encoding last, since every text
    // crosses as UTF-8.
    auto connect = [&address](const QByteArray* password) {
        std::vector<const char*> keys{"application_name", "connect_timeout", "dbname", "client_encoding"};
        std::vector<const char*> values{"vestamor", "10", address.constData(), "UTF8"};
        if (password) {
            keys.push_back("password");
            values.push_back(password->constData());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        // The final 1 makes libpq expand the dbname value as a full connection string or URI, so
        // the address's own settings replace the defaults listed before it.
        return PQconnectdbParams(keys.data(), values.data(), 1);
    };
    PGconn* conn = connect(nullptr);
    // A password is asked for only when the first attempt failed for want of one and a callback
    // exists; an empty answer keeps the failed connection, whose error is reported below.
    if (PQstatus(conn) != CONNECTION_OK && PQconnectionNeedsPassword(conn) && askPassword) {
        QByteArray password = askPassword();
        if (!password.isEmpty()) {
            PQfinish(conn);
            conn = connect(&password);
        }
        // The bytes are cleared once the attempt is over, so the password does not stay in this
        // buffer.
        password.fill('\0');
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString why = Trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        return fail(QStringLiteral("无法连接服务器: %1").arg(why));
    }
    // Servers from 10 on report major×10000 plus a minor number, so any 15.x gives at least
    // 150000, while 140009 is refused.
    if (PQserverVersion(conn) < 150000) {
        const int version = PQserverVersion(conn);
        PQfinish(conn);
        return fail(QStringLiteral("服务器是 PostgreSQL %1.%2, 账本需要 15 或更新的版本。")
                        .arg(version / 10000)
                        .arg(version % 10000 / 100));
    }
    // From here the ServerConnection owns `conn` and frees it in its destructor, so the failure
    // path below needs no PQfinish.
    auto server = std::make_unique<ServerConnection>(conn, url);
    try {
        // Days and stamps read back as "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss.zzz", as in the file.
        server->exec(QStringLiteral("set datestyle to 'ISO, YMD'"));
    } catch (const DbError& e) {
        return fail(QStringLiteral("无法连接服务器: %1").arg(e.text()));
    }
    return server;
}

// --- ServerConnection ------------------------------------------------------------------------

ServerConnection::ServerConnection(pg_conn* conn, QString address) : conn_(conn), address_(std::move(address)) {
    // Made once here and used by interrupt() to ask the server to stop a running command.
    cancel_ = PQgetCancel(conn_);
    // "select *" names the ledger's columns as the server folded them; these are the ones the
    // program reads by name. The rest it learns from the statements it runs.
    for (const QString* name : {&col::ID, &col::BusiDate, &col::OccurAmt, &col::FinaID, &col::ItemName, &col::MyMemo,
                                &col::Benifit, &col::BusiDir, &col::FinaBal, &col::DutyMan, &col::LogMan, &col::LogTime,
                                &col::DayRecNo, &col::FinaRecNo, &col::OperBatchNo, &col::FinaName, &col::FinaProp,
                                &col::IsDel, &col::ItemValue, &col::ItemValue2, &col::ItemDesc, &col::RecNo})
        spellings_.insert(name->toLower(), *name);
    // Words with capital letters are stored under their lower-case form; this covers the columns
    // of the smaller tables, the day totals and the recycle bin.
    learnSpellings(QStringLiteral("IDType IDValue RecNum SumAmt RecycleID DelTime DelMan"));
}

ServerConnection::~ServerConnection() {
    PQfreeCancel(cancel_);
    PQfinish(conn_);
}

// Prefers the result's primary message, then the connection's; when both are empty, as after a
// lost connection with no result, a fixed text says so. The SQLSTATE is kept, or empty when none.
DbError ServerConnection::error(const pg_result* result) const {
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString text = primary ? Trimmed(primary) : Trimmed(PQerrorMessage(conn_));
    return DbError(text.isEmpty() ? QStringLiteral("与服务器的连接已断开") : text, QByteArray(state ? state : ""));
}

// Create statements teach their names before they run, so columns they make read back in their
// written case; any status other than a finished command or returned rows throws.
void ServerConnection::exec(const QString& sql) {
    if (sql.trimmed().startsWith(QLatin1String("create"), Qt::CaseInsensitive))
        learnSpellings(sql);
    PGresult* result = PQexec(conn_, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        DbError e = error(result);
        PQclear(result);
        throw e;
    }
    PQclear(result);
}

namespace {

// Only the first seven characters, trimmed and lower-cased, decide; such statements are prepared
// and cached, while create, set and transaction commands run once as text.
bool ReadsOrWritesRows(const QByteArray& sql) {
    const QByteArray start = sql.trimmed().left(7).toLower();
    return start.startsWith("select") || start.startsWith("insert") || start.startsWith("update") ||
           start.startsWith("delete") || start.startsWith("with");
}

bool Failed(const PGresult* result) {
    const ExecStatusType status = PQresultStatus(result);
    return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
}

}  // namespace

// The cache key is the SQL text, a zero byte, then the raw bytes of the parameter type numbers, so
// the same text bound with different types gets its own prepared statement, named v1, v2 and so on
// per connection.
pg_result* ServerConnection::run(const QByteArray& sql, const std::vector<Oid>& types,
                                 const std::vector<const char*>& values) {
    const int count = static_cast<int>(values.size());
    QByteArray name;
    if (ReadsOrWritesRows(sql)) {
        QByteArray key = sql;
        key.append('\0').append(reinterpret_cast<const char*>(types.data()),
                                 static_cast<qsizetype>(types.size() * sizeof(Oid)));
        name = prepared_.value(key);
        if (name.isEmpty()) {
            name = "v" + QByteArray::number(++preparedCount_);
            // A type of 0 lets the server infer that parameter's type from where it stands in the
            // statement.
            PGresult* made = PQprepare(conn_, name.constData(), sql.constData(), count, types.data());
            if (Failed(made)) {
                DbError e = error(made);
                PQclear(made);
                throw e;
            }
            PQclear(made);
            prepared_.insert(key, name);
        }
    }
    PGresult* result = name.isEmpty()
                           ? PQexecParams(conn_, sql.constData(), count, types.data(), values.data(), nullptr, nullptr, 0)
                           : PQexecPrepared(conn_, name.constData(), count, values.data(), nullptr, nullptr, 0);
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    if (!name.isEmpty() && state && qstrcmp(state, "0A000") == 0) {
        // A table it reads changed its columns since it was prepared: it is prepared anew at its
        // next run, and outside a transaction (which the error has spoilt) goes as text at once.
        prepared_.remove(prepared_.key(name));
        // Inside a transaction the error stands and is thrown below; only the cache entry is
        // dropped, so the next run prepares anew.
        if (!inTransaction()) {
            PQclear(result);
            result = PQexecParams(conn_, sql.constData(), count, types.data(), values.data(), nullptr, nullptr, 0);
        }
    }
    if (Failed(result)) {
        DbError e = error(result);
        PQclear(result);
        throw e;
    }
    return result;
}

// Any failure is dropped and the result freed, so it can be called where an exception may not
// escape.
void ServerConnection::execQuietly(const char* sql) noexcept { PQclear(PQexec(conn_, sql)); }

// An open block, an error-aborted block, a running command or an unknown state all count as in a
// transaction.
bool ServerConnection::inTransaction() const { return PQtransactionStatus(conn_) != PQTRANS_IDLE; }

std::int64_t ServerConnection::lastInsertId() {
    // Every caller asks right after an insert into a table with an identity column, whose
    // sequence the session has then used.
    PGresult* result = PQexec(conn_, "select lastval()");
    // Stays 0 when lastval fails, as when the session has used no sequence yet.
    std::int64_t id = 0;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
        id = std::strtoll(PQgetvalue(result, 0, 0), nullptr, 10);
    PQclear(result);
    return id;
}

// The cancel's own error text is ignored; without a cancel object nothing happens.
void ServerConnection::interrupt() {
    char why[256];
    if (cancel_)
        PQcancel(cancel_, why, sizeof why);
}

QString ServerConnection::columnSpelling(const QString& folded) const { return spellings_.value(folded); }

// Every word is scanned, keywords included, but only ones that differ from their lower-case form
// are kept. For example "create table dIDInfo(IDType ...)" maps "didinfo" and "idtype", and a
// later spelling replaces an earlier one.
void ServerConnection::learnSpellings(const QString& sql) {
    for (qsizetype i = 0; i < sql.size();) {
        if (!IsWordStart(sql[i])) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < sql.size() && IsWordPart(sql[end]))
            ++end;
        const QString word = sql.mid(i, end - i);
        if (word != word.toLower())
            spellings_.insert(word.toLower(), word);
        i = end;
    }
}

// --- ServerStatement -------------------------------------------------------------------------

ServerStatement::ServerStatement(ServerConnection& conn, const QString& sql) : conn_(conn), original_(sql) {
    // The server folds unquoted names to lower case; the rows should come back named as written.
    QString text;
    text.reserve(sql.size() + 8);
    // While `quote` holds ' or ", characters are copied unchanged until the same quote comes back,
    // so `?`, `:` and names inside literals or quoted identifiers are left alone.
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            text += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            text += c;
        } else if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? sql.size() : end;
            text += sql.mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('?')) {
            names_.emplace_back();
            uses_.push_back(names_.size() - 1);
            text += QLatin1Char('$') + QString::number(uses_.size());
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() && IsWordStart(sql[i + 1]) &&
                   (i == 0 || sql[i - 1] != QLatin1Char(':'))) {
            qsizetype end = i + 1;
            while (end < sql.size() && IsWordPart(sql[end]))
                ++end;
            // Stored with its leading colon, which is how parameterIndex is asked for it.
            const QByteArray name = sql.mid(i, end - i).toUtf8();
            std::size_t number = names_.size();
            for (std::size_t n = 0; n < names_.size() && number == names_.size(); ++n) {
                if (names_[n] == name)
                    number = n;
            }
            if (number == names_.size())
                names_.push_back(name);
            uses_.push_back(number);
            text += QLatin1Char('$') + QString::number(uses_.size());
            i = end - 1;
        } else if (IsWordStart(c)) {
            qsizetype end = i + 1;
            while (end < sql.size() && IsWordPart(sql[end]))
                ++end;
            const QString word = sql.mid(i, end - i);
            // Unlike learnSpellings, the first spelling seen in this statement is kept.
            if (word != word.toLower() && !spellings_.contains(word.toLower()))
                spellings_.insert(word.toLower(), word);
            text += word;
            i = end - 1;
        } else {
            text += c;
        }
    }
    // One value and type slot per distinct parameter; a type of 0 leaves it to the server.
    sql_ = text.toUtf8();
    values_.resize(names_.size());
    types_.assign(names_.size(), 0);
}

ServerStatement::~ServerStatement() { PQclear(result_); }

// Gives a 1-based slot number, or 0 when the statement has no parameter of that name.
int ServerStatement::parameterIndex(const char* name) const {
    for (std::size_t n = 0; n < names_.size(); ++n) {
        if (names_[n] == name)
            return static_cast<int>(n) + 1;
    }
    return 0;
}

// Every value crosses as text with a type number. A null or invalid variant leaves the slot empty,
// which goes as SQL NULL; Money goes as its integer units and a bool as "1" or "0", both typed as
// int8.
void ServerStatement::bindAt(int index, const QVariant& value) {
    if (index < 1 || index > static_cast<int>(values_.size()))
        throw DbError(QStringLiteral("参数 %1 不存在: %2").arg(index).arg(original_));
    auto& slot = values_[static_cast<std::size_t>(index - 1)];
    Oid& type = types_[static_cast<std::size_t>(index - 1)];
    type = 0;
    if (!value.isValid() || value.isNull()) {
        slot.reset();
        return;
    }
    if (value.metaType() == QMetaType::fromType<Money>()) {
        type = kInt8;
        slot = QByteArray::number(value.value<Money>().units());
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        type = kInt8;
        slot = value.toBool() ? QByteArray("1") : QByteArray("0");
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        type = kInt8;
        slot = QByteArray::number(value.toLongLong());
        break;
    // Seventeen significant digits are enough for the server to read back the same double.
    case QMetaType::Double:
    case QMetaType::Float:
        type = kFloat8;
        slot = QByteArray::number(value.toDouble(), 'g', 17);
        break;
    // Days and stamps go as the file writes them; the server reads them as the column's type.
    case QMetaType::QDate:
        slot = value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        break;
    case QMetaType::QDateTime:
        slot = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
        break;
    // Any other type goes as its string form with no type number, for the server to read as the
    // column's type.
    default:
        slot = value.toString().toUtf8();
        break;
    }
}

// Expands the distinct slots to one value per `$n` use; an empty slot becomes a null pointer,
// which libpq sends as NULL.
void ServerStatement::execute() {
    PQclear(result_);
    result_ = nullptr;
    std::vector<const char*> values(uses_.size());
    std::vector<Oid> types(uses_.size());
    for (std::size_t n = 0; n < uses_.size(); ++n) {
        const auto& value = values_[uses_[n]];
        values[n] = value ? value->constData() : nullptr;
        types[n] = types_[uses_[n]];
    }
    result_ = conn_.run(sql_, types, values);
    row_ = -1;
    rows_ = PQntuples(result_);
    // PQcmdTuples is empty for commands that report no count, and atoi makes that 0.
    conn_.setChanges(std::atoi(PQcmdTuples(result_)));
}

// Each call moves one row forward and stops at the end; with two rows the calls return true, true,
// false, then false again.
bool ServerStatement::step() {
    if (!result_)
        execute();
    if (row_ < rows_)
        ++row_;
    return row_ < rows_;
}

// For statements whose rows are not read: the result is freed at once, and a later step would run
// the statement again.
void ServerStatement::run() {
    execute();
    reset();
}

// The bound values stay, so the next step runs the statement again with them.
void ServerStatement::reset() {
    PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    rows_ = 0;
}

int ServerStatement::columnCount() {
    if (!result_)
        execute();
    return PQnfields(result_);
}

// Looks for the written spelling first among this statement's words, then the connection's,
// falling back to the server's lower-cased name; "finaid" thus comes back as "FinaID".
QString ServerStatement::columnName(int column) {
    if (!result_)
        execute();
    const QString folded = QString::fromUtf8(PQfname(result_, column));
    QString spelled = spellings_.value(folded);
    if (spelled.isEmpty())
        spelled = conn_.columnSpelling(folded);
    return spelled.isEmpty() ? folded : spelled;
}

QString ServerStatement::columnDeclaredType(int column) {
    if (!result_)
        execute();
    // Only a result column that is a table's column has a declared type, as in the file; the
    // server's column types stand for the file's declared ones (see server_schema.cpp).
    if (PQftable(result_, column) == InvalidOid)
        return QString();
    switch (PQftype(result_, column)) {
    case kInt2:
        return QStringLiteral("BIT");
    case kInt4:
        return QStringLiteral("INTEGER");
    case kInt8:
        return QStringLiteral("MONEY");
    case kDate:
        return QStringLiteral("DATE");
    case kTimestamp:
        return QStringLiteral("DATETIME");
    case kText:
        return QStringLiteral("TEXT");
    case kVarchar: {
        // For a varchar the type modifier is the declared length plus 4, so varchar(50) gives 54
        // and "VARCHAR(50)"; with no length it is -1 and gives plain "VARCHAR".
        const int length = PQfmod(result_, column) - 4;
        return length > 0 ? QStringLiteral("VARCHAR(%1)").arg(length) : QStringLiteral("VARCHAR");
    }
    case kFloat4:
    case kFloat8:
        return QStringLiteral("REAL");
    default:
        return QString();
    }
}

// Only read after isNull has confirmed a current row.
const char* ServerStatement::raw(int column) const { return PQgetvalue(result_, row_, column); }

// Before the first step, after the last row or without a result, every cell reads as null.
bool ServerStatement::isNull(int column) const {
    return !result_ || row_ < 0 || row_ >= rows_ || PQgetisnull(result_, row_, column);
}

// Dates, stamps and varchars all fall to Text, as the file returns them.
StoredType ServerStatement::storedType(int column) const {
    if (isNull(column))
        return StoredType::Null;
    switch (PQftype(result_, column)) {
    case kBool:
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return StoredType::Integer;
    case kFloat4:
    case kFloat8:
        return StoredType::Float;
    case kNumeric:
        // sum() of bigints is a numeric: the file's sum of integers is an integer.
        return IsWholeNumber(raw(column)) ? StoredType::Integer : StoredType::Float;
    default:
        return StoredType::Text;
    }
}

// Whole numbers go through strtoll so that all 64 bits stay exact; a fractional float or numeric
// is cut toward zero, so "-2.7" gives -2.
std::int64_t ServerStatement::int64(int column) const {
    if (isNull(column))
        return 0;
    const char* text = raw(column);
    switch (PQftype(result_, column)) {
    case kBool:
        return *text == 't' ? 1 : 0;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        if (!IsWholeNumber(text))
            return static_cast<std::int64_t>(std::strtod(text, nullptr));
        break;
    default:
        break;
    }
    return std::strtoll(text, nullptr, 10);
}

// A bool 't' gives 1; any other text goes through strtod, and text it cannot read gives 0.
double ServerStatement::real(int column) const {
    if (isNull(column))
        return 0;
    const char* text = raw(column);
    if (PQftype(result_, column) == kBool)
        return *text == 't' ? 1 : 0;
    return std::strtod(text, nullptr);
}

// The view points into the result's memory and lasts only until the next execute, reset or the
// statement's destruction.
QByteArrayView ServerStatement::utf8(int column) const {
    if (isNull(column))
        return QByteArrayView();
    const char* text = raw(column);
    const Oid type = PQftype(result_, column);
    if (type == kBool)
        return *text == 't' ? QByteArrayView("1") : QByteArrayView("0");
    return QByteArrayView(text, PQgetlength(result_, row_, column));
}

// Also used for dates and varchars, which pass through unchanged.
QString ServerStatement::text(int column) const {
    if (isNull(column))
        return QString();
    const QByteArrayView bytes = utf8(column);
    if (PQftype(result_, column) == kTimestamp) {
        // The server leaves trailing zeros of the fraction out ("12:00:00.5", "12:00:00"); the
        // file always holds milliseconds.
        QString stamp = QString::fromUtf8(bytes);
        const qsizetype dot = stamp.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return stamp + QStringLiteral(".000");
        // Keeps exactly three digits after the dot: "12:00:00.5" becomes "12:00:00.500", and a
        // longer fraction such as "12:00:00.123456" is cut to "12:00:00.123".
        return stamp.leftJustified(dot + 4, QLatin1Char('0'), true);
    }
    return QString::fromUtf8(bytes);
}

// A numeric sum sent as "12" thus arrives as qlonglong 12, and "12.5" as a double.
QVariant ServerStatement::value(int column) const {
    switch (storedType(column)) {
    case StoredType::Null:
        return QVariant();
    case StoredType::Integer:
        return QVariant::fromValue<qlonglong>(int64(column));
    case StoredType::Float:
        return real(column);
    case StoredType::Text:
        break;
    }
    return text(column);
}

}  // namespace vestamor
