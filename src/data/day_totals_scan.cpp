#include "data/day_totals_scan.h"

#include "data/database.h"
#include "data/schema.h"

#include <QStringList>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vestamor {

namespace {

// A key is held as bytes whose order is the engine's order of the values (NULL, then integers by
// value, then text byte by byte), so that equal keys are equal bytes and the rows go into the
// tables in the order the grouping statements write them.
enum Tag : char { kNull = 0, kInteger = 1, kText = 2 };

void AppendInteger(std::string& key, std::int64_t value) {
    char bytes[9];
    bytes[0] = kInteger;
    const std::uint64_t ordered = static_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << 63);
    for (int i = 0; i < 8; ++i)
        bytes[1 + i] = static_cast<char>((ordered >> (56 - 8 * i)) & 0xff);
    key.append(bytes, sizeof bytes);
}

// A zero byte inside the text is written as 0 0xff and the text ends with 0 0, which keeps both
// the order and the end of the text.
void AppendText(std::string& key, const unsigned char* text, int bytes) {
    key += static_cast<char>(kText);
    const auto* chars = reinterpret_cast<const char*>(text);
    if (std::memchr(chars, '\0', static_cast<std::size_t>(bytes)) == nullptr) {
        key.append(chars, static_cast<std::size_t>(bytes));
    } else {
        for (int i = 0; i < bytes; ++i) {
            key += chars[i];
            if (chars[i] == '\0')
                key += static_cast<char>(0xff);
        }
    }
    key.append(2, '\0');
}

// Appends the column's value; false for a kind the grouping would compare in its own way (a
// real number equals the integer of the same value) or that no version ever stored.
bool AppendColumn(std::string& key, sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        key += static_cast<char>(kNull);
        return true;
    case SQLITE_INTEGER:
        AppendInteger(key, sqlite3_column_int64(stmt, column));
        return true;
    case SQLITE_TEXT: {
        const unsigned char* text = sqlite3_column_text(stmt, column);
        AppendText(key, text, sqlite3_column_bytes(stmt, column));
        return true;
    }
    default:
        return false;
    }
}

// Where each value stands in a key: its first byte (the kind) and the byte after it.
using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

void SpansOf(const std::string& key, Spans& spans) {
    spans.clear();
    std::size_t at = 0;
    while (at < key.size()) {
        const std::size_t start = at;
        const char tag = key[at++];
        if (tag == kInteger) {
            at += 8;
        } else if (tag == kText) {
            while (!(key[at] == '\0' && key[at + 1] == '\0'))
                at += key[at] == '\0' ? 2 : 1;
            at += 2;
        }
        spans.emplace_back(start, at);
    }
}

// Binds the value standing at `span` of `key` to parameter `index`; `scratch` holds a text that
// had to be unescaped until the statement has run.
void BindValue(sqlite3_stmt* stmt, int index, const std::string& key, std::pair<std::size_t, std::size_t> span,
               std::string& scratch) {
    const char* at = key.data() + span.first;
    switch (*at) {
    case kInteger: {
        std::uint64_t ordered = 0;
        for (int i = 1; i <= 8; ++i)
            ordered = (ordered << 8) | static_cast<unsigned char>(at[i]);
        sqlite3_bind_int64(stmt, index, static_cast<std::int64_t>(ordered ^ (std::uint64_t{1} << 63)));
        break;
    }
    case kText: {
        const char* text = at + 1;
        const std::size_t escaped = span.second - span.first - 3;
        if (std::memchr(text, '\0', escaped) == nullptr) {
            sqlite3_bind_text(stmt, index, text, static_cast<int>(escaped), SQLITE_STATIC);
            break;
        }
        scratch.clear();
        for (std::size_t i = 0; i < escaped; ++i) {
            scratch += text[i];
            if (text[i] == '\0')
                ++i;
        }
        sqlite3_bind_text(stmt, index, scratch.data(), static_cast<int>(scratch.size()), SQLITE_STATIC);
        break;
    }
    default:
        sqlite3_bind_null(stmt, index);
        break;
    }
}

struct Sum {
    std::int64_t count = 0;
    std::int64_t amount = 0;
};

// Adds `add` into `into`; false when the amount leaves the engine's integers, where the grouping
// statement fails as well and says so itself.
bool Accumulate(Sum& into, const Sum& add) {
    into.count += add.count;
    return !__builtin_add_overflow(into.amount, add.amount, &into.amount);
}

using Row = std::pair<std::string, Sum>;

// The sums of one day (the first column of the key), by the rest of the key: a day has a few
// dozen of them (directions times accounts), and the entries of a day mostly come one after
// another, so a row finds its sum among the day's few instead of among all.
struct DaySums {
    std::vector<Row> byRest;
};

void WriteRows(Database& conn, const DayTotalsTable& table, std::vector<Row>& rows) {
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.first < b.first; });
    QStringList places;
    for (int i = 0; i < table.key.size() + 2; ++i)
        places << QStringLiteral("?%1").arg(i + 1);
    Statement insert(conn, QStringLiteral("insert into %1 (%2, RecNum, SumAmt) values (%3)")
                               .arg(table.name, table.key.join(QStringLiteral(", ")), places.join(QStringLiteral(", "))));
    sqlite3_stmt* stmt = insert.handle();
    Spans spans;
    std::vector<std::string> scratch(static_cast<std::size_t>(table.key.size()));
    for (const Row& row : rows) {
        SpansOf(row.first, spans);
        int index = 1;
        for (const auto& span : spans) {
            BindValue(stmt, index, row.first, span, scratch[static_cast<std::size_t>(index - 1)]);
            ++index;
        }
        sqlite3_bind_int64(stmt, index++, row.second.count);
        sqlite3_bind_int64(stmt, index, row.second.amount);
        insert.run();
        insert.reset();
    }
}

}  // namespace

bool FillDayTotalsInOneScan(Database& conn, const std::function<void(int permille)>& progress) {
    // Every table's key is a choice of the same few columns: the entries are summed once by all of
    // them together, and each table's rows are summed from those few (a day has tens of them, not
    // thousands of entries).
    QStringList columns;
    for (const DayTotalsTable& t : DayTotalsTables())
        for (const QString& k : t.key)
            if (!columns.contains(k))
                columns << k;
    // Only a share of the work to show: the highest row number stands for the count of entries.
    std::int64_t expected = 0;
    {
        Statement highest(conn, QStringLiteral("select max(rowid) from tFinaDetail"));
        if (highest.step())
            expected = highest.int64(0);
    }
    std::unordered_map<std::string, DaySums> days;
    {
        Statement scan(conn, QStringLiteral("select %1, OccurAmt from tFinaDetail").arg(columns.join(QStringLiteral(", "))));
        sqlite3_stmt* stmt = scan.handle();
        const int amountColumn = static_cast<int>(columns.size());
        std::string first;
        std::string rest;
        std::string lastFirst;
        DaySums* day = nullptr;
        std::int64_t scanned = 0;
        while (scan.step()) {
            first.clear();
            rest.clear();
            if (!AppendColumn(first, stmt, 0))
                return false;
            for (int c = 1; c < amountColumn; ++c)
                if (!AppendColumn(rest, stmt, c))
                    return false;
            Sum entry{1, 0};
            switch (sqlite3_column_type(stmt, amountColumn)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                entry.amount = sqlite3_column_int64(stmt, amountColumn);
                break;
            default:
                return false;
            }
            if (!day || first != lastFirst) {
                day = &days[first];
                lastFirst = first;
            }
            Sum* sum = nullptr;
            for (Row& r : day->byRest)
                if (r.first == rest) {
                    sum = &r.second;
                    break;
                }
            if (!sum) {
                day->byRest.emplace_back(rest, Sum{});
                sum = &day->byRest.back().second;
            }
            if (!Accumulate(*sum, entry))
                return false;
            if (progress && (++scanned & 0x3fff) == 0 && expected > 0)
                progress(static_cast<int>(std::min<std::int64_t>(800, scanned * 800 / expected)));
        }
    }
    std::vector<Row> all;
    for (auto& [first, day] : days)
        for (Row& r : day.byRest)
            all.emplace_back(first + r.first, r.second);
    std::unordered_map<std::string, DaySums>().swap(days);
    if (progress)
        progress(800);

    const int tables = static_cast<int>(DayTotalsTables().size());
    std::vector<std::vector<Row>> perTable(static_cast<std::size_t>(tables));
    int whole = -1;  // the table keyed by all the columns takes the sums as they are
    Spans spans;
    for (int i = 0; i < tables; ++i) {
        const DayTotalsTable& t = DayTotalsTables()[i];
        if (t.key == columns) {
            if (whole < 0)
                whole = i;
            else
                perTable[static_cast<std::size_t>(i)] = all;
            continue;
        }
        std::vector<int> picked;
        for (const QString& k : t.key)
            picked.push_back(static_cast<int>(columns.indexOf(k)));
        std::unordered_map<std::string, Sum> sums;
        std::string own;
        for (const Row& r : all) {
            SpansOf(r.first, spans);
            own.clear();
            for (int p : picked)
                own.append(r.first, spans[static_cast<std::size_t>(p)].first,
                           spans[static_cast<std::size_t>(p)].second - spans[static_cast<std::size_t>(p)].first);
            if (!Accumulate(sums[own], r.second))
                return false;
        }
        auto& rows = perTable[static_cast<std::size_t>(i)];
        rows.reserve(sums.size());
        for (auto& [key, sum] : sums)
            rows.emplace_back(key, sum);
    }
    if (whole >= 0)
        perTable[static_cast<std::size_t>(whole)] = std::move(all);
    for (int i = 0; i < tables; ++i) {
        WriteRows(conn, DayTotalsTables()[i], perTable[static_cast<std::size_t>(i)]);
        std::vector<Row>().swap(perTable[static_cast<std::size_t>(i)]);
        if (progress)
            progress(800 + 200 * (i + 1) / tables);
    }
    return true;
}

void FillDayTotals(Database& conn, const std::function<void(int permille)>& progress) {
    for (const DayTotalsTable& t : DayTotalsTables())
        conn.exec(QStringLiteral("delete from ") + t.name);
    if (FillDayTotalsInOneScan(conn, progress))
        return;
    for (const DayTotalsTable& t : DayTotalsTables())
        conn.exec(DayTotalsFillSql(t));
}

}  // namespace vestamor
