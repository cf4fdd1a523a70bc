#pragma once

#include <QWidget>

namespace vestamor {

// A panel of the strip whose right edge is a grip: dragging it widens or narrows the panel.
// The panel's width is fixed between drags, so the strip's layout keeps it.
class SizePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGripWidth = 5;

    explicit SizePanel(QWidget* parent = nullptr);

    // Holds what the panel shows; give it a layout.
    QWidget* content() const { return content_; }
    QWidget* grip() const { return grip_; }
    void setPanelWidth(int width);
    // Widens the panel to `width` for what it shows, unless the user has sized it by its grip:
    // then the user's width stands.
    void growForContent(int width);
    bool sizedByUser() const { return sizedByUser_; }
    void setMinimumPanelWidth(int width) { minimumWidth_ = width; }
    int minimumPanelWidth() const { return minimumWidth_; }

Q_SIGNALS:
    // Also sent when the panel first gets its width.
    void widthChanged(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* content_;
    QWidget* grip_;
    int minimumWidth_ = 40;
    int pressX_ = 0;
    int pressWidth_ = 0;
    bool dragging_ = false;
    bool sizedByUser_ = false;
};

}  // namespace vestamor
