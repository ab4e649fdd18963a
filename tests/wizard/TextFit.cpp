/*
 * Works out where each control of a window draws its text, with Qt's own font metrics and style
 * rectangles, and compares that with the room left for it. Both entry points walk the window's
 * descendants and skip those hidden relative to it. clippedTexts passes each label, button and
 * list box to the check for its kind, which adds a line to a shared list on a misfit.
 * overlappingTexts first gathers the drawn areas in window coordinates, then compares them pair by
 * pair. Both cut areas down to what the parents show through visiblePart.
 */
#include "tests/wizard/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>

namespace mavora::test {

namespace {

// The part of `rect` (in the widget's coordinates) that the widget's parents show, up to
// `window`.
QRect visiblePart(const QWidget* widget, QRect rect, const QWidget* window) {
    QPoint offset;
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        // pos() is relative to the parent, so the sum is the widget's position in the parent
        // looked at in this round. Shifting the parent's rectangle back by it gives that rectangle
        // in the widget's own coordinates: for a widget at (10, 5) in a 100 x 50 parent it starts
        // at (-10, -5), and the widget shows up to x = 89.
        offset += w->pos();
        const QWidget* parent = w->parentWidget();
        if (!parent)
            break;
        rect &= parent->rect().translated(-offset);
    }
    return rect;
}

// Name and text are put in by one call, so a %2 inside the name is not taken for the place of the
// text.
QString describe(const QWidget* widget, const QString& text, QSize needed, QSize room) {
    const QString name = widget->objectName().isEmpty()
                             ? QString::fromLatin1(widget->metaObject()->className())
                             : widget->objectName();
    return QStringLiteral("%1 \"%2\": needs %3 x %4, has %5 x %6")
        .arg(name, text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

// What a button's caption needs: its widest line across, its lines down.
QSize buttonTextSize(const QAbstractButton* button) {
    const QFontMetrics metrics(button->font());
    QString text = button->text();
    // The mnemonic mark is not drawn as a character, so it must not count towards the width.
    text.remove(QLatin1Char('&'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // The last line counts with the font's height, the ones above it with the line spacing: two
    // lines at spacing 15 and height 14 need 29. An empty text still splits into one line and
    // gives one line's height.
    return {width, static_cast<int>(lines.size() - 1) * metrics.lineSpacing() + metrics.height()};
}

// Compares sizes without looking at positions; a text exactly as large as its room fits.
bool fits(QSize needed, QRect room) {
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// A label's text starts at its contents rectangle, less margin and indent.
void checkLabel(const QLabel* label, const QWidget* window, QStringList& clipped) {
    if (label->text().isEmpty())
        return;
    QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                -label->margin());
    const QFontMetrics metrics(label->font());
    // A negative indent tells QLabel to choose for itself: half the width of an "x" when the label
    // has a frame, otherwise none. The indent is then taken from the side the text is aligned to;
    // centred text loses nothing.
    const int indent =
        label->indent() < 0
            ? (label->frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) / 2 : 0)
            : label->indent();
    if (indent > 0) {
        if (label->alignment() & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        else if (label->alignment() & Qt::AlignRight)
            room.setRight(room.right() - indent);
    }
    QSize needed;
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) {
        // Rich text has to be laid out to know its size. The document's default margin is set to
        // 0, as it would be counted as text, and a wrapping label fixes the width first so that
        // the height includes the wrapped lines. Fractions are rounded up.
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        if (label->wordWrap())
            document.setTextWidth(room.width());
        needed = QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
    } else {
        // Each line but the last needs the line spacing, the last the font's height (as the
        // label's own size hint has it).
        const QRect bounds = metrics.boundingRect(
            QRect(0, 0, label->wordWrap() ? room.width() : 100000, 100000),
            int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0) |
                (label->buddy() ? Qt::TextShowMnemonic : 0),
            label->text());
        // Turns the measured height back into a number of lines, at least one. With spacing 17 and
        // font height 16, a measured 51 gives 3 lines, which need 2 * 17 + 16 = 50.
        const int lines = qMax(1, qRound(double(bounds.height()) / metrics.lineSpacing()));
        needed = QSize(bounds.width(), (lines - 1) * metrics.lineSpacing() + metrics.height());
    }
    // The room the parents leave, where the text is placed.
    QRect placed = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                       needed.boundedTo(room.size()), room);
    const QRect shown = visiblePart(label, room, window);
    // The text must fit the label's own room, and the place where it is drawn must lie inside the
    // part the parents show. A parent may cut off the empty end of a label: with 80 pixels of text
    // in a 200 wide label of which the left 120 show, left-aligned text passes and right-aligned
    // text is reported. Such a line can therefore state more room than the text needs.
    if (!fits(needed, room) || !shown.contains(placed))
        clipped << describe(label, label->text(), needed, shown.size());
}

// Check boxes, radio buttons and push buttons draw their caption in the style's contents
// rectangle.
void checkButton(const QAbstractButton* button, const QWidget* window, QStringList& clipped) {
    if (button->text().isEmpty())
        return;
    // The style computes the contents rectangle from this option, and the caption, icon and icon
    // size are not filled in by initFrom.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton*>(button))
        return; // picture buttons carry no caption
    QRect room = button->style()->subElementRect(contents, &option, button);
    if (contents == QStyle::SE_PushButtonContents) {
        // The frame's focus rectangle stays clear of the caption on both sides.
        const int inset =
            button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button) / 2;
        room.adjust(inset, 0, -inset, 0);
    }
    const QSize needed = buttonTextSize(button);
    const QRect shown = visiblePart(button, room, window);
    // Stricter than for labels: the visible part itself must be large enough, wherever the caption
    // stands in it.
    if (!fits(needed, shown))
        clipped << describe(button, button->text(), needed, shown.size());
}

// Every entry of a list box must fit its closed field, where the chosen one shows.
void checkComboBox(const QComboBox* box, const QWidget* window, QStringList& clipped) {
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    // The room is the edit field that the style leaves beside the arrow, cut to what the parents
    // show. It is the same for every entry, so it is worked out once.
    const QRect room = visiblePart(box,
                                   box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                QStyle::SC_ComboBoxEditField, box),
                                   window);
    const QFontMetrics metrics(box->font());
    // Entries that are not chosen now are measured too, since any of them may be shown in the
    // field later. An empty box reports nothing.
    for (int i = 0; i < box->count(); ++i) {
        const QSize needed(metrics.horizontalAdvance(box->itemText(i)), metrics.height());
        if (!fits(needed, room))
            clipped << describe(box, box->itemText(i), needed, room.size());
    }
}

QString nameOf(const QWidget* widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// Where the widget draws its text, in its own coordinates; empty for one without text.
QRect textArea(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty())
            return {};
        const QRect room = label->contentsRect();
        const QFontMetrics metrics(label->font());
        const QRect bounds = metrics.boundingRect(
            QRect(0, 0, label->wordWrap() ? room.width() : 100000, 100000),
            int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0) |
                (label->buddy() ? Qt::TextShowMnemonic : 0),
            label->text());
        // The size is limited to the label's room, so a text too long for its label does not count
        // as drawn over its neighbours; that case is left to checkLabel.
        return QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                   bounds.size().boundedTo(room.size()), room);
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (button->text().isEmpty())
            return {};
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(button))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton*>(button))
            contents = QStyle::SE_RadioButtonContents;
        else if (!qobject_cast<const QPushButton*>(button))
            return {};
        const QRect room = button->style()->subElementRect(contents, &option, button);
        const QSize needed = buttonTextSize(button);
        // Push buttons centre their caption, while check boxes and radio buttons start it beside
        // the indicator. alignedRect mirrors the left alignment in a right-to-left layout.
        const Qt::Alignment align = contents == QStyle::SE_PushButtonContents
                                        ? Qt::AlignCenter
                                        : Qt::AlignLeft | Qt::AlignVCenter;
        return QStyle::alignedRect(button->layoutDirection(), align, needed.boundedTo(room.size()),
                                   room);
    }
    // These count with their whole rectangle, whether or not they hold text at the moment, so
    // nothing else may be drawn over any part of them.
    if (qobject_cast<const QComboBox*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
        qobject_cast<const QListWidget*>(widget))
        return widget->rect();
    return {};
}

// Climbs from the inner widget through its parents; a widget also holds itself.
bool holds(const QWidget* outer, const QWidget* inner) {
    for (const QWidget* w = inner; w; w = w->parentWidget())
        if (w == outer)
            return true;
    return false;
}

} // namespace

QStringList overlappingTexts(const QWidget* window) {
    struct Drawn {
        const QWidget* widget;
        QRect area;
    };
    QList<Drawn> drawn;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        // Judged relative to the window, so controls on a page that is not current drop out, even
        // when the window itself is not on the screen.
        if (!widget->isVisibleTo(window))
            continue;
        const QRect area = textArea(widget);
        if (area.isEmpty())
            continue;
        const QRect shown = visiblePart(widget, area, window);
        // Areas come in each widget's own coordinates and can be compared only after moving them
        // to the window's.
        if (!shown.isEmpty())
            drawn.append({widget, shown.translated(widget->mapTo(window, QPoint(0, 0)))});
    }
    QStringList overlapping;
    for (qsizetype i = 0; i < drawn.size(); ++i)
        for (qsizetype j = i + 1; j < drawn.size(); ++j) {
            const Drawn& a = drawn[i];
            const Drawn& b = drawn[j];
            // A control inside another lies over it by design, such as the line edit within an
            // editable combo box.
            if (holds(a.widget, b.widget) || holds(b.widget, a.widget))
                continue;
            // One shared pixel is enough. Areas that just touch do not intersect: one covering x =
            // 0 to 9 is clear of one starting at x = 10.
            if (a.area.intersects(b.area))
                overlapping << QStringLiteral("%1 over %2 at (%3, %4)")
                                   .arg(nameOf(a.widget), nameOf(b.widget))
                                   .arg(a.area.intersected(b.area).x())
                                   .arg(a.area.intersected(b.area).y());
        }
    return overlapping;
}

QStringList clippedTexts(const QWidget* window) {
    QStringList clipped;
    // findChildren gives descendants only, so the window is put in by hand; it may itself be a
    // label or a button.
    QList<const QWidget*> widgets{window};
    for (const QWidget* child : window->findChildren<QWidget*>())
        widgets << child;
    for (const QWidget* widget : widgets) {
        // The window is measured even while it is hidden, when isVisibleTo would be false for it.
        if (!widget->isVisibleTo(window) && widget != window)
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            checkLabel(label, window, clipped);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            checkButton(button, window, clipped);
        else if (const auto* box = qobject_cast<const QComboBox*>(widget))
            checkComboBox(box, window, clipped);
    }
    return clipped;
}

} // namespace mavora::test
