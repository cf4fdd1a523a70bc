/*
 * Exercises ReadBillTable, which reads a bill file by path into one of two results: a BillTable of
 * trimmed cell rows together with the line each row starts on, or a BillReadError with a kind and
 * a Chinese message. Inputs are written through a BillFiles scratch set and read back through
 * MustTable or MustNotTable. Those helpers unwrap the result and record a non-fatal failure when
 * the other alternative comes back.
 */
#include "bill_files.h"

#include "bills/bill_read.h"

#include <gtest/gtest.h>

namespace vestamor {
namespace {

using testing::BillFiles;

// ADD_FAILURE lets the test go on. An empty table is returned instead of calling std::get on the
// error, which would throw std::bad_variant_access.
BillTable MustTable(const QString& path) {
    auto read = ReadBillTable(path);
    if (const auto* error = std::get_if<BillReadError>(&read)) {
        ADD_FAILURE() << error->message.toStdString();
        return BillTable();
    }
    return std::get<BillTable>(read);
}

// A file that wrongly reads as a table yields a default error, so the caller's kind and message
// checks fail rather than crash.
BillReadError MustNotTable(const QString& path) {
    auto read = ReadBillTable(path);
    if (const auto* error = std::get_if<BillReadError>(&read))
        return *error;
    ADD_FAILURE() << "read as a table";
    return BillReadError();
}

TEST(BillCsvTest, SplitsQuotedCellsLineBreaksAndPadding) {
    BillFiles files;
    // Quotes around a comma, doubled quotes, a line break inside quotes (the record keeps the
    // line it starts on), CR LF and LF mixed, a blank line, padding with spaces and tabs, and
    // the comma at the end of every row that leaves an empty last cell.
    const QString text = QStringLiteral(
        "交易时间 ,金额,备注,\r\n"
        "2023-02-12 21:32:05,\"1,234.50\",\"他说\"\"好\"\"\",\r\n"
        "\n"
        "2023-02-13,  12.00  ,\"第一行\n第二行\",\r\n"
        "  2023-02-14\t, 3 ,\t2023021422001400001234567890\t,\n"
        "2023-02-15,4,\"\",,,\n"
        "\"末行\",5");
    const BillTable table = MustTable(files.writeUtf8(QStringLiteral("a.csv"), text, false));
    // Cells lose their spaces and tabs, and trailing empty cells are dropped even when quoted: the
    // fifth record keeps two of its six. The last record needs no line break, and the long digit
    // string stays text.
    const QVector<QStringList> expected{
        {QStringLiteral("交易时间"), QStringLiteral("金额"), QStringLiteral("备注")},
        {QStringLiteral("2023-02-12 21:32:05"), QStringLiteral("1,234.50"), QStringLiteral("他说\"好\"")},
        {QStringLiteral("2023-02-13"), QStringLiteral("12.00"), QStringLiteral("第一行\n第二行")},
        {QStringLiteral("2023-02-14"), QStringLiteral("3"), QStringLiteral("2023021422001400001234567890")},
        {QStringLiteral("2023-02-15"), QStringLiteral("4")},
        {QStringLiteral("末行"), QStringLiteral("5")},
    };
    EXPECT_EQ(table.lines, expected);
    EXPECT_EQ(table.lineNumbers, (QVector<int>{1, 2, 4, 6, 7, 8}));
}

// One text written as plain UTF-8, UTF-8 with a mark, GB18030 and tab-separated UTF-16LE must give
// the same cells, so both the encoding and the separator are told from the bytes.
TEST(BillCsvTest, FindsTheEncoding) {
    const QString text = QStringLiteral("交易时间,交易对方,金额\n2023-02-12,美团外卖,28.16\n");
    const QStringList second{QStringLiteral("2023-02-12"), QStringLiteral("美团外卖"), QStringLiteral("28.16")};
    BillFiles files;
    QStringEncoder utf16(QStringConverter::Utf16LE);
    QString tabbed = text;
    tabbed.replace(QLatin1Char(','), QLatin1Char('\t'));
    const QString paths[] = {
        files.writeUtf8(QStringLiteral("plain.csv"), text, false),
        files.writeUtf8(QStringLiteral("bom.csv"), text, true),
        files.writeGb18030(QStringLiteral("gbk.csv"), text),
        // A spreadsheet's "Unicode text": UTF-16 with its mark, cells apart by tabs.
        files.writeBytes(QStringLiteral("unicode.txt"), QByteArray("\xFF\xFE") + utf16(tabbed)),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const BillTable table = MustTable(path);
        ASSERT_EQ(table.lines.size(), 2);
        EXPECT_EQ(table.lines[0].first(), QStringLiteral("交易时间"));
        EXPECT_EQ(table.lines[1], second);
    }
}

// A zip of one empty file, stored: what a bill still packed in its e-mail's zip looks like.
QByteArray ZipOfEmptyFile(const QByteArray& name) {
    // These build little-endian zip fields: le16(0x1234) gives the bytes 0x34 then 0x12, and le32
    // joins two such halves, low half first.
    auto le16 = [](int v) { return QByteArray{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
    auto le32 = [&](int v) { return le16(v & 0xFFFF) + le16((v >> 16) & 0xFFFF); };
    // The local entry is a 30-byte fixed header, then the name and no data, since the file is
    // empty.
    QByteArray zip = "PK\x03\x04" + le16(20) + le16(0) + le16(0) + le16(0) + le16(0x21) + le32(0) + le32(0) + le32(0) +
                     le16(name.size()) + le16(0) + name;
    const int central = zip.size();
    zip += "PK\x01\x02" + le16(20) + le16(20) + le16(0) + le16(0) + le16(0) + le16(0x21) + le32(0) + le32(0) + le32(0) +
           le16(name.size()) + le16(0) + le16(0) + le16(0) + le16(0) + le32(0) + le32(0) + name;
    const int centralSize = zip.size() - central;
    zip += "PK\x05\x06" + le16(0) + le16(0) + le16(1) + le16(1) + le32(centralSize) + le32(central) + le16(0);
    return zip;
}

TEST(BillFileKindTest, SaysWhyAFileIsNoTable) {
    BillFiles files;
    const QString workbook = files.writeXlsx(QStringLiteral("book.xlsx"), {{"交易时间", "金额"}, {"2023-02-12", 1.5}});
    const QByteArray workbookBytes = files.bytesOf(workbook);
    QByteArray damaged = workbookBytes;
    // Inside the sheet's packed data, the central directory at the end left whole.
    const qsizetype sheet = damaged.indexOf("xl/worksheets/sheet1.xml");
    ASSERT_GT(sheet, 0);
    // XOR with the non-zero 0x5A changes every one of these 30 bytes.
    for (qsizetype i = sheet + 30; i < sheet + 60; ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);

    // The photo and PDF bytes are saved as .csv, so their expected kind follows from the content,
    // not the extension. Lengths are passed where the bytes hold NULs, because the constructor
    // from a bare char pointer stops at the first one. cut.zip keeps 40 bytes: the 35-byte local
    // entry for a.csv and 5 bytes of the central record, with no end record.
    const struct {
        const char* name;
        QByteArray bytes;
        BillReadError::Kind kind;
        const char* says;
    } cases[] = {
        {"empty.csv", QByteArray(), BillReadError::Kind::Empty, "空"},
        {"photo.csv", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), BillReadError::Kind::NotUnderstood, "图片"},
        {"photo2.csv", QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), BillReadError::Kind::NotUnderstood, "图片"},
        {"bill.csv", QByteArray("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"), BillReadError::Kind::NotUnderstood, "PDF"},
        {"old.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10), BillReadError::Kind::NotUnderstood, "另存为"},
        {"blob.csv", QByteArray("abc\0\x01\x02" "def", 9), BillReadError::Kind::NotUnderstood, "不是表格"},
        {"alipay.zip", ZipOfEmptyFile("alipay_record_20230301_1200.csv"), BillReadError::Kind::NotUnderstood, "解压"},
        {"cut.zip", ZipOfEmptyFile("a.csv").left(40), BillReadError::Kind::Unreadable, "压缩包不完整"},
        {"cut.xlsx", workbookBytes.left(workbookBytes.size() / 2), BillReadError::Kind::Unreadable, "Excel"},
        {"damaged.xlsx", damaged, BillReadError::Kind::Unreadable, "Excel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BillReadError error = MustNotTable(files.writeBytes(QString::fromUtf8(c.name), c.bytes));
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.says))) << error.message.toStdString();
    }
}

TEST(BillFileKindTest, AMissingOrHugeFileIsUnreadable) {
    BillFiles files;
    // path() only names a file in the scratch set without writing it, so this read meets a missing
    // file.
    EXPECT_EQ(MustNotTable(files.path(QStringLiteral("none.csv"))).kind, BillReadError::Kind::Unreadable);
    QFile huge(files.path(QStringLiteral("huge.csv")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 65 × 1024 × 1024 is 68,157,440 bytes. The message must say 65 MB rather than 68, so the size
    // is reported in units of 1024 × 1024 bytes.
    ASSERT_TRUE(huge.resize(65LL * 1024 * 1024));
    huge.close();
    const BillReadError error = MustNotTable(huge.fileName());
    EXPECT_EQ(error.kind, BillReadError::Kind::Unreadable);
    EXPECT_TRUE(error.message.contains(QStringLiteral("65 MB"))) << error.message.toStdString();
}

TEST(BillXlsxTest, ReadsTextNumbersAndDatesOfTheFirstSheet) {
    BillFiles files;
    using Cell = BillFiles::Cell;
    const QString path = files.writeXlsx(
        QStringLiteral("book.xlsx"),
        {{"交易时间", "金额(元)", "备注"},
         {},
         {Cell(QDateTime(QDate(2025, 6, 1), QTime(12, 30, 5))), 28.16, "  带空格\t"},
         {Cell(QDateTime(QDate(2025, 6, 2), QTime(0, 0))), 1234.5},
         {"2025-06-03 08:00:00", Cell(), "中间空一格"},
         {Cell(), Cell(), Cell()}});
    const BillTable table = MustTable(path);
    // Date-times come back as yyyy-MM-dd HH:mm:ss, and a midnight one as the date alone. 1234.5 is
    // not padded, a middle empty cell stays an empty string while trailing ones go, and the padded
    // note is trimmed.
    const QVector<QStringList> expected{
        {QStringLiteral("交易时间"), QStringLiteral("金额(元)"), QStringLiteral("备注")},
        {QStringLiteral("2025-06-01 12:30:05"), QStringLiteral("28.16"), QStringLiteral("带空格")},
        {QStringLiteral("2025-06-02"), QStringLiteral("1234.5")},
        {QStringLiteral("2025-06-03 08:00:00"), QString(), QStringLiteral("中间空一格")},
    };
    EXPECT_EQ(table.lines, expected);
    // Sheet rows count from 1: empty row 2 and all-empty row 6 give no record.
    EXPECT_EQ(table.lineNumbers, (QVector<int>{1, 3, 4, 5}));
}

}  // namespace
}  // namespace vestamor
