/*
 * Paints up to nine pictures as a stretchable background, taking the layout from the pictures' own
 * sizes in pictureRect and the overall size from the parent through an event filter.
 */
#include "wizard/look/TVistaFrame.h"

#include <QEvent>
#include <QPainter>

namespace mavora {

TVistaFrame::TVistaFrame(QWidget* parent) : QWidget(parent) {
    // The parent is used unchecked, so it must not be null. The filter returns false, which leaves
    // the parent's own event handling untouched.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    lower();
}

void TVistaFrame::setBitmap(int n, const QPixmap& picture) {
    bitmaps_.at(n - 1) = picture;
    update();
}

bool TVistaFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

QRect TVistaFrame::pictureRect(int n, const QSize& size) const {
    const int W = size.width(), H = size.height();
    const auto w = [this](int i) { return bitmaps_[i - 1].width(); };
    const auto h = [this](int i) { return bitmaps_[i - 1].height(); };
    const auto box = [](int left, int top, int right, int bottom) {
        // QRect counts its second point as inside, hence the -1: box(0, 0, 8, 30) is 8 wide and 30
        // high.
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    };
    switch (n) {
    case 7:
        return box(0, 0, w(7), h(7));
    case 1:
        return box(0, H - h(1), w(1), H);
    case 4:
        return box(0, h(7), w(4), H - h(1));
    case 8:
        return box(w(7), 0, W - w(9), h(8));
    case 5:
        return box(w(4), h(8), W - w(6), H - h(2));
    case 2:
        return box(w(1), H - h(2), W - w(3), H);
    case 9:
        return box(W - w(9), 0, W, h(9));
    case 3:
        return box(W - w(3), H - h(3), W, H);
    case 6:
        return box(W - w(6), h(9), W, H - h(3));
    default:
        return {};
    }
}

void TVistaFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int n : {7, 1, 4, 8, 5, 2, 9, 3, 6}) {
        const QPixmap& picture = bitmaps_[n - 1];
        const QRect target = pictureRect(n, size());
        // When the frame is smaller than its border pictures, a stretched piece can get a negative
        // size; it is skipped, as is a piece without a picture.
        if (!picture.isNull() && target.isValid())
            painter.drawPixmap(target, picture);
    }
}

} // namespace mavora
