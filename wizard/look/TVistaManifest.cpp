/*
 * Replaces a window's native frame with a drawn one and does the moving, resizing and caption
 * buttons itself. An event filter on the form drives it: resizes lay out the panel and buttons,
 * paint events draw the frame, and mouse events choose a zone. A press only records the zone and
 * the grip offset; the poll timer then reads the cursor and changes the form's geometry until the
 * left button is up. SetEnabled switches between the two frames while keeping the panel's size,
 * and most handlers do nothing while the drawn frame is off.
 */
#include "wizard/look/TVistaManifest.h"

#include "wizard/look/TVistaButton.h"

#include <QBitmap>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace mavora {

// The form must exist, as it is used at once and owns both this object and the buttons. The panel
// may be null; the form's own size then stands for the client size.
TVistaManifest::TVistaManifest(QWidget* form, QWidget* panel)
    : QObject(form), form_(form), panel_(panel) {
    form_->installEventFilter(this);
    poll_.setInterval(10);
    connect(&poll_, &QTimer::timeout, this, &TVistaManifest::DoTimer);
    for (auto& button : buttons_) {
        button = new TVistaButton(form_);
        button->setTiles(4);
        // The caption's buttons are the mouse's, as a window manager's are; Alt+F4 closes.
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
    }
    // Connected after the loop, since captionButton returns the pointers that the loop fills in.
    connect(captionButton(CaptionButton::Icon), &TVistaButton::clicked, form_, &QWidget::close);
    connect(captionButton(CaptionButton::Close), &TVistaButton::clicked, form_, &QWidget::close);
    connect(captionButton(CaptionButton::Maximize), &TVistaButton::clicked, form_,
            &QWidget::showMaximized);
    connect(captionButton(CaptionButton::Restore), &TVistaButton::clicked, form_,
            &QWidget::showNormal);
    connect(captionButton(CaptionButton::Minimize), &TVistaButton::clicked, this, [this] {
        if (minimizeAllowed_)
            form_->showMinimized();
    });
}

TVistaButton* TVistaManifest::captionButton(CaptionButton button) const {
    return buttons_[static_cast<int>(button)];
}

void TVistaManifest::setCaptionButtonPicture(CaptionButton button, const QPixmap& strip) {
    captionButton(button)->SetPicture(strip);
    Resize();
}

// Pieces are numbered 1 to 9 and stored at n - 1. The panel's place and the form's minimum are
// worked out again, because both depend on the frame's measures.
void TVistaManifest::setPicture(int n, const QPixmap& picture) {
    pictures_.at(n - 1) = picture;
    InitPanelSize();
    applyMinimumSize();
    form_->update();
}

void TVistaManifest::setMinimizeAllowed(bool on) {
    minimizeAllowed_ = on;
    updateButtonVisibility();
}

// What the frame adds to the client size, zero while it is off. With 8 for each side, 30 above and
// 8 below, this is 16x38, so a 600x400 client needs a 616x438 form.
QSize TVistaManifest::frameExtra() const {
    if (!enabled_)
        return {0, 0};
    return {w(4) + w(6), h(8) + h(2)};
}

void TVistaManifest::setClientMinimumSize(const QSize& size) {
    clientMinimum_ = size;
    applyMinimumSize();
}

void TVistaManifest::applyMinimumSize() {
    // A default QSize is invalid, so the form's own minimum stays untouched until a client minimum
    // has been set.
    if (clientMinimum_.isValid())
        form_->setMinimumSize(clientMinimum_ + frameExtra());
}

void TVistaManifest::SetEnabled(bool on) {
    if (on == enabled_)
        return;
    // Size, visibility and position are taken before anything changes: setWindowFlag hides a
    // visible window, and frameGeometry still includes the native frame here.
    const QSize client = panel_ ? panel_->size() : form_->size();
    const bool wasVisible = form_->isVisible();
    const QPoint outerTopLeft = form_->frameGeometry().topLeft();
    enabled_ = on;
    form_->setWindowFlag(Qt::FramelessWindowHint, on);
    form_->setMouseTracking(on);
    // Comes before the resize, because the larger minimum of the drawn frame would otherwise stop
    // the form from shrinking when the frame is turned off.
    applyMinimumSize();
    // The panel keeps its size: the frame grows around it or falls away from it.
    form_->resize(client + frameExtra());
    if (on) {
        form_->setMask(roundedRegion(form_->width(), form_->height()));
    } else {
        // Undoes what the drawn frame left on the form: the rounded outline, a resize cursor, the
        // polling and a drag in progress.
        form_->clearMask();
        form_->unsetCursor();
        poll_.stop();
        dragging_ = false;
    }
    // Called directly because a hidden widget gets its resize event only when it is shown.
    InitPanelSize();
    Resize();
    updateButtonVisibility();
    if (wasVisible) {
        // Puts the drawn frame's corner where the native frame's corner was.
        if (on)
            form_->move(outerTopLeft);
        form_->show();
    }
    form_->update();
}

void TVistaManifest::InitPanelSize() {
    if (!panel_)
        return;
    if (enabled_)
        panel_->setGeometry(w(4), h(8), form_->width() - w(4) - w(6),
                            form_->height() - h(8) - h(2));
    else
        panel_->setGeometry(0, 0, form_->width(), form_->height());
}

int TVistaManifest::GetClientWidth() const {
    return panel_ ? panel_->width() : form_->width();
}
int TVistaManifest::GetClientHeight() const {
    return panel_ ? panel_->height() : form_->height();
}

void TVistaManifest::SetClientWidth(int width) {
    // Takes the client's width, not the form's: with side pieces of 8, a width of 600 makes the
    // form 616 wide. The panel is then fitted at once instead of waiting for the resize event.
    form_->resize(width + frameExtra().width(), form_->height());
    InitPanelSize();
}

void TVistaManifest::SetClientHeight(int height) {
    form_->resize(form_->width(), height + frameExtra().height());
    InitPanelSize();
}

QRegion TVistaManifest::roundedRegion(int width, int height) {
    // The outline of a rectangle from 0,0 to width+1,height+1 with 9x9 corner ellipses.
    QBitmap mask(width, height);
    // A new bitmap has undefined contents, so it is cleared first; the set bits drawn next become
    // the visible part of the window.
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRectF(0, 0, width + 1, height + 1), 4.5, 4.5);
    // Drawing must be finished before the bitmap is read to build the region.
    painter.end();
    return QRegion(mask);
}

void TVistaManifest::Resize() {
    // The strips have 4 tiles, matching setTiles in the constructor, so a quarter of the height is
    // one button.
    for (auto* button : buttons_)
        if (!button->Picture().isNull())
            button->resize(button->Picture().width(), button->Picture().height() / 4);
    auto* close = captionButton(CaptionButton::Close);
    auto* maximize = captionButton(CaptionButton::Maximize);
    auto* restore = captionButton(CaptionButton::Restore);
    auto* minimize = captionButton(CaptionButton::Minimize);
    captionButton(CaptionButton::Icon)->move(8, 6);
    // Laid out from the right edge: in a form 600 wide, a close button of 45 starts at 547, a
    // maximize button of 25 at 522 and a minimize button of 25 at 497.
    close->move(form_->width() - close->width() - 8, 1);
    maximize->move(close->x() - maximize->width(), 1);
    // Shares its right edge with the maximize button, as updateButtonVisibility shows at most one
    // of the two.
    restore->move(close->x() - restore->width(), 1);
    minimize->move(maximize->x() - minimize->width(), 1);
    // The mask is made for one exact size, so every new size needs a new one.
    if (enabled_)
        form_->setMask(roundedRegion(form_->width(), form_->height()));
}

void TVistaManifest::updateButtonVisibility() {
    const bool maximized = form_->isMaximized();
    captionButton(CaptionButton::Icon)->setVisible(enabled_);
    captionButton(CaptionButton::Close)->setVisible(enabled_);
    captionButton(CaptionButton::Minimize)->setVisible(enabled_ && minimizeAllowed_);
    captionButton(CaptionButton::Maximize)->setVisible(enabled_ && resizeEnabled_ && !maximized);
    captionButton(CaptionButton::Restore)->setVisible(enabled_ && resizeEnabled_ && maximized);
    // Keeps the buttons above the form's other children, the panel included.
    for (auto* button : buttons_)
        button->raise();
}

// Must run only during the form's paint event, as Qt allows painting on a widget only then. The
// filter lets the event continue, so the form's own painting and its children come on top.
void TVistaManifest::Paint() {
    QPainter painter(form_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int W = form_->width(), H = form_->height();
    const auto box = [](int left, int top, int right, int bottom) {
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    };
    const QRect rects[9] = {
        box(0, H - h(1), w(1), H),           // 1
        box(w(1), H - h(2), W - w(3), H),    // 2
        box(W - w(3), H - h(3), W, H),       // 3
        box(0, h(7), w(4), H - h(1)),        // 4
        box(w(4), h(8), W - w(6), H - h(2)), // 5
        box(W - w(6), h(9), W, H - h(3)),    // 6
        box(0, 0, w(7), h(7)),               // 7
        box(w(7), 0, W - w(9), h(8)),        // 8
        box(W - w(9), 0, W, h(9)),           // 9
    };
    // Pieces without a picture are left out, and so are those whose rectangle turns negative in a
    // very small form.
    for (int n : {7, 1, 4, 8, 5, 2, 9, 3, 6})
        if (!pictures_[n - 1].isNull() && rects[n - 1].isValid())
            painter.drawPixmap(rects[n - 1], pictures_[n - 1]);
    // The caption: bold black with a soft light halo so that it reads on the dark frame.
    QFont font = form_->font();
    font.setBold(true);
    painter.setFont(font);
    const QString caption = form_->windowTitle();
    // Leaves 36 pixels on the left for the icon and 120 on the right for the buttons: at a width
    // of 600 the text area runs from 36 to 480.
    const QRect textRect(36, 7, W - 36 - 120, h(8) - 7);
    painter.setPen(QColor(255, 255, 255, 90));
    // Eight faint copies, one pixel off in each direction, make the halo; the black text must be
    // drawn after them.
    for (const QPoint offset : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1),
                                QPoint(-1, -1), QPoint(1, 1), QPoint(-1, 1), QPoint(1, -1)})
        painter.drawText(textRect.translated(offset), Qt::AlignLeft | Qt::AlignTop, caption);
    painter.setPen(Qt::black);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, caption);
}

// Maps a point in form coordinates to a zone, row first and then column. The outer bands win over
// the caption, so its top strip and its two ends count as resize edges. With a band of 8, the
// point 3,3 is TopLeft, 100,3 is Top and 3,20 is Left.
int TVistaManifest::GetPicked(int x, int y) const {
    const int W = form_->width(), H = form_->height();
    enum { TopBand, CaptionBand, Middle, BottomBand } row;
    if (y < band)
        row = TopBand;
    else if (y >= H - band)
        row = BottomBand;
    else if (y < h(8))
        row = CaptionBand;
    else
        row = Middle;
    if (x < band)
        return row == TopBand ? TopLeft : row == BottomBand ? BottomLeft : Left;
    if (x >= W - band)
        return row == TopBand ? TopRight : row == BottomBand ? BottomRight : Right;
    switch (row) {
    case TopBand:
        return Top;
    case CaptionBand:
        return Caption;
    case BottomBand:
        return Bottom;
    default:
        return Inside;
    }
}

void TVistaManifest::DoMouseMove(const QPoint& at) {
    if (!poll_.isActive())
        poll_.start();
    // The cursor shape chosen at the start stays during a drag, even if the pointer passes over
    // another zone.
    if (dragging_)
        return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (resizeEnabled_) {
        switch (GetPicked(at.x(), at.y())) {
        case BottomLeft:
        case TopRight:
            shape = Qt::SizeBDiagCursor;
            break;
        case Bottom:
        case Top:
            shape = Qt::SizeVerCursor;
            break;
        case BottomRight:
        case TopLeft:
            shape = Qt::SizeFDiagCursor;
            break;
        case Left:
        case Right:
            shape = Qt::SizeHorCursor;
            break;
        default:
            break;
        }
    }
    form_->setCursor(shape);
}

// Stores how far the press lies from the edge being dragged, so that the edge doesn't jump to the
// cursor. At a width of 600, a press at x 597 on the right edge gives dx_ 3; moving to x 650 then
// makes the form 653 wide.
void TVistaManifest::DoMouseDown(const QPoint& at) {
    zone_ = GetPicked(at.x(), at.y());
    const int W = form_->width(), H = form_->height();
    if (resizeEnabled_) {
        if (zone_ == BottomLeft || zone_ == Left || zone_ == TopLeft || zone_ == Caption)
            dx_ = at.x();
        else if (zone_ == BottomRight || zone_ == Right || zone_ == TopRight)
            dx_ = W - at.x();
        if (zone_ == TopLeft || zone_ == Top || zone_ == TopRight || zone_ == Caption)
            dy_ = at.y();
        else if (zone_ == BottomLeft || zone_ == Bottom || zone_ == BottomRight)
            dy_ = H - at.y();
    } else if (zone_ == Caption) {
        dx_ = at.x();
        dy_ = at.y();
    } else {
        zone_ = Inside; // nothing to drag without resizing
    }
    dragging_ = true;
    if (!poll_.isActive())
        poll_.start();
}

void TVistaManifest::DoTimer() {
    const QPoint global = QCursor::pos();
    const QPoint at = form_->mapFromGlobal(global);
    const bool leftDown = QGuiApplication::mouseButtons() & Qt::LeftButton;
    if (!leftDown) {
        // The tick that finds the button up only ends the drag; polling stops on a later one, once
        // the cursor is outside the form.
        if (!dragging_ && !form_->rect().contains(at))
            poll_.stop();
        dragging_ = false;
        return;
    }
    if (!dragging_ || form_->isMaximized())
        return;
    QRect g = form_->geometry();
    const int x = at.x(), y = at.y();
    const bool left = zone_ == BottomLeft || zone_ == Left || zone_ == TopLeft;
    const bool right = zone_ == BottomRight || zone_ == Right || zone_ == TopRight;
    const bool top = zone_ == TopLeft || zone_ == Top || zone_ == TopRight;
    const bool bottom = zone_ == BottomLeft || zone_ == Bottom || zone_ == BottomRight;
    const QSize minimum = form_->minimumSize();
    // Moving uses global coordinates, because the local ones shift along with the form.
    if (zone_ == Caption) {
        g.moveTopLeft(QPoint(global.x() - dx_, global.y() - dy_));
    } else {
        if (right)
            g.setWidth(std::max(minimum.width(), x + dx_));
        if (left) {
            // The right edge stays fixed and the left one is derived from it, so the form doesn't
            // creep sideways at its minimum width. A press at x 2 dragged to -48 turns 600 into
            // 650; once the form has followed, x is 2 again and the width settles.
            const int width = std::max(minimum.width(), g.width() + dx_ - x);
            g.setLeft(g.right() + 1 - width);
        }
        if (bottom)
            g.setHeight(std::max(minimum.height(), y + dy_));
        if (top) {
            const int height = std::max(minimum.height(), g.height() + dy_ - y);
            g.setTop(g.bottom() + 1 - height);
        }
    }
    if (g != form_->geometry())
        form_->setGeometry(g);
}

// Returns true only for the presses and double clicks it has used up; other events go on to the
// form.
bool TVistaManifest::eventFilter(QObject* watched, QEvent* event) {
    if (watched != form_)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        InitPanelSize();
        Resize();
        break;
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::WindowStateChange:
        // A change of window state swaps the maximize and restore buttons, so places and
        // visibility are both refreshed.
        Resize();
        updateButtonVisibility();
        form_->update();
        break;
    case QEvent::WindowTitleChange:
        form_->update();
        break;
    case QEvent::Paint:
        if (enabled_)
            Paint();
        break;
    case QEvent::MouseMove:
        if (enabled_)
            DoMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (enabled_ && mouse->button() == Qt::LeftButton) {
            DoMouseDown(mouse->position().toPoint());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        if (enabled_ && resizeEnabled_ && GetPicked(at.x(), at.y()) == Caption) {
            // The first press of the double click began a drag; it is cancelled so that the timer
            // doesn't move the form while the button is still down.
            dragging_ = false;
            form_->isMaximized() ? form_->showNormal() : form_->showMaximized();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace mavora
