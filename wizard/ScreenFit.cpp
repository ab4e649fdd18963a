/*
 * Keeps windows inside the free area of their screen. An event filter on the application sees each
 * Show event and passes top-level widgets to fitWindowToScreen, which first limits the size and
 * then the position.
 */
#include "wizard/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace mavora {
namespace {

class WindowFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow())
                fitWindowToScreen(widget);
        }
        // False lets the widget handle its Show event as usual.
        return false;
    }
};

} // namespace

void fitWindowToScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // Before the first show the window system has not told the frame yet: then it counts 0.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QSize most = room.size().shrunkBy(margins);
    const QSize fitted = window->size().boundedTo(most);
    if (fitted != window->size()) {
        // The minimum comes down first, or resize would stop at the old one.
        window->setMinimumSize(window->minimumSize().boundedTo(fitted));
        window->resize(fitted);
    }
    const QSize outer = fitted.grownBy(margins);
    // QRect::right() is left + width - 1, hence the + 1: on a room from 0 to 1919, a window 800
    // wide may start at 1120 at most.
    const int x = std::clamp(window->x(), room.left(), room.right() + 1 - outer.width());
    const int y = std::clamp(window->y(), room.top(), room.bottom() + 1 - outer.height());
    if (x != window->x() || y != window->y())
        window->move(x, y);
}

void keepWindowsOnScreen() {
    static WindowFitter* fitter = nullptr;
    if (fitter || !qApp)
        return;
    fitter = new WindowFitter(qApp);
    qApp->installEventFilter(fitter);
}

} // namespace mavora
