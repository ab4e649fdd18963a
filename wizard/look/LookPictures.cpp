/*
 * Draws the program's pictures in code, so no image files are loaded here. Button pictures are
 * vertical strips with one tile per state: a shared helper steps through the tiles, and a painter
 * passed to it draws each one from its rectangle and state. Most glyphs use a common 48 by 48
 * coordinate box that is scaled to the tile, while the menu badge, the logo and the caption
 * buttons work in tile pixels. Window frames and backdrops are instead produced in pieces numbered
 * like a numeric keypad.
 */
#include "wizard/look/LookPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>

namespace mavora::look {

namespace {

enum class TileState { Normal, Hot, Pressed };

// Tile 0 and the tiles from 3 on look normal, so a strip of four runs normal, hot, pressed,
// normal.
TileState stateOfTile(int tile) {
    switch (tile) {
    case 1:
        return TileState::Hot;
    case 2:
        return TileState::Pressed;
    default:
        return TileState::Normal;
    }
}

const QColor accent(0x4a, 0x9c, 0xe8);
const QColor accentDark(0x1f, 0x5f, 0xa8);

QPixmap transparentPixmap(QSize size) {
    QPixmap pixmap(size);
    // A new QPixmap has undefined contents; without this fill, stray pixels could show around the
    // drawing.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

using TilePainter = std::function<void(QPainter&, const QRectF&, TileState)>;

// Stacks the tiles from top to bottom. Four tiles of 48 by 44 give a pixmap of 48 by 176, with
// tile 2 starting at y = 88.
QPixmap strip(QSize tile, int tiles, const TilePainter& paintTile) {
    QPixmap pixmap = transparentPixmap(QSize(tile.width(), tile.height() * tiles));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < tiles; ++i) {
        // Painters may move and scale the coordinate system or change pens. Restoring afterwards
        // keeps that from carrying over into the next tile.
        painter.save();
        paintTile(painter, QRectF(0, i * tile.height(), tile.width(), tile.height()),
                  stateOfTile(i));
        painter.restore();
    }
    return pixmap;
}

// A frame of film with five holes along its top and bottom edges, `holeStep` apart and
// `holeInset` in from the edge.
QPainterPath filmFrame(const QRectF& frame, double holeStep, double holeInset) {
    QPainterPath film;
    film.addRoundedRect(frame, 3, 3);
    // For a frame 30 wide starting at x = 9 and a step of 5.5, the holes start at 12, 17.5, 23,
    // 28.5 and 34. The last ends at 37, two units before the right edge, so a larger step needs a
    // wider frame.
    for (int i = 0; i < 5; ++i) {
        film.addRect(QRectF(frame.x() + 3 + i * holeStep, frame.y() + holeInset, 3, 3));
        film.addRect(QRectF(frame.x() + 3 + i * holeStep, frame.bottom() - holeInset - 3, 3, 3));
    }
    // A hole lies inside both the frame and its own square, an even count, and is therefore left
    // empty. The background shows through it.
    film.setFillRule(Qt::OddEvenFill);
    return film;
}

// Glyphs are drawn in a 48x48 box and scaled into the tile.

void drawVideoGlyph(QPainter& p, const QColor& ink, const QColor& fill) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(filmFrame(QRectF(9, 13, 30, 22), 5.5, 2));
    p.setBrush(fill);
    QPolygonF play;
    play << QPointF(21, 20) << QPointF(29, 24) << QPointF(21, 28);
    p.drawPolygon(play);
}

void drawSettingsGlyph(QPainter& p, const QColor& ink) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    QPainterPath gear;
    gear.addEllipse(QPointF(24, 24), 10, 10);
    for (int i = 0; i < 8; ++i) {
        QTransform t;
        t.translate(24, 24);
        t.rotate(i * 45.0);
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-3, -15, 6, 8), 1.5, 1.5);
        // Each tooth reaches from 15 down to 7 units from the centre and so overlaps the disc of
        // radius 10. Uniting merges the overlap; merely adding the path would leave it empty under
        // the default odd-even fill.
        gear = gear.united(t.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(QPointF(24, 24), 4.5, 4.5);
    p.drawPath(gear.subtracted(hole));
}

void drawBurnGlyph(QPainter& p, const QColor& ink, const QColor& fill) {
    QRadialGradient sheen(QPointF(20, 19), 16);
    sheen.setColorAt(0, fill.lighter(170));
    sheen.setColorAt(1, ink);
    p.setPen(QPen(ink.darker(130), 1.0));
    p.setBrush(sheen);
    QPainterPath disc;
    disc.addEllipse(QPointF(22, 22), 13, 13);
    QPainterPath hole;
    hole.addEllipse(QPointF(22, 22), 3.5, 3.5);
    // Subtracting the hole leaves a real opening, so the tile behind shows through the middle of
    // the disc.
    p.drawPath(disc.subtracted(hole));
    p.setPen(QPen(fill, 1.2));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This arc
    // runs from 100 to 170 degrees, a glint on the upper left of the disc.
    p.drawArc(QRectF(13, 13, 18, 18), 100 * 16, 70 * 16);
    // A small flame in the lower right corner.
    QPainterPath flame;
    // The curves return to their starting point at (36, 40), which closes the outline for filling.
    flame.moveTo(36, 40);
    flame.cubicTo(29, 40, 28, 33, 32, 29);
    flame.cubicTo(32, 32, 34, 33, 35, 31);
    flame.cubicTo(35, 27, 37, 25, 38, 23);
    flame.cubicTo(39, 28, 44, 31, 42, 36);
    flame.cubicTo(41, 39, 39, 40, 36, 40);
    QLinearGradient fire(QPointF(36, 23), QPointF(36, 40));
    fire.setColorAt(0, QColor(0xff, 0xd8, 0x4a));
    fire.setColorAt(1, QColor(0xf0, 0x5a, 0x1a));
    p.setPen(Qt::NoPen);
    p.setBrush(fire);
    p.drawPath(flame);
}

void drawHelpGlyph(QPainter& p, const QColor& ink) {
    p.setPen(QPen(ink, 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(24, 24), 16, 16);
    QFont font("DejaVu Sans");
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(8, 9, 32, 31), Qt::AlignCenter, QStringLiteral("?"));
}

// The plus and the cross: two thick strokes with round ends.
void drawStrokes(QPainter& p, const QColor& color, QLineF first, QLineF second) {
    // Round caps add half the pen width at each end: the upright of the plus, drawn from 11 to 37,
    // covers 7.5 to 40.5 and stays inside the 48 box.
    p.setPen(QPen(color, 7.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(first);
    p.drawLine(second);
}

void drawArrowGlyph(QPainter& p, bool down) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2d, 0x74, 0xc8));
    QPolygonF arrow;
    arrow << QPointF(24, 9) << QPointF(39, 25) << QPointF(30, 25) << QPointF(30, 39)
          << QPointF(18, 39) << QPointF(18, 25) << QPointF(9, 25);
    // The matrix maps y to 48 - y, so the tip moves from 9 to 39 and the arrow points down, still
    // within the glyph box.
    if (down)
        arrow = QTransform(1, 0, 0, -1, 0, 48).map(arrow);
    p.drawPolygon(arrow);
}

void drawEjectGlyph(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3c, 0x46, 0x52));
    QPolygonF roof;
    roof << QPointF(24, 9) << QPointF(39, 27) << QPointF(9, 27);
    p.drawPolygon(roof);
    p.drawRoundedRect(QRectF(9, 32, 30, 6), 1.5, 1.5);
}

// Expects a painter already scaled to the 48 by 48 box. The plus, cross, arrows and eject sign
// have fixed colours and ignore `ink` and `fill`. Maker and Menu draw nothing here because
// buttonStrip paints them whole before it gets this far.
void drawGlyph(QPainter& p, Glyph glyph, const QColor& ink, const QColor& fill) {
    switch (glyph) {
    case Glyph::Video:
        return drawVideoGlyph(p, ink, fill);
    case Glyph::Settings:
        return drawSettingsGlyph(p, ink);
    case Glyph::Burn:
        return drawBurnGlyph(p, ink, fill);
    case Glyph::Help:
        return drawHelpGlyph(p, ink);
    case Glyph::Add:
        return drawStrokes(p, QColor(0x2f, 0x9e, 0x44), QLineF(24, 11, 24, 37),
                           QLineF(11, 24, 37, 24));
    case Glyph::Delete:
        return drawStrokes(p, QColor(0xd6, 0x3a, 0x2f), QLineF(14, 14, 34, 34),
                           QLineF(34, 14, 14, 34));
    case Glyph::Up:
    case Glyph::Down:
        return drawArrowGlyph(p, glyph == Glyph::Down);
    case Glyph::Eject:
        return drawEjectGlyph(p);
    case Glyph::Maker:
    case Glyph::Menu:
        return;
    }
}

// Rounded tile behind a glyph on the dark window column.
void drawDarkTile(QPainter& p, const QRectF& r, TileState state) {
    // The inset leaves room for the border, which is centred on the box edge, so it does not spill
    // into the neighbouring tile of the strip.
    const QRectF box = r.adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    QColor border;
    switch (state) {
    case TileState::Normal:
        g.setColorAt(0, QColor(0x3a, 0x40, 0x4a));
        g.setColorAt(1, QColor(0x1e, 0x21, 0x27));
        border = QColor(0x4a, 0x50, 0x5a);
        break;
    case TileState::Hot:
        g.setColorAt(0, QColor(0x3f, 0x6f, 0xa8));
        g.setColorAt(1, QColor(0x1d, 0x36, 0x58));
        border = QColor(0x6f, 0xa8, 0xe8);
        break;
    // The gradient runs the other way from the normal and hot ones, dark at the top, which makes
    // the tile look pushed in.
    case TileState::Pressed:
        g.setColorAt(0, QColor(0x17, 0x2c, 0x48));
        g.setColorAt(1, QColor(0x2c, 0x55, 0x88));
        border = QColor(0x6f, 0xa8, 0xe8);
        break;
    }
    // The corners scale with the tile: a width of 48 gives a radius of 8.
    const qreal radius = r.width() / 6.0;
    p.setPen(QPen(border, 1.0));
    p.setBrush(g);
    p.drawRoundedRect(box, radius, radius);
    // A pressed tile gets no gloss, which strengthens the sunken look.
    if (state != TileState::Pressed) {
        // Gloss on the upper half.
        QLinearGradient gloss(box.topLeft(), QPointF(box.left(), box.center().y()));
        gloss.setColorAt(0, QColor(255, 255, 255, 60));
        gloss.setColorAt(1, QColor(255, 255, 255, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(gloss);
        p.drawRoundedRect(
            QRectF(box.left() + 1, box.top() + 1, box.width() - 2, box.height() / 2 - 1),
            radius - 1, radius - 1);
    }
}

// Soft highlight behind a glyph on a light page; nothing in the normal state.
void drawLightTile(QPainter& p, const QRectF& r, TileState state) {
    if (state == TileState::Normal)
        return;
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    if (state == TileState::Hot) {
        g.setColorAt(0, QColor(0xf2, 0xf8, 0xff));
        g.setColorAt(1, QColor(0xcf, 0xe4, 0xfb));
    } else {
        g.setColorAt(0, QColor(0xb9, 0xd6, 0xf5));
        g.setColorAt(1, QColor(0xe1, 0xee, 0xfc));
    }
    p.setPen(QPen(QColor(0x7d, 0xb0, 0xe6), 1.0));
    p.setBrush(g);
    p.drawRoundedRect(box, 3, 3);
}

void drawMenuBadge(QPainter& p, const QRectF& r, TileState state) {
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(0x0b, 0x0b, 0x0b), 1.0));
    p.setBrush(state == TileState::Normal ? QColor(0x4b, 0x85, 0xc6)
               : state == TileState::Hot  ? QColor(0x6f, 0xb0, 0xf5)
                                          : QColor(0x2a, 0x5c, 0x96));
    p.drawEllipse(box);
    // The arrow has a fixed size in pixels, about 5 wide and 3 high, and is merely centred. A
    // larger tile gives a larger disc but not a larger arrow.
    const qreal cx = box.center().x();
    const qreal cy = box.center().y() + 0.5;
    QPolygonF arrow;
    arrow << QPointF(cx - 2.6, cy - 1.4) << QPointF(cx + 2.6, cy - 1.4) << QPointF(cx, cy + 1.8);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
}

void drawLogo(QPainter& p, const QRectF& r, TileState state) {
    // The orb is fitted to the shorter side with a margin of 2 all round. A 48 by 44 tile gives a
    // size of 40, and the letter below is then 23 pixels high (40 * 0.58, cut to a whole number).
    const qreal size = std::min(r.width(), r.height()) - 4;
    const QRectF orb(r.center().x() - size / 2, r.center().y() - size / 2, size, size);
    // The highlight sits up and to the left of the centre, so the orb seems lit from there.
    QRadialGradient g(orb.center() - QPointF(size / 6, size / 5), size * 0.75);
    const QColor base = state == TileState::Hot       ? QColor(0x5a, 0xb4, 0xff)
                        : state == TileState::Pressed ? QColor(0x1d, 0x5e, 0xa8)
                                                      : QColor(0x34, 0x8c, 0xe6);
    g.setColorAt(0, base.lighter(150));
    g.setColorAt(1, base.darker(170));
    p.setPen(QPen(QColor(0x0b, 0x2c, 0x52), 1.0));
    p.setBrush(g);
    p.drawEllipse(orb);
    QFont font("DejaVu Sans");
    font.setBold(true);
    font.setPixelSize(static_cast<int>(size * 0.58));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(orb.adjusted(0, -1, 0, -1), Qt::AlignCenter, QStringLiteral("m"));
    QLinearGradient gloss(orb.topLeft(), QPointF(orb.left(), orb.center().y()));
    gloss.setColorAt(0, QColor(255, 255, 255, 140));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QRectF(orb.left() + size * 0.15, orb.top() + 2, size * 0.7, size * 0.45));
}

// Draws one small sample window frame that windowFramePicture cuts into nine pieces. Between
// caption and bottom edge it leaves a band of 26 rows for the side and centre pieces.
QImage renderWindowFrame() {
    constexpr int width = 64;
    constexpr int height = frameCaption + 26 + frameBottom;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(0x44, 0x4c, 0x58));
    // The cast matters: dividing the two integers would give 0 and put this colour at the top
    // instead of at the lower end of the caption.
    g.setColorAt(double(frameCaption) / height, QColor(0x1f, 0x23, 0x2a));
    g.setColorAt(1, QColor(0x16, 0x18, 0x1c));
    p.fillRect(image.rect(), g);
    // Inner light edge along the top and an outer dark edge all around.
    p.setPen(QColor(255, 255, 255, 70));
    p.drawLine(1, 1, width - 2, 1);
    p.setPen(QColor(0x05, 0x05, 0x05));
    // A one-pixel outline covers one pixel more than the given width and height, hence the - 1;
    // otherwise the right and bottom lines would fall outside the image.
    p.drawRect(0, 0, width - 1, height - 1);
    return image;
}

// Blends from `a` at share 0 to `b` at share 1. The share must stay within that range, as fromRgbF
// needs components from 0 to 1. Alpha is not blended, and the result is opaque.
QColor mix(const QColor& a, const QColor& b, double share) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * share,
                            a.greenF() + (b.greenF() - a.greenF()) * share,
                            a.blueF() + (b.blueF() - a.blueF()) * share);
}

void paintCaptionGlyph(QPainter& p, CaptionButton button, const QRectF& r, const QColor& ink) {
    QPen pen(ink, 1.6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    switch (button) {
    case CaptionButton::Close:
        p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
        p.drawLine(c + QPointF(4, -4), c + QPointF(-4, 4));
        break;
    case CaptionButton::Maximize:
        p.drawRect(QRectF(c.x() - 4.5, c.y() - 4, 9, 8));
        p.drawLine(QPointF(c.x() - 4.5, c.y() - 2.5), QPointF(c.x() + 4.5, c.y() - 2.5));
        break;
    case CaptionButton::Restore:
        p.drawRect(QRectF(c.x() - 5, c.y() - 1.5, 7, 6));
        // Traces just the part of the rear window that shows behind the front one. An open line is
        // used because a full rectangle would cross the front window.
        p.drawPolyline(QPolygonF()
                       << QPointF(c.x() - 2.5, c.y() - 2) << QPointF(c.x() - 2.5, c.y() - 4.5)
                       << QPointF(c.x() + 4.5, c.y() - 4.5) << QPointF(c.x() + 4.5, c.y() + 1)
                       << QPointF(c.x() + 2.5, c.y() + 1));
        break;
    case CaptionButton::Minimize:
        p.drawLine(QPointF(c.x() - 4.5, c.y() + 3.5), QPointF(c.x() + 4.5, c.y() + 3.5));
        break;
    case CaptionButton::Icon:
        break;
    }
}

} // namespace

// Menu and Maker paint their whole tile themselves, so `ground` has no effect on them. The other
// glyphs get a background tile first and are then scaled on top of it.
QPixmap buttonStrip(Glyph glyph, QSize tile, int tiles, Ground ground) {
    return strip(tile, tiles, [&](QPainter& p, const QRectF& r, TileState state) {
        if (glyph == Glyph::Menu) {
            drawMenuBadge(p, r, state);
            return;
        }
        if (glyph == Glyph::Maker) {
            drawLogo(p, r, state);
            return;
        }
        if (ground == Ground::Dark)
            drawDarkTile(p, r, state);
        else
            drawLightTile(p, r, state);
        const qreal scale = std::min(r.width(), r.height()) / 48.0;
        // Moving first and scaling second centres the glyph. A 48 by 44 tile has a scale of 44 /
        // 48, so the glyph is 44 wide and starts at x = 24 - 22 = 2 and y = 0 within the tile.
        p.translate(r.center().x() - 24 * scale, r.center().y() - 24 * scale);
        p.scale(scale, scale);
        // A small shift down and to the right makes the glyph follow the press. It comes after the
        // scaling, so it is measured in glyph units.
        if (state == TileState::Pressed)
            p.translate(0.6, 0.8);
        const bool dark = ground == Ground::Dark;
        const QColor ink = dark ? (state == TileState::Normal ? QColor(0xdc, 0xe3, 0xec)
                                                              : QColor(0xff, 0xff, 0xff))
                                : QColor(0x3c, 0x46, 0x52);
        const QColor fill = dark ? QColor(0x26, 0x2a, 0x31) : QColor(0xff, 0xff, 0xff);
        // Hot and pressed tiles swap the fill for the dark accent, which colours the details
        // inside a glyph, such as the play mark of the video one.
        drawGlyph(p, glyph, ink, state == TileState::Normal ? fill : accentDark);
    });
}

QPixmap convertButtonStrip(int tiles) {
    return strip(QSize(255, 128), tiles, [](QPainter& p, const QRectF& r, TileState state) {
        // The margin of 6 holds the shadow, which is shifted down by 3 and would otherwise be cut
        // off or run into the tile below.
        const QRectF box = r.adjusted(6, 6, -6, -6);
        // Drop shadow.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawRoundedRect(box.translated(0, 3), 18, 18);
        QColor top(0x6c, 0xc5, 0x4f), bottom(0x2a, 0x86, 0x2b);
        if (state == TileState::Hot) {
            top = top.lighter(115);
            bottom = bottom.lighter(118);
        } else if (state == TileState::Pressed) {
            // Swapping the two colours puts the dark one on top, so the button looks pressed in.
            std::swap(top, bottom);
            top = top.darker(110);
        }
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.setPen(QPen(QColor(0x1d, 0x5e, 0x1e), 1.5));
        p.setBrush(g);
        p.drawRoundedRect(box, 18, 18);
        if (state != TileState::Pressed) {
            QLinearGradient gloss(box.topLeft(), QPointF(box.left(), box.center().y()));
            gloss.setColorAt(0, QColor(255, 255, 255, 120));
            gloss.setColorAt(1, QColor(255, 255, 255, 20));
            p.setPen(Qt::NoPen);
            p.setBrush(gloss);
            p.drawRoundedRect(
                QRectF(box.left() + 3, box.top() + 3, box.width() - 6, box.height() / 2 - 3), 15,
                15);
        }
    });
}

QPixmap captionButtonStrip(CaptionButton button) {
    // The window icon looks the same in each state, so it is copied four times into a strip of 16
    // by 64. The tile painter below is for the buttons that change with their state.
    if (button == CaptionButton::Icon) {
        const QPixmap icon = programIcon().pixmap(16, 16);
        QPixmap pixmap = transparentPixmap(QSize(16, 64));
        QPainter p(&pixmap);
        for (int i = 0; i < 4; ++i)
            p.drawPixmap(0, i * 16, icon);
        return pixmap;
    }
    // Close is wider than the others, 42 against 26 pixels, and has red shades in place of the
    // grey and blue ones. The fourth tile repeats the normal look.
    const QSize tile(button == CaptionButton::Close ? 42 : 26, 19);
    return strip(tile, 4, [button](QPainter& p, const QRectF& r, TileState state) {
        const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
        const bool close = button == CaptionButton::Close;
        QColor top, bottom;
        if (state == TileState::Normal) {
            top = close ? QColor(0xc7, 0x5a, 0x4d) : QColor(0x4c, 0x55, 0x62);
            bottom = close ? QColor(0x8e, 0x2a, 0x20) : QColor(0x2a, 0x2f, 0x37);
        } else if (state == TileState::Hot) {
            top = close ? QColor(0xf0, 0x7c, 0x6a) : QColor(0x5c, 0x8e, 0xcc);
            bottom = close ? QColor(0xb8, 0x2e, 0x1e) : QColor(0x27, 0x4d, 0x80);
        } else {
            top = close ? QColor(0x7e, 0x1e, 0x14) : QColor(0x1d, 0x37, 0x5c);
            bottom = close ? QColor(0xb4, 0x3a, 0x2a) : QColor(0x3a, 0x68, 0xa4);
        }
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.setPen(QPen(QColor(0x0a, 0x0a, 0x0a), 1.0));
        p.setBrush(g);
        QPainterPath path;
        path.addRoundedRect(box, 3, 3);
        p.drawPath(path);
        p.setPen(QColor(255, 255, 255, 60));
        p.drawLine(QPointF(box.left() + 3, box.top() + 1), QPointF(box.right() - 3, box.top() + 1));
        paintCaptionGlyph(p, button, box, Qt::white);
    });
}

QPixmap windowFramePicture(int n) {
    // Drawn on the first call and kept, so the nine pieces come from a single image and their
    // edges match.
    static const QImage frame = renderWindowFrame();
    const int w = frame.width(), h = frame.height();
    // Start and length of each slice. The middle column takes what the two sides leave over, and
    // the middle row what caption and bottom leave.
    const int columns[3][2] = {
        {0, frameSide}, {frameSide, w - 2 * frameSide}, {w - frameSide, frameSide}};
    const int rows[3][2] = {
        {h - frameBottom, frameBottom}, // keypad row 1-3: bottom
        {frameCaption, h - frameCaption - frameBottom},
        {0, frameCaption}, // keypad row 7-9: top
    };
    // Any other number would index outside the tables; it yields a null pixmap instead.
    if (n < 1 || n > 9)
        return {};
    // Piece 7 gives row 2 and column 0, the top left corner; piece 6 gives row 1 and column 2, the
    // right side.
    const int row = (n - 1) / 3, column = (n - 1) % 3;
    return QPixmap::fromImage(
        frame.copy(columns[column][0], rows[row][0], columns[column][1], rows[row][1]));
}

// Makes a vertical gradient 256 pixels high. The pieces differ in width: 3 pixels for the left
// edge, 16 for the centre and 1 for any other number. The centre has the same colour across each
// row, so it can be repeated sideways without a visible seam.
QPixmap backdropPicture(Backdrop backdrop, int n) {
    constexpr int height = 256;
    const int width = n == 5 ? 16 : (n == 4 ? 3 : 1);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QColor top, bottom;
    switch (backdrop) {
    case Backdrop::Page:
        top = QColor(0xfd, 0xfd, 0xfe);
        bottom = QColor(0xe4, 0xe9, 0xef);
        break;
    case Backdrop::DarkPage:
        top = QColor(0x2e, 0x34, 0x3d);
        bottom = QColor(0x16, 0x19, 0x1e);
        break;
    case Backdrop::Dialog:
        top = QColor(0xff, 0xff, 0xff);
        bottom = QColor(0xea, 0xee, 0xf3);
        break;
    }
    for (int y = 0; y < height; ++y) {
        // Dividing by height - 1 makes the last row, 255 / 255, exactly the bottom colour.
        const QColor centre = mix(top, bottom, double(y) / (height - 1));
        for (int x = 0; x < width; ++x) {
            QColor c = centre;
            if (n == 4) // shade falling from the dark column onto the page
                c = mix(QColor(0x11, 0x11, 0x11), centre, (x + 1) / 4.0);
            else if (n == 6)
                c = centre.darker(112);
            image.setPixelColor(x, y, c);
        }
    }
    return QPixmap::fromImage(image);
}

// Returns a 16 by 16 list symbol. Indexes 0 and 6 share the film shape: 0 is blue with a play
// mark, 6 is grey with a red cross over it. An index without a case of its own, negative ones
// included, gets the blank page.
QPixmap rowImage(int index) {
    QPixmap pixmap = transparentPixmap(QSize(16, 16));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x3c, 0x55, 0x73);
    switch (index) {
    case 0:
    case 6: {
        p.setPen(Qt::NoPen);
        p.setBrush(index == 0 ? QColor(0x2d, 0x74, 0xc8) : QColor(0x8a, 0x8f, 0x96));
        QPainterPath film;
        film.addRoundedRect(QRectF(1, 3, 14, 10), 1.5, 1.5);
        for (int i = 0; i < 4; ++i) {
            film.addRect(QRectF(2.5 + i * 3.3, 4, 1.6, 1.4));
            film.addRect(QRectF(2.5 + i * 3.3, 10.6, 1.6, 1.4));
        }
        film.setFillRule(Qt::OddEvenFill);
        p.drawPath(film);
        if (index == 6) {
            p.setPen(QPen(QColor(0xd6, 0x3a, 0x2f), 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(5, 5), QPointF(11, 11));
            p.drawLine(QPointF(11, 5), QPointF(5, 11));
        } else {
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygonF() << QPointF(6.5, 6) << QPointF(10.5, 8) << QPointF(6.5, 10));
        }
        break;
    }
    case 1: // duration: a clock
        p.setPen(QPen(ink, 1.4));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 6.2, 6.2);
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        break;
    case 2: // picture size: a frame with corner marks
        p.setPen(QPen(ink, 1.3));
        p.setBrush(QColor(0xdd, 0xea, 0xf8));
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        p.drawLine(QPointF(5, 6), QPointF(11, 10));
        break;
    case 3: // aspect: a wide screen
        p.setPen(QPen(ink, 1.3));
        p.setBrush(QColor(0x2e, 0x3a, 0x48));
        p.drawRoundedRect(QRectF(1.5, 3.5, 13, 8), 1, 1);
        p.drawLine(QPointF(6, 13.5), QPointF(10, 13.5));
        break;
    case 4: { // rate: a small gauge
        p.setPen(QPen(ink, 1.4));
        p.setBrush(Qt::NoBrush);
        // Half a turn from three o'clock gives the upper half of the circle. The needle below
        // starts at its centre, (8, 9).
        p.drawArc(QRectF(2, 3, 12, 12), 0, 180 * 16);
        p.setPen(QPen(QColor(0xd6, 0x3a, 0x2f), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 9), QPointF(11.5, 5.5));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(8, 9), 1.5, 1.5);
        break;
    }
    default: // spare: a page
        p.setPen(QPen(ink, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 2.5, 9, 11));
        break;
    }
    return pixmap;
}

QPixmap emptyListPicture() {
    QPixmap pixmap = transparentPixmap(QSize(191, 76));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor line(0xc5, 0xcd, 0xd8);
    // A drop zone with a film and an arrow falling into it.
    QPen dashed(line, 2.0, Qt::DashLine, Qt::RoundCap);
    dashed.setDashPattern({3, 3});
    p.setPen(dashed);
    p.setBrush(QColor(0xf6, 0xf8, 0xfb));
    p.drawRoundedRect(QRectF(46, 28, 99, 45), 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(line);
    p.drawPath(filmFrame(QRectF(78, 38, 35, 26), 6.4, 2.5));
    // The play mark takes the colour of the drop zone, so it looks cut out of the film.
    p.setBrush(QColor(0xf6, 0xf8, 0xfb));
    p.drawPolygon(QPolygonF() << QPointF(91, 46) << QPointF(101, 51) << QPointF(91, 56));
    p.setBrush(line);
    // Drawn last because the arrow's tip, at y = 29, overlaps the top border of the zone at y =
    // 28.
    p.drawPolygon(QPolygonF() << QPointF(90, 2) << QPointF(101, 2) << QPointF(101, 16)
                              << QPointF(108, 16) << QPointF(95.5, 29) << QPointF(83, 16)
                              << QPointF(90, 16));
    return pixmap;
}

QIcon programIcon() {
    QIcon icon;
    // Each size is drawn afresh from the same 48-unit shapes, which keeps edges sharper than
    // shrinking one picture would. At size 16 the scale is one third, so the disc's radius of 22
    // becomes about 7.
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap = transparentPixmap(QSize(size, size));
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size / 48.0;
        p.scale(s, s);
        QRadialGradient sheen(QPointF(18, 16), 26);
        sheen.setColorAt(0, QColor(0xe8, 0xf2, 0xff));
        sheen.setColorAt(0.6, QColor(0x7f, 0xb4, 0xec));
        sheen.setColorAt(1, QColor(0x2d, 0x6c, 0xb8));
        QPainterPath disc;
        disc.addEllipse(QPointF(24, 24), 22, 22);
        QPainterPath hole;
        hole.addEllipse(QPointF(24, 24), 5, 5);
        p.setPen(QPen(QColor(0x1a, 0x3e, 0x6a), 1.5));
        p.setBrush(sheen);
        p.drawPath(disc.subtracted(hole));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF() << QPointF(31, 30) << QPointF(43, 37) << QPointF(31, 44));
        // Painting has to be finished before the pixmap is handed to the icon, because the painter
        // would otherwise still be active on it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPixmap logoStrip(int tiles) {
    // The ground is a formality here: Maker is painted before buttonStrip looks at it.
    return buttonStrip(Glyph::Maker, QSize(48, 44), tiles, Ground::Dark);
}

} // namespace mavora::look
