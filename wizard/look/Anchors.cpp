/*
 * Keeps child widgets in place by storing their design rectangle and working out a new one from it
 * on each resize of the parent. One helper object per parent holds the list of its children and
 * watches the parent through an event filter. Because the design values are the starting point
 * each time, rounding errors do not build up over many resizes.
 */
#include "wizard/look/Anchors.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace mavora {

namespace {

// The QPointer turns null when the widget is destroyed, so an entry may outlive its widget and is
// then skipped.
struct AnchoredChild {
    QPointer<QWidget> widget;
    QRect designRect;
    QSize designParentSize;
    Anchors anchors;
};

// One per parent: re-places the anchored children whenever the parent is resized.
class AnchorKeeper : public QObject {
public:
    explicit AnchorKeeper(QWidget* parent) : QObject(parent), parent_(parent) {
        setObjectName(QLatin1String(name));
        parent->installEventFilter(this);
    }

    // Finds the keeper among the parent's children, or makes one that the parent owns. The cast
    // guards against another object that bears the same name.
    static AnchorKeeper* of(QWidget* parent) {
        for (QObject* child : parent->children())
            if (child->objectName() == QLatin1String(name))
                if (auto* keeper = dynamic_cast<AnchorKeeper*>(child))
                    return keeper;
        return new AnchorKeeper(parent);
    }

    void add(AnchoredChild child) {
        // Placing a widget again replaces its earlier entry; two entries would set its geometry
        // twice on each resize. Entries of destroyed widgets are dropped here too.
        std::erase_if(children_, [&](const AnchoredChild& c) {
            return c.widget.isNull() || c.widget == child.widget;
        });
        children_.push_back(std::move(child));
        place(children_.back());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent_ && event->type() == QEvent::Resize)
            for (const auto& child : children_)
                place(child);
        // Returning false lets the parent go on to handle the event itself.
        return false;
    }

private:
    static constexpr const char* name = "mavora-anchor-keeper";

    void place(const AnchoredChild& child) const {
        if (child.widget)
            child.widget->setGeometry(anchoredRect(child.designRect, child.designParentSize,
                                                   child.anchors, parent_->size()));
    }

    QWidget* parent_;
    std::vector<AnchoredChild> children_;
};

// One axis: start and length of the child for a parent length.
void anchorAxis(int designStart, int designLength, int designParent, bool nearSide, bool farSide,
                int parent, int& start, int& length) {
    // Negative when the parent is smaller than designed, which moves or shrinks the child by the
    // same formulas.
    const int growth = parent - designParent;
    start = designStart;
    length = designLength;
    if (nearSide && farSide) {
        length = designLength + growth;
    } else if (farSide) {
        start = designStart + growth;
    } else if (!nearSide && designParent > 0) {
        // A child at 100 with length 50 in a parent of 400 has its centre at 125, a share of
        // 0.3125. In a parent of 800 the centre is at 250 and the start at 225.
        const double centreShare = (designStart + designLength / 2.0) / designParent;
        start = static_cast<int>(centreShare * parent - designLength / 2.0);
    }
}

class ResizeWatcher : public QObject {
public:
    ResizeWatcher(QWidget* widget, std::function<void()> handler)
        : QObject(widget), widget_(widget), handler_(std::move(handler)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Resize)
            handler_();
        return false;
    }

private:
    QWidget* widget_;
    std::function<void()> handler_;
};

} // namespace

void onResize(QWidget* widget, std::function<void()> handler) {
    // The watcher belongs to the widget and goes with it. Calling this twice for one widget runs
    // both handlers.
    new ResizeWatcher(widget, std::move(handler));
}

QRect anchoredRect(const QRect& designRect, const QSize& designParentSize, Anchors anchors,
                   const QSize& parentSize) {
    int x, width, y, height;
    anchorAxis(designRect.x(), designRect.width(), designParentSize.width(),
               anchors.testFlag(Anchor::Left), anchors.testFlag(Anchor::Right), parentSize.width(),
               x, width);
    anchorAxis(designRect.y(), designRect.height(), designParentSize.height(),
               anchors.testFlag(Anchor::Top), anchors.testFlag(Anchor::Bottom), parentSize.height(),
               y, height);
    // Shrinking a parent by more than a stretched child's length gives a negative length, which is
    // cut to zero.
    return QRect(x, y, std::max(0, width), std::max(0, height));
}

void placeAnchored(QWidget* child, const QRect& designRect, const QSize& designParentSize,
                   Anchors anchors) {
    // The child must already have a parent widget, because the keeper is looked up among that
    // parent's children.
    AnchorKeeper::of(child->parentWidget())->add({child, designRect, designParentSize, anchors});
}

} // namespace mavora
