/*
 * Tests the main window's message handling and the message-box helpers. Most tests use a
 * BoxRecorder, which captures each box request (caption, icon, buttons and text) instead of
 * showing it, can be given answers in advance, and is checked through shown(). One test installs
 * its own answerer with SetBoxAnswerer to see which thread shows the box. Another lets a real
 * confirm box open and clicks it from a timer. The rest cover the about text, exceptions thrown
 * inside event handlers, and the timing of the tip panel.
 */
#include "box_recorder.h"
#include "find_child.h"
#include "gui_helpers.h"

#include "common/message_boxes.h"
#include "data/database.h"
#include "shell/application.h"
#include "shell/main_form.h"
#include "widgets/tip_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace vestamor;
using vestamor::testing::BoxRecorder;
using vestamor::testing::Child;

TEST(MainForm, CopyDataWithIdentifier8200ShowsTheTextAndOthersAreIgnored) {
    BoxRecorder boxes;
    TForm1 form({QTemporaryDir().path()});
    // The payload is built with an explicit length of 8, so the trailing NUL is part of it.
    // Identifier 8201 must produce no box, which shows only 8200 is acted on.
    CopyDataEvent other(8201, QByteArray("ignored\0", 8));
    QCoreApplication::sendEvent(&form, &other);
    EXPECT_TRUE(boxes.shown().isEmpty());

    // The expected text shows that each CR LF pair becomes a single LF before the box is shown.
    NotifyMainWindow(QStringLiteral("第一行\r\n第二行"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("第一行\n第二行"));

    // An empty string still produces a box, with empty text, rather than being dropped.
    NotifyMainWindow(QString());
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].text, QString());
}

TEST(MainForm, NotifyFromAnotherThreadIsShownByTheInterfaceThreadAndWaitsForIt) {
    QThread* uiThread = QThread::currentThread();
    QThread* shownOn = nullptr;
    std::atomic<bool> returned{false};
    // The answerer replaces the recorder here so the test can record the thread that answers the
    // box. It is reset to nullptr below so later tests get the default behaviour back.
    SetBoxAnswerer([&](const BoxRequest&) {
        shownOn = QThread::currentThread();
        return QMessageBox::Ok;
    });
    TForm1 form({QTemporaryDir().path()});
    // NotifyMainWindow is called from a plain std::thread, and returned turns true only after that
    // call comes back. Waiting on it therefore shows the call blocks until the box has been
    // answered.
    std::thread sender([&] {
        NotifyMainWindow(QStringLiteral("来自后台"));
        returned = true;
    });
    // qWaitFor keeps running this thread's event loop while it waits, which gives the interface
    // thread the chance to show the box that the sender is waiting on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 5000));
    sender.join();
    SetBoxAnswerer(nullptr);
    EXPECT_EQ(shownOn, uiThread);
}

TEST(MainForm, MessageBoxesCarryTheirCaptionsIconsAndButtons) {
    BoxRecorder boxes;
    WarningBox(QStringLiteral("警告"));
    InfoDialog(QStringLiteral("信息"));
    // These answers are queued only after the warning and info boxes have been shown. The first
    // ConfirmDialog therefore gets Yes and returns true, and the second gets No and returns false.
    boxes.answerNext(QMessageBox::Yes);
    boxes.answerNext(QMessageBox::No);
    EXPECT_TRUE(ConfirmDialog(QStringLiteral("确定吗?")));
    EXPECT_FALSE(ConfirmDialog(QStringLiteral("确定吗?")));
    ASSERT_EQ(boxes.shown().size(), 4);
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("友情提示"));
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.shown()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(boxes.shown()[1].caption, QStringLiteral("提示"));
    EXPECT_EQ(boxes.shown()[1].icon, QMessageBox::Information);
    EXPECT_EQ(boxes.shown()[2].caption, QStringLiteral("询问"));
    EXPECT_EQ(boxes.shown()[2].icon, QMessageBox::Question);
    EXPECT_EQ(boxes.shown()[2].buttons, QMessageBox::Yes | QMessageBox::No);
}

TEST(MainForm, RealConfirmBoxAnswersNoAndYes) {
    for (auto button : {QMessageBox::No, QMessageBox::Yes}) {
        // No recorder is active, so a real modal QMessageBox opens. The 50 ms timer fires inside
        // the box's own event loop, finds the box as the active modal widget and clicks the chosen
        // button. A failing ASSERT_NE here returns only from the lambda.
        QTimer::singleShot(50, [button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("询问"));
            EXPECT_EQ(box->text(), QStringLiteral("删除?"));
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        });
        EXPECT_EQ(ConfirmDialog(QStringLiteral("删除?")), button == QMessageBox::Yes);
    }
}

TEST(MainForm, AboutTextGoesThroughTheMainWindow) {
    BoxRecorder boxes;
    TForm1 form({QTemporaryDir().path()});
    form.onAboutChosen();
    ASSERT_EQ(boxes.shown().size(), 1);
    const QStringList lines = boxes.shown()[0].text.split(QLatin1Char('\n'));
    // The about text must split on LF into exactly five lines. The version line is trimmed before
    // it is compared, so surrounding whitespace does not matter.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Quillmoor V1.2"));
    EXPECT_EQ(lines[1], QStringLiteral("全中国最简洁实用的收支记账. 让您觉得记账是件轻松快乐的管理工作!"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("感想与建议反馈:")));
    EXPECT_EQ(lines[3].trimmed(), QStringLiteral("版本: ") + QStringLiteral(VESTAMOR_VERSION));
    // The names the program goes by, and which number is its version.
    EXPECT_TRUE(lines[4].contains(QStringLiteral("Quillmoor V1.2")) && lines[4].contains(QStringLiteral("Vestamor 家庭记账")) &&
                lines[4].contains(QStringLiteral("版本是 " VESTAMOR_VERSION)))
        << lines[4].toStdString();
}

TEST(MainForm, AnErrorInAHandlerIsShownAndTheProgramGoesOn) {
    BoxRecorder boxes;
    QPushButton button;
    button.resize(40, 20);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] {
        if (++clicks == 1)
            throw DbError(QStringLiteral("no such table: tFoo"));
    });
    // The program's application object delivers every event this way.
    auto click = [&button] {
        // The events are built by hand so each one passes through DeliverGuarded. The release is
        // what emits clicked, so its result is what click returns.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        DeliverGuarded([&] { return QApplication::sendEvent(&button, &press); });
        return DeliverGuarded([&] { return QApplication::sendEvent(&button, &release); });
    };
    // The first click's handler throws DbError. DeliverGuarded shows the message under the error
    // caption and returns false. The second click does not throw, returns true and brings clicks
    // to 2, so the button keeps working.
    EXPECT_FALSE(click());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("no such table: tFoo"));
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("错误"));
    EXPECT_TRUE(click());
    EXPECT_EQ(clicks, 2);
}

TEST(MainForm, TipStaysOneAndAHalfSecondsFromTheFirstTip) {
    TForm1 form({QTemporaryDir().path()});
    form.show();
    form.ShowTip(QStringLiteral("保存成功!"));
    EXPECT_TRUE(Child<TipPanel>(&form, "panelTip")->isVisible());
    QTest::qWait(700);
    // The second tip arrives 700 ms after the first. It replaces the text, but less than 1000 ms
    // remains on the timer, so the timer keeps counting from the first tip instead of restarting.
    form.ShowTip(QStringLiteral("删除成功!"));
    EXPECT_EQ(Child<TipPanel>(&form, "panelTip")->text(), QStringLiteral("删除成功!"));
    EXPECT_LT(Child<TipPanel>(&form, "panelTip")->timer()->remainingTime(), 1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Child<TipPanel>(&form, "panelTip")->isVisible(); }, 3000));
}
