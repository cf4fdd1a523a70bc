#include "widgets/date_field.h"

#include "box_recorder.h"
#include "gui_helpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

namespace vestamor {
namespace {

using testing::BoxRecorder;

const QDate kShown(2025, 6, 15);

enum class Finish { Enter, Tab };

// A date field as the panels make it, between nothing and a field to move on to, in a window
// whose Escape shortcut counts how often it fires.
class DateFieldTest : public ::testing::Test {
protected:
    DateFieldTest() {
        auto* row = new QHBoxLayout(&window);
        field = new DateField(&window);
        field->setObjectName(QStringLiteral("day"));
        field->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        field->setCalendarPopup(true);
        field->setDate(kShown);
        next = new QLineEdit(&window);
        button = new QPushButton(QStringLiteral("查询"), &window);
        row->addWidget(field);
        row->addWidget(next);
        row->addWidget(button);
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(escape, &QShortcut::activated, [this] { ++escapes; });
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }

    void SetUp() override { ASSERT_TRUE(testing::ShowActive(&window)); }

    QLineEdit* text() { return field->findChild<QLineEdit*>(); }

    // Clicks into the field at the end of its text, as a user does: the cursor lands in the day,
    // where a plain date field would take the typed year as a day.
    void ClickAndType(const QString& typed) {
        QLineEdit* edit = text();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 3, edit->height() / 2));
        ASSERT_TRUE(field->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), typed);
    }

    void FinishBy(Finish finish) {
        QTest::keyClick(QApplication::focusWidget(), finish == Finish::Enter ? Qt::Key_Return : Qt::Key_Tab);
    }

    BoxRecorder boxes;
    QWidget window;
    DateField* field = nullptr;
    QLineEdit* next = nullptr;
    QPushButton* button = nullptr;
    int escapes = 0;
    int clicks = 0;
};

TEST_F(DateFieldTest, TakesADateTypedWholeAndRefusesTextThatIsNoDay) {
    struct Case {
        const char* typed;
        Finish finish;
        QDate day;            // invalid: refused
        const char* refusal;  // words the message holds
    };
    const Case cases[] = {
        {"2024-01-01", Finish::Enter, QDate(2024, 1, 1), ""},
        {"2024-1-1", Finish::Tab, QDate(2024, 1, 1), ""},
        {"20240101", Finish::Enter, QDate(2024, 1, 1), ""},
        {"2024/3/5", Finish::Tab, QDate(2024, 3, 5), ""},
        {"2024.12.31", Finish::Enter, QDate(2024, 12, 31), ""},
        {"2024-02-29", Finish::Tab, QDate(2024, 2, 29), ""},
        {"2025-06-15", Finish::Enter, kShown, ""},
        // Letters never get into the text.
        {"2024-1x-1", Finish::Enter, QDate(2024, 1, 1), ""},
        {"2024-02-30", Finish::Enter, QDate(), "日期“2024-02-30”不存在"},
        {"2023-02-29", Finish::Tab, QDate(), "日期“2023-02-29”不存在"},
        {"20241301", Finish::Enter, QDate(), "日期“20241301”不存在"},
        {"2024-1", Finish::Enter, QDate(), "“2024-1”不是日期"},
        {"24-1-1", Finish::Tab, QDate(), "“24-1-1”不是日期"},
        {"2024-1/1", Finish::Enter, QDate(), "“2024-1/1”不是日期"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field->setDate(kShown);
        boxes.clear();
        ClickAndType(QString::fromUtf8(c.typed));
        FinishBy(c.finish);
        const bool refused = !c.day.isValid();
        if (refused) {
            // Leaving the field shows the box once the focus has moved on.
            ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.shown().isEmpty(); }, 5000));
            EXPECT_TRUE(boxes.lastText().contains(QString::fromUtf8(c.refusal))) << boxes.lastText().toStdString();
        } else {
            QApplication::processEvents();
            EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
        }
        EXPECT_EQ(boxes.shown().size(), refused ? 1 : 0);
        const QDate expected = refused ? kShown : c.day;
        EXPECT_EQ(field->date(), expected);
        EXPECT_EQ(text()->text(), expected.toString(QStringLiteral("yyyy-MM-dd")));
        EXPECT_FALSE(field->isTyping());
        EXPECT_EQ(QApplication::focusWidget() == next, c.finish == Finish::Tab);
        next->setFocus();
    }
}

// A date typed whole reaches the field only when the typing ends, by a key, by leaving the
// field, or by an action that reads it while the focus stays (finishTyping).
TEST_F(DateFieldTest, TypedDateIsTakenWhenTheTypingEnds) {
    ClickAndType(QStringLiteral("2024-7-8"));
    EXPECT_TRUE(field->isTyping());
    EXPECT_EQ(field->date(), kShown);
    EXPECT_EQ(text()->text(), QStringLiteral("2024-7-8"));
    EXPECT_TRUE(field->finishTyping());
    EXPECT_EQ(field->date(), QDate(2024, 7, 8));
    EXPECT_TRUE(field->hasFocus());

    // Refused while the focus stays: the box comes at once and the action can stop.
    ClickAndType(QStringLiteral("2024-7-32"));
    EXPECT_FALSE(field->finishTyping());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("不存在")));
    EXPECT_EQ(field->date(), QDate(2024, 7, 8));
    EXPECT_EQ(text()->text(), QStringLiteral("2024-07-08"));
    // Nothing typed: nothing to read, nothing said.
    EXPECT_TRUE(field->finishTyping());
    EXPECT_EQ(boxes.shown().size(), 1);

    // Backspace edits the shown date instead of replacing it.
    ClickAndType(QString());
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QStringLiteral("9"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->date(), QDate(2024, 7, 9));
}

// Escape while typing puts the date back and stays in the field; without typing it is the
// window's key as before.
TEST_F(DateFieldTest, EscapeWhileTypingPutsTheDateBackAndIsNotTheWindowsShortcut) {
    ClickAndType(QStringLiteral("2030-1-1"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(escapes, 0);
    EXPECT_FALSE(field->isTyping());
    EXPECT_EQ(field->date(), kShown);
    EXPECT_EQ(text()->text(), QStringLiteral("2025-06-15"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// A date outside the field's range is refused; where the lowest date stands for a blank field,
// that date cannot be typed either, but a blank field takes a typed date.
TEST_F(DateFieldTest, RefusesDaysOutsideItsRange) {
    field->setDateRange(QDate(2000, 1, 1), QDate(2030, 12, 31));
    struct Case {
        const char* typed;
        bool blankIsLowest;
        bool taken;
    };
    const Case cases[] = {
        {"1999-12-31", false, false}, {"2000-01-01", false, true}, {"2030-12-31", false, true},
        {"2031-01-01", false, false}, {"2000-01-01", true, false}, {"2000-01-02", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.blankIsLowest ? " blank" : ""));
        field->setSpecialValueText(c.blankIsLowest ? QStringLiteral(" ") : QString());
        field->setDate(c.blankIsLowest ? field->minimumDate() : kShown);
        const QDate before = field->date();
        boxes.clear();
        ClickAndType(QString::fromUtf8(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        const QDate typed = QDate::fromString(QString::fromUtf8(c.typed), Qt::ISODate);
        EXPECT_EQ(field->date(), c.taken ? typed : before);
        EXPECT_EQ(boxes.shown().size(), c.taken ? 0 : 1);
        if (!c.taken) {
            EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("超出了可以输入的范围"))) << boxes.lastText().toStdString();
        }
        next->setFocus();
    }
}

// A click on a button while a refused date is typed: the button gets its whole click, and the
// box comes after it.
TEST_F(DateFieldTest, RefusalOnLeavingByAClickWaitsForTheClickToEnd) {
    ClickAndType(QStringLiteral("2024-02-30"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isDown());
    EXPECT_TRUE(boxes.shown().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.shown().isEmpty(); }, 5000));
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(field->date(), kShown);
}

// A field that only shows its date takes no typing.
TEST_F(DateFieldTest, ReadOnlyFieldTakesNoTyping) {
    field->setReadOnly(true);
    ClickAndType(QStringLiteral("2024-1-1"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->isTyping());
    EXPECT_EQ(field->date(), kShown);
    EXPECT_EQ(text()->text(), QStringLiteral("2025-06-15"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Tab leaves the field in one step, wherever in the date the cursor is.
TEST_F(DateFieldTest, TabLeavesTheFieldFromAnyPartOfTheDate) {
    for (int position : {0, 5, 10}) {
        SCOPED_TRACE(position);
        field->setFocus();
        text()->setCursorPosition(position);
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
}

}  // namespace
}  // namespace vestamor
