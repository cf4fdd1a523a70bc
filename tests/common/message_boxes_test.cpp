#include "common/chinese_locale.h"
#include "common/message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace vestamor;

namespace {

// What a real box showed: its buttons' texts and the default one. The box is answered by the
// keyboard, as a person would.
struct SeenBox {
    QStringList buttons;
    QString defaultButton;
    bool seen = false;
};

// Runs `open` while a timer looks at the box it raises and then presses `key` in it.
SeenBox LookAtBox(const std::function<void()>& open, int key) {
    SeenBox seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        for (QAbstractButton* button : box->buttons())
            seen.buttons.append(button->text());
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text();
        seen.seen = true;
        QTest::keyClick(box, static_cast<Qt::Key>(key));
    });
    poll.start();
    open();
    return seen;
}

QString WithoutMnemonic(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
    return text.trimmed();
}

}  // namespace

// The program's own boxes name their buttons in Chinese even where Qt's translation is missing
// (this program has not loaded it), and a question defaults to "否": Enter must not delete.
TEST(MessageBoxes, ButtonsAreChineseAndAQuestionDefaultsToNo) {
    bool answer = true;
    const SeenBox question = LookAtBox([&] { answer = ConfirmDialog(QStringLiteral("您确实要删除这个账户吗?")); },
                                       Qt::Key_Return);
    ASSERT_TRUE(question.seen);
    EXPECT_FALSE(answer) << "Enter in a delete question answered yes";
    EXPECT_EQ(question.defaultButton, QStringLiteral("否"));
    EXPECT_TRUE(question.buttons.contains(QStringLiteral("是")));
    EXPECT_TRUE(question.buttons.contains(QStringLiteral("否")));

    const SeenBox escaped = LookAtBox([&] { answer = ConfirmDialog(QStringLiteral("删除这条记录吗?")); }, Qt::Key_Escape);
    ASSERT_TRUE(escaped.seen);
    EXPECT_FALSE(answer);

    for (const auto& open : std::vector<std::function<void()>>{
             [] { WarningBox(QStringLiteral("无效的用户或密码！")); }, [] { InfoDialog(QStringLiteral("提示")); },
             [] { ErrorBox(QStringLiteral("database is locked")); }}) {
        const SeenBox box = LookAtBox(open, Qt::Key_Return);
        ASSERT_TRUE(box.seen);
        EXPECT_EQ(box.buttons, QStringList{QStringLiteral("确定")});
    }
    EXPECT_EQ(ChineseButtonText(QMessageBox::Cancel), QStringLiteral("取消"));
}

TEST(MessageBoxes, AQuestionAsksWithNoAsItsDefault) {
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    SetBoxAnswerer([&](const BoxRequest& request) {
        defaultButton = request.defaultButton;
        return QMessageBox::No;
    });
    EXPECT_FALSE(ConfirmDialog(QStringLiteral("删除这条记录吗?")));
    SetBoxAnswerer(nullptr);
    EXPECT_EQ(defaultButton, QMessageBox::No);
}

TEST(MessageBoxes, AnEngineErrorInTheErrorBoxIsExplainedInChinese) {
    QString shown;
    SetBoxAnswerer([&](const BoxRequest& request) {
        shown = request.text;
        return QMessageBox::Ok;
    });
    ErrorBox(QStringLiteral("attempt to write a readonly database"));
    SetBoxAnswerer(nullptr);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("数据文件是只读的"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("(attempt to write a readonly database)")));
}

// Qt's own texts come from its Chinese translation: a box built by Qt alone and the edit menu of
// a text field.
TEST(QtTranslation, QtsOwnButtonsAndEditMenuReadChinese) {
    ASSERT_TRUE(UseChineseEverywhere(*qApp)) << "qtbase_zh_CN not found: install qt6-translations-l10n";
    EXPECT_TRUE(UseChineseEverywhere(*qApp)) << "a second call must be harmless";
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QStringList texts;
    for (QAbstractButton* button : box.buttons())
        texts.append(WithoutMnemonic(button->text()));
    for (const char* expected : {"确定", "是", "否", "取消"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << texts.join(QLatin1Char('|')).toStdString();

    QLineEdit field;
    field.setText(QStringLiteral("123"));
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList items;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            items.append(WithoutMnemonic(action->text()).section(QLatin1Char('\t'), 0, 0));
    for (const char* expected : {"复制", "粘贴", "全选"})
        EXPECT_TRUE(items.contains(QString::fromUtf8(expected))) << items.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
}
