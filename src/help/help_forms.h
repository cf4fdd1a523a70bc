#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;

namespace vestamor {

// A see-through help window: its controls are drawn over a translucent pane (the backdrop).
// The pane is the window's own bottom-most child covering all of it, so it lies between the
// texts and whatever is under the window under any window manager: a separate window for it
// could be stacked anywhere. With a compositor what is under the window shows faintly through
// the pane; without one the pane is simply solid.
class TBaseHelpForm : public QDialog {
    Q_OBJECT
public:
    explicit TBaseHelpForm(QWidget* parent = nullptr);
    ~TBaseHelpForm() override;

    static inline const QColor kKeyColour{230, 253, 255};
    static constexpr qreal kBackdropOpacity = 220.0 / 255.0;

    QWidget* Backdrop() const { return backdrop_; }

    void AlignBackdrop();

protected:
    void FormCreate();
    void FormDestroy();
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    QPushButton* closeButton = nullptr;  // "关闭帮助"

private:
    void onCloseClicked();

    QPointer<QWidget> backdrop_;
};

// The user guide.
class TFinaHelpForm : public TBaseHelpForm {
    Q_OBJECT
public:
    explicit TFinaHelpForm(QWidget* parent = nullptr);

    // The three texts: signing in, the panels one by one, and the settings with the maker's
    // address.
    static QStringList SignInLines();
    static QStringList PanelsLines();
    static QStringList SettingsLines();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void layOutTexts(const QRect& screenArea);

    QLabel* signInText = nullptr;
    QLabel* bookPicture = nullptr;
    QLabel* panelsText = nullptr;
    QLabel* settingsText = nullptr;
    // Keeps the backdrop under the window while it is moved.
    QTimer* backdropTimer = nullptr;
    // Holds the texts; they scroll when the screen is too low for all of them, while the close
    // button stays in view below.
    QScrollArea* textArea = nullptr;
};

// The "帮助" menu item: shows the guide modally and returns when it is closed.
void ShowGuide(QWidget* owner = nullptr);

}  // namespace vestamor
