/*
 * Turns ledger engine results into Chinese sentences: by result code, by the engine's English text
 * when no code came along, and both joined for a box. EngineCodeFromText feeds DescribeEngineError
 * when it gets code 0, and EngineErrorSentence then picks the sentence.
 */
#include "common/engine_errors.h"

#include <sqlcipher/sqlite3.h>

#include <array>

namespace vestamor {

QString EngineErrorSentence(int code) {
    // Extended codes keep their primary code in the low byte, so an extended I/O error lands in
    // the SQLITE_IOERR case. Success codes give an empty sentence, and any other code not listed
    // gives the general one.
    switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return {};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据文件正被另一个程序(或本程序的另一个窗口)使用, 这一步没有完成。"
                              "请关闭其他使用这个数据文件的程序, 稍后再试一次。");
    case SQLITE_READONLY:
        return QStringLiteral("数据文件是只读的, 修改没有保存。请确认数据文件和它所在的文件夹允许写入"
                              "(不在只读的光盘或锁定的U盘上), 然后重新启动本程序。");
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满, 修改没有保存。请腾出磁盘空间后再试一次。");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据文件时出错, 修改没有保存。请确认存放数据文件的磁盘或U盘仍然连着且没有损坏, "
                              "然后再试一次。");
    case SQLITE_CORRUPT:
        return QStringLiteral("数据文件已损坏。请先复制一份留底, 再换上最近备份的数据文件。");
    case SQLITE_NOTADB:
        return QStringLiteral("这个文件不是本程序的数据文件, 或者它的数据库密码与本程序的不符。"
                              "请换上本程序自己的数据文件。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开数据文件。请确认它没有被移走或改名, 它所在的文件夹存在并允许写入。");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有使用数据文件的权限。请检查数据文件的访问权限后再试一次。");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足, 这一步没有完成。请关闭一些其他程序后再试一次。");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("这项修改与数据文件中已有的数据冲突, 没有保存。请刷新后再试一次。");
    case SQLITE_INTERRUPT:
    case SQLITE_ABORT:
        return QStringLiteral("操作被中断, 修改没有保存。请再试一次。");
    default:
        return QStringLiteral("数据文件操作出错, 这一步没有完成。");
    }
}

int EngineCodeFromText(const QString& engineText) {
    const QString text = engineText.trimmed();
    if (text.isEmpty())
        return 0;
    // Engine versions word a wrong key or a foreign file either way.
    if (text.startsWith(QLatin1String("file is encrypted or is not a database")) ||
        text.startsWith(QLatin1String("file is not a database")))
        return SQLITE_NOTADB;
    if (text.startsWith(QLatin1String("malformed database schema")))
        return SQLITE_CORRUPT;
    // Matched by prefix against sqlite3_errstr, the engine's own wording for each code, so
    // "database is locked" gives SQLITE_BUSY. Constraint failures are found last by substring,
    // since their messages name the kind first, as in "UNIQUE constraint failed: …".
    static constexpr std::array kCodes{SQLITE_BUSY,    SQLITE_LOCKED, SQLITE_READONLY, SQLITE_FULL,
                                       SQLITE_IOERR,   SQLITE_CORRUPT, SQLITE_NOTADB,  SQLITE_CANTOPEN,
                                       SQLITE_PERM,    SQLITE_AUTH,   SQLITE_NOMEM,    SQLITE_INTERRUPT,
                                       SQLITE_ABORT};
    for (const int code : kCodes) {
        if (text.startsWith(QString::fromUtf8(sqlite3_errstr(code))))
            return code;
    }
    if (text.contains(QLatin1String("constraint failed")))
        return SQLITE_CONSTRAINT;
    return 0;
}

// Text with no known code comes back as given, because EngineErrorSentence(0) is empty. For
// example (0, "database is locked") returns the busy sentence, then " (database is locked)".
QString DescribeEngineError(int code, const QString& engineText) {
    if (code == 0)
        code = EngineCodeFromText(engineText);
    const QString sentence = EngineErrorSentence(code);
    if (sentence.isEmpty())
        return engineText;
    // A known code with no text gives the sentence alone.
    if (engineText.trimmed().isEmpty())
        return sentence;
    return sentence + QStringLiteral(" (") + engineText.trimmed() + QLatin1Char(')');
}

QString DescribeEngineError(const QString& engineText) { return DescribeEngineError(0, engineText); }

}  // namespace vestamor
