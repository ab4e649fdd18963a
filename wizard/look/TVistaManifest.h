#pragma once
// The simulated window frame of a form. When enabled, the form loses its system frame and
// draws its own: nine frame pictures, the caption and five caption buttons. The form's
// controls live in an inner panel that sits inside the frame; the 8-pixel bands along the
// border move and resize the form by dragging, followed by a 10 ms poll of the mouse.
// When disabled, the form gets its system frame back and the panel fills it.

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <array>

class QWidget;

namespace mavora {

class TVistaButton;

class TVistaManifest : public QObject {
    Q_OBJECT
public:
    // Border zones of the form, numbered like the keys of a keypad minus one; 9 is the
    // caption band (moves the form) and 4 the inside.
    enum Zone {
        BottomLeft = 0,
        Bottom = 1,
        BottomRight = 2,
        Left = 3,
        Inside = 4,
        Right = 5,
        TopLeft = 6,
        Top = 7,
        TopRight = 8,
        Caption = 9,
    };
    enum class CaptionButton { Icon, Close, Maximize, Restore, Minimize };
    static constexpr int band = 8;

    // `panel` is the form's child that holds every control of the form.
    TVistaManifest(QWidget* form, QWidget* panel);

    void SetEnabled(bool on);
    bool Enabled() const { return enabled_; }
    void setResizeEnabled(bool on) { resizeEnabled_ = on; }
    bool ResizeEnabled() const { return resizeEnabled_; }
    // Whether the minimize caption button is offered (main windows, not dialogs).
    void setMinimizeAllowed(bool on);

    // Frame picture n (1 to 9, keypad layout; 8 is the caption bar).
    void setPicture(int n, const QPixmap& picture);
    const QPixmap& picture(int n) const { return pictures_.at(n - 1); }
    void setCaptionButtonPicture(CaptionButton button, const QPixmap& strip);
    TVistaButton* captionButton(CaptionButton button) const;

    // The smallest size of the panel; the form's own minimum follows the frame.
    void setClientMinimumSize(const QSize& size);
    int GetClientWidth() const;
    int GetClientHeight() const;
    // Gives the panel exactly this size, growing the form by the frame when it is on.
    void SetClientWidth(int width);
    void SetClientHeight(int height);

    // The zone of a point in form coordinates.
    int GetPicked(int x, int y) const;
    // The shape of the form while the look is on: corners rounded by 9x9 ellipses.
    static QRegion roundedRegion(int width, int height);

    bool isDragging() const { return dragging_; }
    bool isPolling() const { return poll_.isActive(); }
    // One poll step; the timer calls it every 10 ms.
    void DoTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int w(int n) const { return pictures_[n - 1].width(); }
    int h(int n) const { return pictures_[n - 1].height(); }
    QSize frameExtra() const;
    void InitPanelSize();
    void Resize();
    void updateButtonVisibility();
    void Paint();
    void DoMouseDown(const QPoint& at);
    void DoMouseMove(const QPoint& at);
    void applyMinimumSize();

    QWidget* form_;
    QPointer<QWidget> panel_;
    bool enabled_ = false;
    bool resizeEnabled_ = true;
    bool minimizeAllowed_ = true;
    QSize clientMinimum_;
    std::array<QPixmap, 9> pictures_;
    std::array<TVistaButton*, 5> buttons_{};
    QTimer poll_;
    int zone_ = Inside;
    int dx_ = 0;
    int dy_ = 0;
    bool dragging_ = false;
};

} // namespace mavora
