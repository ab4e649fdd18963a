#pragma once
// Anchored placement of child widgets: a child keeps its distance to the parent's edges
// it is anchored to, the way the forms were designed with fixed places and sizes.

#include <QFlags>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

namespace mavora {

enum class Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Anchors, Anchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors)

inline constexpr Anchors anchorsLeftTop = Anchors(Anchor::Left) | Anchor::Top;
inline constexpr Anchors anchorsLeftTopRight = anchorsLeftTop | Anchor::Right;
inline constexpr Anchors anchorsAll = anchorsLeftTopRight | Anchor::Bottom;
inline constexpr Anchors anchorsLeftBottom = Anchors(Anchor::Left) | Anchor::Bottom;
inline constexpr Anchors anchorsRightBottom = Anchors(Anchor::Right) | Anchor::Bottom;
inline constexpr Anchors anchorsTopRight = Anchors(Anchor::Top) | Anchor::Right;

// Places `child` at `designRect` inside a parent of `designParentSize` and keeps it
// anchored from then on, whatever size the parent has now or gets later.
void placeAnchored(QWidget* child, const QRect& designRect, const QSize& designParentSize,
                   Anchors anchors = anchorsLeftTop);

// The rectangle an anchored child takes when its parent has `parentSize`. A side without
// anchor on either end keeps the child's centre at the same share of the parent.
QRect anchoredRect(const QRect& designRect, const QSize& designParentSize, Anchors anchors,
                   const QSize& parentSize);

// Calls `handler` after every resize of `widget`.
void onResize(QWidget* widget, std::function<void()> handler);

} // namespace mavora
