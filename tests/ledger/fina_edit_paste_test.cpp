/*
 * Tests that Ctrl+V into the entry editor's text controls survives every kind of clipboard content
 * and stays within each control's limit. It also tests that the memo's field class turns null,
 * image-only and over-long mime data into nothing, or into text cut at a whole character. The
 * first test builds the panel inside a host widget, puts it into a new entry, shows it, and only
 * then gathers its controls. The second test calls the field's protected paste hooks directly,
 * through a subclass that makes them public.
 */
#include "ledger/fina_edit_panel.h"

#include "find_child.h"
#include "gui_helpers.h"
#include "temp_ledger.h"

#include "data/dataset.h"
#include "data/schema.h"
#include "widgets/pick_list.h"
#include "widgets/plain_text_field.h"

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace vestamor {
namespace {

using testing::Child;
using testing::TempLedger;

// What a desktop's clipboard may hold when the user presses Ctrl+V.
struct PasteSource {
    const char* name;
    std::function<void(QClipboard*)> fill;
};

// Each source refills the clipboard before one paste: an empty clipboard, data with no text, text
// far beyond any field's length, html with a plain-text fallback, and html with no text at all.
const PasteSource kSources[] = {
    {"nothing", [](QClipboard* c) { c->clear(); }},
    {"an image", [](QClipboard* c) {
         QImage picture(8, 8, QImage::Format_RGB32);
         picture.fill(Qt::red);
         c->setImage(picture);
     }},
    {"a megabyte of text", [](QClipboard* c) { c->setText(QString(1 << 20, QLatin1Char('x'))); }},
    {"rich text", [](QClipboard* c) {
         // The clipboard takes ownership of the QMimeData given to setMimeData, so it is created
         // with new and never deleted here.
         auto* data = new QMimeData;
         data->setHtml(QStringLiteral("<b>早饭</b><img src=\"x.png\">"));
         data->setText(QStringLiteral("早饭"));
         c->setMimeData(data);
     }},
    {"html only", [](QClipboard* c) {
         auto* data = new QMimeData;
         data->setHtml(QStringLiteral("<table><tr><td>1</td></tr></table>"));
         c->setMimeData(data);
     }},
};

// Ctrl+V into every text control of the entry editor, from every kind of clipboard: the
// program goes on, and a field never takes more than it can hold.
TEST(EditorPaste, EveryTextControlTakesEveryClipboardWithoutFalling) {
    TempLedger ledger;
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* panel = new TFinaEditPanel(ledger.conn, &host);
    column->addWidget(panel);
    // These calls put the panel into editing a new entry before it is shown, so that its editable
    // line edits are visible when they are gathered below.
    panel->StartNewEntry();
    panel->setRunState(7, QStringLiteral("管理员"));
    panel->OpenRecentList();
    panel->setReady(true);
    ASSERT_TRUE(testing::ShowActive(&host));

    // Only visible, writable line edits are gathered. The memo is added by name because it is a
    // QPlainTextEdit, which this findChildren call does not return.
    QList<QWidget*> controls;
    for (QLineEdit* edit : panel->findChildren<QLineEdit*>())
        if (edit->isVisible() && !edit->isReadOnly())
            controls << edit;
    controls << Child<QPlainTextEdit>(panel, "RzDBMemo2");
    // Fewer than four controls would mean the gathering found too little of the editor for the
    // sweep to cover it.
    ASSERT_GE(controls.size(), 4);
    for (const PasteSource& source : kSources) {
        for (QWidget* control : controls) {
            SCOPED_TRACE(::testing::Message() << source.name << " into " << control->objectName().toStdString() << " in "
                                              << (control->parentWidget() ? control->parentWidget()->objectName().toStdString()
                                                                          : std::string()));
            // Refilling the clipboard for every control keeps each paste independent of what the
            // previous paste or clear did.
            source.fill(QGuiApplication::clipboard());
            control->setFocus();
            QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
            if (auto* line = qobject_cast<QLineEdit*>(control)) {
                // QLineEdit enforces maxLength. Each field is cleared after its paste so the next
                // source is measured from empty.
                EXPECT_LE(line->text().size(), line->maxLength());
                line->clear();
            } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
                // A QPlainTextEdit has no maxLength, so the memo's bound is kMemoPasteLength.
                EXPECT_LE(memo->toPlainText().size(), kMemoPasteLength);
                memo->clear();
            }
        }
    }
    // The editor still saves what is typed after it all.
    auto* amount = Child<QLineEdit>(panel, "RzDBNumericEdit2");
    amount->setFocus();
    // The amount is replaced with 12 and the memo is emptied so that Ctrl+S has a plain entry to
    // save. Exactly one row in tFinaDetail shows the editor still saves after all the pastes.
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("12"));
    auto* memo = Child<QPlainTextEdit>(panel, "RzDBMemo2");
    memo->clear();
    QTest::keyClick(amount, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(testing::ScalarInt(ledger.conn, QStringLiteral("select count(*) from tFinaDetail")), 1);
}

// The field behind the memo, handed what a desktop without a clipboard owner hands it.
class OpenPlainTextField : public PlainTextField {
public:
    using PlainTextField::canInsertFromMimeData;
    using PlainTextField::insertFromMimeData;
};

// Null mime data and image-only mime data are both refused by the check, and both insert nothing,
// so the starting text stays as it was.
TEST(PlainTextFieldPaste, NoDataIsNothingAndTextIsCutToTheLimitWithoutSplittingACharacter) {
    OpenPlainTextField field;
    field.setPlainText(QStringLiteral("早饭"));
    EXPECT_FALSE(field.canInsertFromMimeData(nullptr));
    field.insertFromMimeData(nullptr);
    QMimeData picture;
    picture.setImageData(QImage(4, 4, QImage::Format_RGB32));
    EXPECT_FALSE(field.canInsertFromMimeData(&picture));
    field.insertFromMimeData(&picture);
    EXPECT_EQ(field.toPlainText(), QStringLiteral("早饭"));

    // The limit is five, and two characters are already there, so three UTF-16 units remain. 午饭
    // takes two of them. The rice-bowl character needs a surrogate pair, two units, but only one
    // is left, so it is dropped whole rather than split, and 晚 after it is cut too, leaving four
    // units.
    field.setMaxLength(5);
    field.moveCursor(QTextCursor::End);
    QMimeData text;
    text.setText(QStringLiteral("午饭\U0001F35A晚"));  // a character outside the basic plane at the cut
    field.insertFromMimeData(&text);
    EXPECT_EQ(field.toPlainText(), QStringLiteral("早饭午饭"));
    // With both html and text set, only the plain text goes in: 粗 takes the one remaining unit and
    // reaches the limit of five exactly.
    text.setHtml(QStringLiteral("<b>粗</b>"));
    text.setText(QStringLiteral("粗"));
    field.insertFromMimeData(&text);
    EXPECT_EQ(field.toPlainText(), QStringLiteral("早饭午饭粗"));
}

}  // namespace
}  // namespace vestamor
