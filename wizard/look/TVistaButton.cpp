/*
 * Draws a button from one tile of a strip and turns mouse, keyboard and shortcut input into the
 * mouseDown and clicked signals. Mouse events and the poll timer both go through setState, which
 * asks for a repaint; paintEvent then picks the tile from the state, the check mark and the focus.
 * Entering, moving or pressing starts the timer, and DoTimer stops it once the left button is up
 * and the cursor is outside.
 */
#include "wizard/look/TVistaButton.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

namespace mavora {

TVistaButton::TVistaButton(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::TabFocus);
    poll_.setInterval(10);
    connect(&poll_, &QTimer::timeout, this, &TVistaButton::DoTimer);
}

void TVistaButton::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    resize(picture_.width(), tileHeight());
    update();
}

void TVistaButton::setTiles(int tiles) {
    // At least one tile, since tileHeight divides by this number.
    tiles_ = std::max(1, tiles);
    if (!picture_.isNull())
        resize(picture_.width(), tileHeight());
    update();
}

void TVistaButton::SetChecked(bool checked) {
    checked_ = checked;
    update();
}

void TVistaButton::setKey(QChar letter) {
    key_ = QKeySequence(QStringLiteral("Alt+") + letter.toUpper());
    auto* shortcut = new QShortcut(key_, this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        emit mouseDown();
        emit clicked();
    });
    // Passes the present tooltip through setHint so that a hint set before the key gains its name:
    // "Burn" becomes "Burn (Alt+B)" where the native text reads so.
    setHint(toolTip());
}

void TVistaButton::setHint(const QString& hint) {
    const QString keyName = key_.toString(QKeySequence::NativeText);
    setToolTip(keyName.isEmpty() ? hint
               : hint.isEmpty()  ? keyName
                                 : hint + QStringLiteral(" (") + keyName + u')');
}

bool TVistaButton::BasicPick(int x, int y) const {
    return x >= this->x() && y >= this->y() && x <= this->x() + picture_.width() &&
           y <= this->y() + tileHeight();
}

int TVistaButton::tileHeight() const {
    return picture_.height() / tiles_;
}

void TVistaButton::setState(int state) {
    state_ = state;
    // Compares with the state last painted, so a change undone before the repaint asks for no
    // second one.
    if (state_ != lastPaintedState_)
        update();
}

void TVistaButton::paintEvent(QPaintEvent*) {
    lastPaintedState_ = state_;
    if (picture_.isNull())
        return;
    int tile = state_;
    if (state_ == 0 && (checked_ || hasFocus()))
        tile = 1;
    // A shorter strip falls back to its last tile: with two tiles, state 2 shows tile 1.
    tile = std::min(tile, tiles_ - 1);
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.4);
    // The widget's bounds clip the shifted strip to one tile: 128 pixels in 4 tiles are drawn at
    // -64 for tile 2.
    painter.drawPixmap(0, -tile * tileHeight(), picture_);
    if (hasFocus()) {
        painter.setOpacity(1.0);
        painter.setPen(QPen(QColor(0x3C, 0x8C, 0xE6), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TVistaButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    emit mouseDown();
    pressedHere_ = true;
    setState(2);
    if (!poll_.isActive())
        poll_.start();
}

void TVistaButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Read before it is cleared, because a click needs both press and release on this button.
    const bool wasPressedHere = pressedHere_;
    pressedHere_ = false;
    const bool inside = rect().contains(event->position().toPoint());
    setState(inside ? 1 : 0);
    if (wasPressedHere && inside)
        emit clicked();
}

void TVistaButton::mouseMoveEvent(QMouseEvent* event) {
    if (!poll_.isActive())
        poll_.start();
    QWidget::mouseMoveEvent(event);
}

void TVistaButton::enterEvent(QEnterEvent* event) {
    if (!poll_.isActive())
        poll_.start();
    QWidget::enterEvent(event);
}

void TVistaButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // The keypad's Enter carries KeypadModifier, so that one is let through; with Shift, Ctrl or
    // Alt the key goes to the base class.
    if (event->modifiers() & ~Qt::KeypadModifier ||
        (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)) {
        QWidget::keyPressEvent(event);
        return;
    }
    emit mouseDown();
    emit clicked();
}

void TVistaButton::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void TVistaButton::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void TVistaButton::DoTimer() {
    if (!parentWidget())
        return;
    const QPoint at = mapFromGlobal(QCursor::pos());
    const bool inside = at.x() >= 0 && at.x() < width() && at.y() >= 0 && at.y() < height();
    const bool leftDown = QGuiApplication::mouseButtons() & Qt::LeftButton;
    if (!leftDown) {
        pressedHere_ = false;
        if (!inside) {
            poll_.stop();
            setState(0);
        } else {
            setState(1);
        }
    } else if (pressedHere_) {
        // A press begun here is released visually outside and pressed again on return; one begun
        // elsewhere leaves the state alone.
        setState(inside ? 2 : 0);
    }
}

} // namespace mavora
