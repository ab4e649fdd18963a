#pragma once
// A picture button drawn from a vertical strip of equal tiles: tile 0 normal, tile 1 hot
// (mouse over) or checked, tile 2 pressed. While the mouse is over it, a 10 ms timer
// follows the cursor so that the hot state also ends when the mouse leaves quickly. Tab
// reaches it; with the focus it shows its hot tile and a dotted frame, and Space or Enter
// press it as a click does. Its Alt+letter key presses it while it is shown and enabled.

#include <QKeySequence>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace mavora {

class TVistaButton : public QWidget {
    Q_OBJECT
public:
    explicit TVistaButton(QWidget* parent = nullptr);

    // Assigns the strip; the button takes the strip's width and the height of one tile.
    void SetPicture(const QPixmap& picture);
    const QPixmap& Picture() const { return picture_; }
    void setTiles(int tiles);
    int Tiles() const { return tiles_; }
    void SetChecked(bool checked);
    bool Checked() const { return checked_; }
    // 0 normal, 1 hot, 2 pressed.
    int State() const { return state_; }
    // True when the point (in parent coordinates) lies on the button's picture.
    bool BasicPick(int x, int y) const;
    bool isPolling() const { return poll_.isActive(); }
    // Alt+letter presses the button; its tooltip names the key.
    void setKey(QChar letter);
    // The tooltip, with the key named after it once there is one.
    void setHint(const QString& hint);
    QKeySequence key() const { return key_; }

    // One poll step; the timer calls it every 10 ms.
    void DoTimer();

signals:
    void mouseDown();
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int tileHeight() const;
    void setState(int state);

    QPixmap picture_;
    int tiles_ = 4;
    int state_ = 0;
    bool checked_ = false;
    int lastPaintedState_ = 0;
    bool pressedHere_ = false;
    QTimer poll_;
    QKeySequence key_;
};

} // namespace mavora
