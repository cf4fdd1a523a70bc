#include "bills/bill_read.h"

#include "bills/csv_table.h"
#include "bills/xlsx_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vestamor {

namespace {

// A year of one household's payments is a few megabytes; a file many times that size is a
// film or a disk image chosen by mistake, and reading it whole would only stall the window.
constexpr qint64 kMaxBillBytes = 64LL * 1024 * 1024;

BillReadError Error(BillReadError::Kind kind, const QString& message) { return BillReadError{kind, message}; }

// What a file that is no table at all is, from its first bytes; "" when it may be text.
QString BinaryKind(const QByteArray& bytes) {
    struct Magic {
        const char* start;
        const char* kind;
    };
    static const Magic kMagic[] = {
        {"%PDF", "PDF 文件"},
        {"\x89PNG", "图片"},
        {"\xFF\xD8\xFF", "图片"},
        {"GIF8", "图片"},
    };
    for (const Magic& magic : kMagic)
        if (bytes.startsWith(magic.start))
            return QString::fromUtf8(magic.kind);
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("图片");
    if (bytes.mid(4, 8) == "ftypheic" || bytes.mid(4, 8) == "ftypmif1")
        return QStringLiteral("图片");
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return QStringLiteral("旧版 Excel（.xls）文件或加了密码的 Excel 文件");
    // Text in UTF-8 or GB18030 never holds a NUL byte; UTF-16 is told by its mark before this.
    if (bytes.left(8192).contains('\0'))
        return QStringLiteral("二进制文件");
    return QString();
}

QString NotATable(const QString& kind) {
    if (kind.startsWith(QStringLiteral("旧版")))
        return QStringLiteral("这是%1，无法直接读取：请在表格程序中把它另存为 .xlsx 或 CSV 文件后再导入。").arg(kind);
    return QStringLiteral("这是%1，不是表格：请导入支付宝、微信或银行导出的 CSV 或 Excel（.xlsx）账单。").arg(kind);
}

std::variant<BillTable, BillReadError> ReadZip(const QByteArray& bytes) {
    const ZipLook look = LookIntoZip(bytes);
    switch (look.kind) {
    case ZipLook::Kind::Other:
        return Error(BillReadError::Kind::NotUnderstood,
                     QStringLiteral("这是一个压缩包，账单在里面：请先用支付宝或微信通过短信、邮件发来的解压密码把它解压，"
                                    "再导入解压出来的 CSV 或 Excel 账单。"));
    case ZipLook::Kind::Broken:
        // A workbook cut short still has the names of its first files near the start.
        if (bytes.left(64 * 1024).contains("xl/") || bytes.left(64 * 1024).contains("[Content_Types].xml"))
            return Error(BillReadError::Kind::Unreadable,
                         QStringLiteral("Excel 文件不完整或已损坏（可能没有下载完），请重新下载账单。"));
        return Error(BillReadError::Kind::Unreadable,
                     QStringLiteral("压缩包不完整或已损坏（可能没有下载完），请重新下载账单。"));
    case ZipLook::Kind::Workbook:
        break;
    }
    XlsxRows read = ReadXlsxRows(bytes);
    if (!read.error.isEmpty())
        return Error(BillReadError::Kind::Unreadable, read.error);
    BillTable table;
    table.lines = std::move(read.rows);
    table.lineNumbers = std::move(read.rowNumbers);
    return table;
}

}  // namespace

std::variant<BillTable, BillReadError> ReadBillTable(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The system's own words are English; say what the user can check.
        const QString why = !QFileInfo::exists(path)      ? QStringLiteral("文件不存在")
                            : QFileInfo(path).isDir()     ? QStringLiteral("这是一个文件夹")
                            : !QFileInfo(path).isReadable() ? QStringLiteral("没有读取这个文件的权限")
                                                          : QStringLiteral("文件无法读取");
        return Error(BillReadError::Kind::Unreadable, QStringLiteral("无法打开文件 %1：%2").arg(QDir::toNativeSeparators(path), why));
    }
    if (file.size() > kMaxBillBytes)
        return Error(BillReadError::Kind::Unreadable,
                     QStringLiteral("文件有 %1 MB，账单不会这么大：请确认选的是账单文件。").arg(file.size() / (1024 * 1024)));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error(BillReadError::Kind::Unreadable,
                     QStringLiteral("读取文件 %1 失败（磁盘或网络出错），请再试一次。").arg(QDir::toNativeSeparators(path)));
    if (bytes.isEmpty())
        return Error(BillReadError::Kind::Empty, QStringLiteral("文件是空的，里面没有任何内容。"));
    if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06"))
        return ReadZip(bytes);
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!utf16) {
        const QString kind = BinaryKind(bytes);
        if (!kind.isEmpty())
            return Error(BillReadError::Kind::NotUnderstood, NotATable(kind));
    }
    const std::optional<QString> text = DecodeBillText(bytes);
    if (!text)
        return Error(BillReadError::Kind::NotUnderstood,
                     QStringLiteral("文件不是文字表格，或者用了无法识别的文字编码（应为 UTF-8 或 GBK/GB18030）。"));
    BillTable table;
    SplitCsv(*text, GuessSeparator(*text), table.lines, table.lineNumbers);
    if (table.lines.isEmpty())
        return Error(BillReadError::Kind::Empty, QStringLiteral("文件是空的，里面没有任何内容。"));
    return table;
}

std::variant<BillFile, BillReadError> ReadBill(const QString& path) {
    auto table = ReadBillTable(path);
    if (auto* error = std::get_if<BillReadError>(&table))
        return *error;
    return ReadKnownBill(std::get<BillTable>(table));
}

}  // namespace vestamor
