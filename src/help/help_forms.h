#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QLabel;
class QPushButton;
class QTimer;

namespace vestamor {

// A see-through help window: only its controls are drawn, over a translucent pane (the
// backdrop) that always covers the window's outer rectangle.
class TBaseHelpForm : public QDialog {
    Q_OBJECT
public:
    explicit TBaseHelpForm(QWidget* parent = nullptr);
    ~TBaseHelpForm() override;

    static inline const QColor kKeyColour{230, 253, 255};
    static constexpr qreal kBackdropOpacity = 220.0 / 255.0;

    QWidget* Backdrop() const { return backdrop_; }
    QPushButton* RzButton1 = nullptr;  // "关闭帮助"

    void AlignBackdrop();
    void RzButton1Click();

protected:
    void FormCreate();
    void FormDestroy();
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> backdrop_;
};

// The user guide.
class TFinaHelpForm : public TBaseHelpForm {
    Q_OBJECT
public:
    explicit TFinaHelpForm(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* RzLabel1 = nullptr;
    QLabel* RzLabel2 = nullptr;
    QTimer* Timer1 = nullptr;

    void Timer1Timer();

    static QStringList Label1Lines();
    static QStringList RzLabel1Lines();
    static QStringList RzLabel2Lines();

private:
    void layOutTexts();
};

// The "帮助" menu item: shows the guide modally and returns when it is closed.
void miHelpClick(QWidget* owner = nullptr);

}  // namespace vestamor
