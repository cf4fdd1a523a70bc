/*
 * Writes one worksheet of an .xlsx file through libxlsxwriter in constant-memory mode. Book owns
 * the library's workbook, its sheet and the formats made so far. The first failure, whether at
 * creation or in any write, is kept in error_ as a message; every later write and close then
 * return false. The file is written only by close.
 */
#include "widgets/xlsx_sheet.h"

#include <xlsxwriter.h>

#include <QByteArray>
#include <QHash>

namespace vestamor {

namespace {

// Turns a library error code into the message that error_ holds; codes not listed here get a
// general message with the number.
QString DescribeError(lxw_error code) {
    switch (code) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("内存不足");
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("无法创建文件, 请检查文件夹是否可写");
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("无法使用临时文件, 请检查磁盘空间");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("压缩文件时出错, 请检查磁盘空间");
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return QStringLiteral("行数超过 Excel 工作表的上限 (%1 行)").arg(XlsxSheet::kMaxRows);
    default:
        return QStringLiteral("写入 Excel 文件出错 (代码 %1)").arg(static_cast<int>(code));
    }
}

// Drops the alpha byte, since the library takes colours as 0xRRGGBB.
lxw_color_t ColorOf(const QColor& color) { return static_cast<lxw_color_t>(color.rgb() & 0xFFFFFF); }

}  // namespace

struct XlsxSheet::Book {
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    QHash<QString, lxw_format*> formats;
    ~Book() {
        // Dropped without close(): freed without writing anything.
        if (workbook)
            lxw_workbook_free(workbook);
    }
};

XlsxSheet::XlsxSheet(const QString& path) : book_(std::make_unique<Book>()) {
    lxw_workbook_options options{};
    // In constant-memory mode rows are flushed to a temporary file as they are written, so rows
    // must come in ascending order. zip64 lets the file grow past 4 GB.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    const QByteArray name = path.toUtf8();
    book_->workbook = workbook_new_opt(name.constData(), &options);
    if (!book_->workbook) {
        // workbook_new_opt returns null without an error code, so the out-of-memory message is
        // used.
        error_ = DescribeError(LXW_ERROR_MEMORY_MALLOC_FAILED);
        return;
    }
    book_->sheet = workbook_add_worksheet(book_->workbook, nullptr);
    if (!book_->sheet)
        error_ = DescribeError(LXW_ERROR_MEMORY_MALLOC_FAILED);
}

XlsxSheet::~XlsxSheet() = default;

bool XlsxSheet::check(int code) {
    if (code == LXW_NO_ERROR)
        return true;
    // Only the first error is kept, so the message names the cause rather than a failure that
    // followed from it.
    if (error_.isEmpty())
        error_ = DescribeError(static_cast<lxw_error>(code));
    return false;
}

void* XlsxSheet::formatFor(const XlsxCellStyle& style) {
    // A plain style uses no format, and the library writes such a cell in its default style.
    if (!style.bold && !style.amount && !style.color.isValid())
        return nullptr;
    // Styles with the same three settings share one format, so each combination is created in the
    // workbook only once.
    const QString key = QStringLiteral("%1%2%3").arg(style.bold).arg(style.amount).arg(
        style.color.isValid() ? style.color.name() : QString());
    if (lxw_format* format = book_->formats.value(key))
        return format;
    lxw_format* format = workbook_add_format(book_->workbook);
    // If the library cannot make a format, the cell gets the default style and no error is
    // recorded.
    if (!format)
        return nullptr;
    if (style.bold)
        format_set_bold(format);
    if (style.amount)
        format_set_num_format(format, "0.00##");
    if (style.color.isValid())
        format_set_font_color(format, ColorOf(style.color));
    book_->formats.insert(key, format);
    return format;
}

void XlsxSheet::setColumnWidth(int column, double characters) {
    if (book_->sheet)
        worksheet_set_column(book_->sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), characters,
                             nullptr);
}

void XlsxSheet::freezeRows(int rows) {
    if (book_->sheet)
        worksheet_freeze_panes(book_->sheet, static_cast<lxw_row_t>(rows), 0);
}

bool XlsxSheet::writeText(int row, int column, const QString& text, const XlsxCellStyle& style) {
    if (!error_.isEmpty())
        return false;
    // Rows at or past kMaxRows are refused here with the out-of-range message, which also sets
    // error_ and stops every later write.
    if (row >= kMaxRows)
        return check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    auto* format = static_cast<lxw_format*>(formatFor(style));
    // An empty text writes a blank cell only when there is a style to carry; otherwise the cell is
    // left out and the call counts as success.
    if (text.isEmpty())
        return format ? check(worksheet_write_blank(book_->sheet, static_cast<lxw_row_t>(row),
                                                    static_cast<lxw_col_t>(column), format))
                      : true;
    // A cell holds at most 32 767 characters.
    const QByteArray utf8 = (text.size() > 32767 ? text.left(32767) : text).toUtf8();
    return check(worksheet_write_string(book_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                        utf8.constData(), format));
}

bool XlsxSheet::writeNumber(int row, int column, double value, const XlsxCellStyle& style) {
    if (!error_.isEmpty())
        return false;
    if (row >= kMaxRows)
        return check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    return check(worksheet_write_number(book_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                        value, static_cast<lxw_format*>(formatFor(style))));
}

bool XlsxSheet::close() {
    if (!book_->workbook)
        return false;
    if (!error_.isEmpty())
        return false;
    // workbook_close frees the workbook whatever it returns.
    const lxw_error result = workbook_close(book_->workbook);
    // Cleared at once so that Book's destructor does not free the workbook again, and a second
    // close returns false.
    book_->workbook = nullptr;
    book_->sheet = nullptr;
    return check(result);
}

}  // namespace vestamor
