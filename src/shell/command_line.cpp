/*
 * Parses the program's command line into a CommandLine. The program's own options and the window
 * system's options are registered on one QCommandLineParser, with the latter hidden from help. The
 * parse result is then checked rule by rule, and the first broken rule becomes a refusal carrying
 * a Chinese message. A line without a command returns with just the ledger file filled in, while
 * --import and the ledger commands get their own action and arguments, with their file paths made
 * absolute. UsageText builds the help from the same option table, so help and parsing know the
 * same options.
 */
#include "shell/command_line.h"

#include "common/maker.h"

#include <QCommandLineParser>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace vestamor {

namespace {

// One option as both the parser and the help text need it: its names (one letter or a word), the
// value's name and the help line.
struct OptionText {
    QStringList names;
    QString valueName;  // empty for a switch
    QString description;
};

// The options a user may give, in the order --help lists them.
const std::vector<OptionText>& OwnOptions() {
    static const std::vector<OptionText> options{
        {{QStringLiteral("h"), QStringLiteral("help")}, {}, QStringLiteral("显示本帮助后退出")},
        {{QStringLiteral("v"), QStringLiteral("version")}, {}, QStringLiteral("显示版本号后退出")},
        {{QStringLiteral("data")}, QStringLiteral("文件"),
         QStringLiteral("使用这个账本文件 (也可用环境变量 VESTAMOR_DATA 指定)")},
        {{QStringLiteral("check")}, {}, QStringLiteral("检查账本的编号和余额, 只读不写")},
        {{QStringLiteral("recover")}, {}, QStringLiteral("与 --check 同用: 先像启动程序那样恢复账本, 再检查")},
        {{QStringLiteral("repair")}, {}, QStringLiteral("先把账本原样备份在旁边, 再重算编号和余额")},
        {{QStringLiteral("backup")}, QStringLiteral("文件"), QStringLiteral("把账本完整复制到这个文件 (不覆盖已有文件)")},
        {{QStringLiteral("restore")}, QStringLiteral("文件"),
         QStringLiteral("检查这个备份文件, 再用它替换账本 (原账本移到一旁)")},
        {{QStringLiteral("import")}, QStringLiteral("文件"),
         QStringLiteral("列出支付宝、微信支付账单或本程序导出的 CSV/xlsx 中每一行将如何记入账本")},
        {{QStringLiteral("account")}, QStringLiteral("账户"), QStringLiteral("与 --import 同用: 所有行记入这个账户")},
        {{QStringLiteral("yes")}, {}, QStringLiteral("与 --import 同用: 真的导入 (在一个事务中一次完成)")},
    };
    return options;
}

// Options the window system reads itself (QGuiApplication takes them off the line); accepted so
// that "vestamor -platform xcb" still starts the window.
const std::vector<OptionText>& QtOptions() {
    // These carry no description, and the parser is told to hide them from --help.
    static const std::vector<OptionText> options{
        {{QStringLiteral("platform")}, QStringLiteral("x"), {}},
        {{QStringLiteral("platformpluginpath")}, QStringLiteral("x"), {}},
        {{QStringLiteral("platformtheme")}, QStringLiteral("x"), {}},
        {{QStringLiteral("plugin")}, QStringLiteral("x"), {}},
        {{QStringLiteral("display")}, QStringLiteral("x"), {}},
        {{QStringLiteral("style")}, QStringLiteral("x"), {}},
        {{QStringLiteral("stylesheet")}, QStringLiteral("x"), {}},
        {{QStringLiteral("qwindowgeometry")}, QStringLiteral("x"), {}},
        {{QStringLiteral("qwindowtitle")}, QStringLiteral("x"), {}},
        {{QStringLiteral("qwindowicon")}, QStringLiteral("x"), {}},
        {{QStringLiteral("session")}, QStringLiteral("x"), {}},
        {{QStringLiteral("name")}, QStringLiteral("x"), {}},
        {{QStringLiteral("reverse")}, {}, {}},
        {{QStringLiteral("widgetcount")}, {}, {}},
        {{QStringLiteral("nograb")}, {}, {}},
        {{QStringLiteral("dograb")}, {}, {}},
        {{QStringLiteral("sync")}, {}, {}},
    };
    return options;
}

// Columns on a terminal: a Chinese character takes two.
qsizetype displayWidth(const QString& text) {
    // Every UTF-16 unit at or above U+1100 counts as two columns and every other as one; for
    // example, "--data <文件>" is 9 narrow units plus 2 wide ones, 13 columns.
    qsizetype width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

// Resolved against the current directory, with "." and ".." and doubled separators removed.
QString absolute(const QString& file) { return QDir::cleanPath(QDir::current().absoluteFilePath(file)); }

// The option named `name` as the user typed it ("--bogus", "-x"): the parser gives the bare name.
// Values of options that take one are passed over, as the parser does; "--" ends the options.
QString typedOption(const QStringList& arguments, const QString& name) {
    // True when the bare name belongs to an option that has a value name, in either table.
    auto takesValue = [](const QString& bare) {
        for (const auto* list : {&OwnOptions(), &QtOptions()}) {
            for (const OptionText& text : *list) {
                if (!text.valueName.isEmpty() && text.names.contains(bare))
                    return true;
            }
        }
        return false;
    };
    // Starts at 1 to pass over the program name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QStringLiteral("--"))
            break;
        // A lone "-" and words without a leading dash are not options.
        if (argument.size() < 2 || !argument.startsWith(QLatin1Char('-')))
            continue;
        // "--data=x" keeps only "--data"; one or two dashes are then stripped so it can be
        // compared with the parser's bare name.
        const QString option = argument.section(QLatin1Char('='), 0, 0);
        const QString bare = option.mid(option.startsWith(QStringLiteral("--")) ? 2 : 1);
        if (bare == name)
            return option;
        // Only an option written without "=" takes its value from the next argument, so that
        // argument is skipped; in "--data -x", for example, "-x" is the file name, not an option.
        if (option.size() == argument.size() && takesValue(bare))
            ++i;
    }
    // When the name is not found on the line, a one-letter name gets one dash and a longer one
    // gets two.
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

CommandLine refuse(const QString& why) {
    CommandLine line;
    line.action = CommandLine::Action::Refused;
    line.refusal = why;
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-platform xcb" is one option, as Qt's own options are written, not the letters p, l, a...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const auto* list : {&OwnOptions(), &QtOptions()}) {
        for (const OptionText& text : *list) {
            QCommandLineOption option(text.names, text.description, text.valueName);
            if (list == &QtOptions())
                option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    }
    // A failed parse is either unknown options, all named together as the user typed them, or an
    // option missing its value, whose name comes from the first quoted word of the parser's error
    // text; otherwise a general message is given.
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            QStringList typed;
            for (const QString& name : parser.unknownOptionNames())
                typed << typedOption(arguments, name);
            return refuse(QStringLiteral("未知的选项: %1").arg(typed.join(QStringLiteral(", "))));
        }
        // The parser's own words are English; the option it names is all it has to say.
        const QRegularExpressionMatch quoted = QRegularExpression(QStringLiteral("'([^']*)'")).match(parser.errorText());
        return refuse(quoted.hasMatch() ? QStringLiteral("选项 %1 后缺少文件名").arg(quoted.captured(1))
                                        : QStringLiteral("命令行有误"));
    }
    // One file named without an option is the ledger, as with --data (so a file manager can open
    // a ledger with the program); anything more is a mistake.
    const QStringList files = parser.positionalArguments();
    // More than one positional argument is refused before --help and --version are looked at.
    if (files.size() > 1)
        return refuse(QStringLiteral("多余的参数: %1").arg(files.mid(1).join(QLatin1Char(' '))));
    // Help wins over version and over every check below.
    if (parser.isSet(QStringLiteral("help")))
        {
        CommandLine help;
        help.action = CommandLine::Action::Help;
        return help;
    }
    if (parser.isSet(QStringLiteral("version")))
        {
        CommandLine version;
        version.action = CommandLine::Action::Version;
        return version;
    }

    CommandLine line;
    // Each of these takes a value: an empty value (as in "--data=") and a second occurrence are
    // both refused.
    for (const QString& name : {QStringLiteral("data"), QStringLiteral("backup"), QStringLiteral("restore"),
                                QStringLiteral("import"), QStringLiteral("account")}) {
        if (parser.isSet(name) && parser.value(name).isEmpty())
            return refuse(QStringLiteral("选项 --%1 后缺少文件名").arg(name));
        if (parser.values(name).size() > 1)
            return refuse(QStringLiteral("选项 --%1 只能给一次").arg(name));
    }
    // A positional file and --data together are refused even when they name the same file.
    if (!files.isEmpty() && parser.isSet(QStringLiteral("data")))
        return refuse(QStringLiteral("账本文件只能给一个: --data %1 和 %2").arg(parser.value(QStringLiteral("data")), files.first()));
    if (!files.isEmpty() && files.first().isEmpty())
        return refuse(QStringLiteral("账本文件名为空"));
    // Left as typed, not made absolute; empty when neither is given.
    line.dataFile = files.isEmpty() ? parser.value(QStringLiteral("data")) : files.first();
    QStringList commands;
    for (const QString& name : {QStringLiteral("check"), QStringLiteral("repair"), QStringLiteral("backup"),
                                QStringLiteral("restore"), QStringLiteral("import")}) {
        if (parser.isSet(name))
            commands << QStringLiteral("--") + name;
    }
    // Each of these is a command, and at most one is allowed per run.
    if (commands.size() > 1)
        return refuse(QStringLiteral("一次只能做一件事: %1").arg(commands.join(QStringLiteral(", "))));
    const bool recover = parser.isSet(QStringLiteral("recover"));
    // --recover needs --check as the only command; alone or beside any other command it is
    // refused.
    if (recover && commands != QStringList{QStringLiteral("--check")})
        return refuse(QStringLiteral("--recover 只能与 --check 同用"));
    const bool importing = parser.isSet(QStringLiteral("import"));
    for (const QString& name : {QStringLiteral("account"), QStringLiteral("yes")}) {
        if (parser.isSet(name) && !importing)
            return refuse(QStringLiteral("--%1 只能与 --import 同用").arg(name));
    }
    // With no command, the line carries only the ledger file.
    if (commands.isEmpty())
        return line;
    if (importing) {
        line.action = CommandLine::Action::ImportCommand;
        line.importFile = absolute(parser.value(QStringLiteral("import")));
        line.importAccount = parser.value(QStringLiteral("account"));
        line.importPost = parser.isSet(QStringLiteral("yes"));
        return line;
    }

    line.action = CommandLine::Action::LedgerCommand;
    line.ledgerArguments = commands;
    // The ledger arguments are the command, then --recover, then the absolute backup or restore
    // file, in that order.
    if (recover)
        line.ledgerArguments << QStringLiteral("--recover");
    for (const QString& name : {QStringLiteral("backup"), QStringLiteral("restore")}) {
        if (parser.isSet(name))
            line.ledgerArguments << absolute(parser.value(name));
    }
    return line;
}

QString UsageText() {
    QString text = QStringLiteral("用法: vestamor [选项] [账本文件]\n"
                                  "Vestamor 家庭收支记账 %1。不带命令时打开程序窗口。\n\n选项:\n")
                       .arg(kCurrentVersion);
    QStringList left;
    // Names are written back with dashes as typedOption rebuilds them (one dash for a letter, two
    // for a word), with "<value>" after an option that takes one.
    for (const OptionText& option : OwnOptions()) {
        QStringList names;
        for (const QString& name : option.names)
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString shown = names.join(QStringLiteral(", "));
        if (!option.valueName.isEmpty())
            shown += QStringLiteral(" <%1>").arg(option.valueName);
        left << shown;
    }
    // The option column is padded to the widest entry plus two spaces, measured in terminal
    // columns so that entries with Chinese value names line up.
    qsizetype width = 0;
    for (const QString& shown : left)
        width = std::max(width, displayWidth(shown));
    for (size_t i = 0; i < OwnOptions().size(); ++i) {
        const QString& shown = left[qsizetype(i)];
        text += QStringLiteral("  ") + shown + QString(width - displayWidth(shown) + 2, QLatin1Char(' ')) +
                OwnOptions()[i].description + QLatin1Char('\n');
    }
    text += QStringLiteral(
        "\n账本: 命令行上的账本文件 (与 --data 文件相同) 或 VESTAMOR_DATA 指定的文件; 否则程序所在文件夹已有\n"
        "vestamor.db 或可以写入时, 就是程序旁的 vestamor.db; 否则是用户数据文件夹里的 vestamor.db (通常是\n"
        "~/.local/share/Vestamor/vestamor.db)。\n"
        "账本命令的退出码: 0 完成, 1 账本有错, 2 文件无法打开或写入, 3 账本正被运行中的程序使用。\n"
        "--import 的退出码: 0 完成 (预览时: 有可导入的行), 1 没有可导入的行或看不懂这个文件, 2 文件无法读取,\n"
        "3 账本正被运行中的程序使用。\n"
        "命令行有误时退出码为 2。\n");
    return text;
}

QString ProgramNamesText() {
    return QStringLiteral("窗口标题中的 \"Quillmoor V1.2\" 和桌面菜单中的 \"Vestamor 家庭记账\" 都是这个程序 (vestamor)"
                          " 的名字; V1.2 是标题的一部分, 程序的版本是 %1。")
        .arg(kCurrentVersion);
}

// Two lines: the program name with its version, then ProgramNamesText.
QString VersionText() { return QStringLiteral("vestamor %1\n%2\n").arg(kCurrentVersion, ProgramNamesText()); }

}  // namespace vestamor
