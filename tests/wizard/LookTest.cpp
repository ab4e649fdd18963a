// The look controls: picture buttons, nine-picture frames and the simulated window frame.

#include "wizard/look/LookForm.h"
#include "wizard/look/TVistaButton.h"
#include "wizard/look/TVistaFrame.h"
#include "wizard/look/TVistaManifest.h"

#include <QCursor>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace mavora {
namespace {

// A strip whose tiles are filled with distinct colours, so that a grab tells the tile.
QPixmap colouredStrip(QSize tile, const std::vector<QColor>& colours) {
    // The tiles are stacked downwards: three of 48x48 make a strip of 48x144. A new QPixmap has
    // undefined content, and the fills below cover it completely.
    QPixmap strip(tile.width(), tile.height() * static_cast<int>(colours.size()));
    QPainter painter(&strip);
    for (size_t i = 0; i < colours.size(); ++i)
        painter.fillRect(0, static_cast<int>(i) * tile.height(), tile.width(), tile.height(),
                         colours[i]);
    return strip;
}

QColor shownColour(QWidget* widget) {
    // The tiles are of one colour, so the pixel in the middle is enough to tell which one is
    // drawn.
    return widget->grab().toImage().pixelColor(widget->width() / 2, widget->height() / 2);
}

// Tile 0 is the button at rest, tile 1 the hot one and tile 2 the pressed one, here red, green and
// blue. State() gives the same number, but focus and the checked mark can show the hot tile
// without changing the state.
TEST(VistaButton, ShowsOneTileForEachState) {
    QWidget parent;
    parent.resize(200, 200);
    auto* button = new TVistaButton(&parent);
    // The count says how to cut the strip: a height of 144 in 3 tiles gives 48 for each.
    button->setTiles(3);
    button->SetPicture(colouredStrip({48, 48}, {Qt::red, Qt::green, Qt::blue}));
    button->move(50, 50);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // The button takes the size of one tile, not that of the strip.
    EXPECT_EQ(button->size(), QSize(48, 48));
    // The window may hand its first focus to the button: the keyboard's focus shows the hot
    // tile, and without it the button rests on tile 0.
    button->setFocus();
    EXPECT_EQ(shownColour(button), QColor(Qt::green));
    button->clearFocus();
    EXPECT_EQ(shownColour(button), QColor(Qt::red));

    // Hovering shows the hot tile; the 10 ms poll follows the cursor.
    QCursor::setPos(button->mapToGlobal(QPoint(10, 10)));
    // Both are needed: the poll looks at the real cursor, while the event tells the button that
    // the mouse has come over it.
    QTest::mouseMove(button, QPoint(10, 10));
    // Calling the poll step by hand makes the state current at once, without waiting for the
    // timer.
    button->DoTimer();
    EXPECT_EQ(button->State(), 1);
    EXPECT_TRUE(button->isPolling());
    EXPECT_EQ(shownColour(button), QColor(Qt::green));

    // Pressing shows the third tile and reports the mouse-down.
    int downs = 0;
    QObject::connect(button, &TVistaButton::mouseDown, [&] { ++downs; });
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(button->State(), 2);
    // The signal belongs to the press; the button has not been released yet.
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(shownColour(button), QColor(Qt::blue));
    // The button must be up before the cursor leaves, as the case below is about leaving with it
    // up.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));

    // Leaving with the button up returns to tile 0 and stops the poll.
    QCursor::setPos(parent.mapToGlobal(QPoint(5, 5)));
    // The point (5, 5) lies outside the button, which starts at (50, 50). No move event is sent,
    // so the poll alone has to notice that the cursor has gone.
    button->DoTimer();
    EXPECT_EQ(button->State(), 0);
    EXPECT_FALSE(button->isPolling());

    // Checked shows the hot tile while the state is normal.
    button->SetChecked(true);
    // The cursor is away, the focus was cleared before and the state is 0, so green can come only
    // from the checked mark.
    EXPECT_EQ(shownColour(button), QColor(Qt::green));
}

TEST(VistaButton, ClickNeedsPressAndReleaseOnTheButton) {
    QWidget parent;
    parent.resize(200, 200);
    auto* button = new TVistaButton(&parent);
    button->setTiles(3);
    button->SetPicture(colouredStrip({24, 24}, {Qt::red, Qt::green, Qt::blue}));
    parent.show();
    int clicks = 0;
    QObject::connect(button, &TVistaButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    // QTest delivers the release to the button although (60, 60) is outside its 24x24 area. The
    // press was on the button, yet the count stays at 1.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(clicks, 1);
    // BasicPick() takes the parent's coordinates and counts the far edge as part of the button: an
    // offset of 24 still hits, although the last pixel is at 23, and 25 misses.
    EXPECT_TRUE(button->BasicPick(button->x() + 24, button->y() + 24));
    EXPECT_FALSE(button->BasicPick(button->x() + 25, button->y()));
}

// Pictures 4, 5 and 6 are the left edge, the centre and the right edge. The edges keep their own
// width, and all three stretch to the full height.
TEST(VistaFrame, StretchesTheCentreBetweenItsEdges) {
    QWidget parent;
    parent.resize(300, 200);
    auto* frame = new TVistaFrame(&parent);
    frame->setBitmap(4, colouredStrip({5, 10}, {Qt::red}));
    frame->setBitmap(5, colouredStrip({16, 16}, {Qt::green}));
    frame->setBitmap(6, colouredStrip({3, 10}, {Qt::blue}));
    parent.show();
    // Nothing here sizes the frame; it fills its parent by itself.
    EXPECT_EQ(frame->size(), QSize(300, 200));
    EXPECT_EQ(frame->pictureRect(4, frame->size()), QRect(0, 0, 5, 200));
    // The centre gets what the edges leave: 300 - 5 - 3 = 292 pixels, starting at 5. The right
    // edge then starts at 297.
    EXPECT_EQ(frame->pictureRect(5, frame->size()), QRect(5, 0, 292, 200));
    EXPECT_EQ(frame->pictureRect(6, frame->size()), QRect(297, 0, 3, 200));
    const QImage shown = frame->grab().toImage();
    // The left picture is just 10 pixels high, so red on row 199 shows that it was stretched and
    // not drawn once at the top.
    EXPECT_EQ(shown.pixelColor(2, 199), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(150, 100), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(298, 0), QColor(Qt::blue));
    // The frame follows its parent.
    parent.resize(400, 250);
    EXPECT_EQ(frame->size(), QSize(400, 250));
}

// A form with a panel and the program's look holder.
struct LookForm {
    LookForm() {
        form.resize(300, 200);
        panel = new QWidget(&form);
        // The panel starts as large as the form, as it is while the system draws the frame.
        panel->resize(300, 200);
        manifest = makeLookHolder(&form, panel);
        // The minimum is below all sizes used in these tests, so it does not get in the way of
        // them.
        manifest->setClientMinimumSize({100, 80});
    }
    QWidget form;
    // The panel is a child of the form and is deleted with it.
    QWidget* panel;
    TVistaManifest* manifest;
};

TEST(VistaManifest, NumbersTheBorderZones) {
    LookForm f;
    f.manifest->SetEnabled(true);
    // Measured after switching on, because the form grows by the borders then and the zones count
    // from its new edges.
    const int W = f.form.width(), H = f.form.height();
    const int captionHeight = f.manifest->picture(8).height();
    struct Case {
        int x, y, zone;
    };
    // The points sit on both sides of the limits. The border is 8 pixels deep: 7 still belongs to
    // it, while 8 is already caption or inside. From the far side it runs from W - 8 to W - 1.
    // Corners win over the edges they join, and the caption ends one row above captionHeight.
    const Case cases[] = {
        {0, 0, TVistaManifest::TopLeft},
        {7, 7, TVistaManifest::TopLeft},
        {100, 0, TVistaManifest::Top},
        {W - 1, 0, TVistaManifest::TopRight},
        {W - 8, 7, TVistaManifest::TopRight},
        {0, 20, TVistaManifest::Left},
        {3, H / 2, TVistaManifest::Left},
        {100, 8, TVistaManifest::Caption},
        {100, captionHeight - 1, TVistaManifest::Caption},
        {100, captionHeight, TVistaManifest::Inside},
        {W - 1, 20, TVistaManifest::Right},
        {W - 8, H / 2, TVistaManifest::Right},
        {0, H - 1, TVistaManifest::BottomLeft},
        {100, H - 8, TVistaManifest::Bottom},
        {W - 1, H - 1, TVistaManifest::BottomRight},
        {8, H / 2, TVistaManifest::Inside},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.manifest->GetPicked(c.x, c.y), c.zone) << c.x << "," << c.y;
}

TEST(VistaManifest, OnDrawsItsOwnFrameAroundThePanelAndOffGivesTheSystemFrameBack) {
    LookForm f;
    // The form is on screen before the look is switched, so the change is tested on a live window.
    f.form.show();
    f.manifest->SetEnabled(true);
    // The border sizes come from the pictures, so the checks hold when a picture is replaced by
    // one of another size.
    const int side = f.manifest->picture(4).width();
    const int caption = f.manifest->picture(8).height();
    const int bottom = f.manifest->picture(2).height();
    EXPECT_TRUE(f.form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(f.panel->geometry(), QRect(side, caption, 300, 200));
    // The form grows around the panel, which keeps its 300x200; the space for the user's content
    // is not reduced by the frame.
    EXPECT_EQ(f.form.size(), QSize(300 + 2 * side, 200 + caption + bottom));
    // Corners are cut by 9x9 ellipses.
    const QRegion shape = f.form.mask();
    // Only the tip of each corner falls outside its ellipse: (0, 0) is cut away while (5, 0), on
    // the same row, remains.
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(f.form.width() - 1, 0)));
    EXPECT_FALSE(shape.contains(QPoint(0, f.form.height() - 1)));
    EXPECT_TRUE(shape.contains(QPoint(5, 0)));
    EXPECT_TRUE(shape.contains(QPoint(f.form.width() / 2, f.form.height() / 2)));
    // Qt hides a window when its flags change, and a child counts as visible only inside a visible
    // window. This therefore also shows that the form was put back on screen.
    EXPECT_TRUE(f.manifest->captionButton(TVistaManifest::CaptionButton::Close)->isVisible());

    // Asking for a client size gives the panel exactly that size.
    f.manifest->SetClientWidth(400);
    f.manifest->SetClientHeight(200);
    EXPECT_EQ(f.panel->size(), QSize(400, 200));
    EXPECT_EQ(f.manifest->GetClientWidth(), 400);

    f.manifest->SetEnabled(false);
    EXPECT_FALSE(f.form.windowFlags().testFlag(Qt::FramelessWindowHint));
    // An empty mask means none is set, so the window has its full rectangle again.
    EXPECT_TRUE(f.form.mask().isEmpty());
    // The panel returns to the corner with the last client size asked for, 400x200, and not the
    // 300x200 it began with.
    EXPECT_EQ(f.panel->geometry(), QRect(0, 0, 400, 200));
    EXPECT_FALSE(f.manifest->captionButton(TVistaManifest::CaptionButton::Close)->isVisible());
}

TEST(VistaManifest, DraggingTheRightBorderWidensAndTheCaptionMoves) {
    LookForm f;
    f.form.move(100, 100);
    f.form.show();
    f.manifest->SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.form));
    const QRect before = f.form.geometry();
    // Three pixels from the right edge and halfway down is well inside the right border and far
    // from the corners.
    const QPoint grab(before.width() - 3, before.height() / 2);

    // The drag follows the real cursor, so the cursor has to be at the grabbed point before the
    // press. Otherwise the first step would be measured from somewhere else.
    QCursor::setPos(f.form.mapToGlobal(grab));
    QTest::mousePress(&f.form, Qt::LeftButton, {}, grab);
    ASSERT_TRUE(f.manifest->isDragging());
    QCursor::setPos(f.form.mapToGlobal(grab + QPoint(20, 0)));
    // No move event is sent; the form follows the cursor while the event loop runs. The macro
    // keeps that loop going until the width fits or 30 seconds have passed.
    QTRY_COMPARE_WITH_TIMEOUT(f.form.width(), before.width() + 20, 30000);
    EXPECT_EQ(f.form.height(), before.height());
    EXPECT_EQ(f.form.x(), before.x());
    QTest::mouseRelease(&f.form, Qt::LeftButton, {}, grab + QPoint(20, 0));
    // The first drag has to be over before the caption is pressed, or the two would mix.
    QTRY_VERIFY_WITH_TIMEOUT(!f.manifest->isDragging(), 30000);

    // The caption band moves the form and keeps the grabbed point under the cursor.
    const QRect widened = f.form.geometry();
    // Row 12 is below the 8 pixel border, so the press moves the form and does not resize it.
    const QPoint title(60, 12);
    QCursor::setPos(f.form.mapToGlobal(title));
    QTest::mousePress(&f.form, Qt::LeftButton, {}, title);
    // The offset is added to the screen position, taken before the form moves. A shift of (-30,
    // 25) must move the form by exactly that much and leave its size alone.
    QCursor::setPos(f.form.mapToGlobal(title) + QPoint(-30, 25));
    QTRY_COMPARE_WITH_TIMEOUT(f.form.pos(), widened.topLeft() + QPoint(-30, 25), 30000);
    EXPECT_EQ(f.form.size(), widened.size());
    QTest::mouseRelease(&f.form, Qt::LeftButton, {}, title);
}

TEST(VistaManifest, WithoutResizingOnlyTheCaptionDrags) {
    LookForm f;
    f.form.show();
    f.manifest->setResizeEnabled(false);
    f.manifest->SetEnabled(true);
    const QRect before = f.form.geometry();
    // The same point that widens the form when resizing is on.
    const QPoint grab(before.width() - 3, before.height() / 2);
    QCursor::setPos(f.form.mapToGlobal(grab));
    QTest::mousePress(&f.form, Qt::LeftButton, {}, grab);
    QCursor::setPos(f.form.mapToGlobal(grab + QPoint(20, 0)));
    // There is no change to wait for, so a fixed pause gives a wrong resize the time to happen.
    QTest::qWait(50);
    EXPECT_EQ(f.form.geometry(), before);
    QTest::mouseRelease(&f.form, Qt::LeftButton, {}, grab);
}

} // namespace
} // namespace mavora
