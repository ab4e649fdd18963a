#pragma once
// The pictures of the program's look, drawn in code: tile strips of the picture buttons,
// the nine pieces of the window frame, page backgrounds and the small list images.

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace mavora::look {

// Glyphs of the picture buttons.
enum class Glyph {
    Video,
    Settings,
    Burn,
    Help,
    Add,
    Delete,
    Up,
    Down,
    Eject,
    Maker,
    Menu,
};

// Where a button sits: on the dark window or on a light page.
enum class Ground { Dark, Light };

// A vertical strip of `tiles` tiles of `tile` size: normal, hot, pressed, then normal again.
QPixmap buttonStrip(Glyph glyph, QSize tile, int tiles, Ground ground);
// The big start button of the wizard (255x128 tiles).
QPixmap convertButtonStrip(int tiles = 3);

// Caption buttons of the simulated frame (strips of 4 tiles).
enum class CaptionButton { Icon, Close, Maximize, Restore, Minimize };
QPixmap captionButtonStrip(CaptionButton button);

// Frame widths of the simulated window frame.
inline constexpr int frameSide = 8;
inline constexpr int frameCaption = 30;
inline constexpr int frameBottom = 8;
// Piece n (1 to 9, keypad layout) of the simulated window frame.
QPixmap windowFramePicture(int n);

// Pieces 4, 5 and 6 (left edge, centre, right edge) of a background frame.
enum class Backdrop { Page, DarkPage, Dialog };
QPixmap backdropPicture(Backdrop backdrop, int n);

// Images of the video list rows (0 video, 1 duration, 2 size, 3 aspect, 4 rate,
// 5 spare, 6 unreadable video); 16x16.
QPixmap rowImage(int index);
// The picture of the empty video list (191x76).
QPixmap emptyListPicture();
// The program's icon.
QIcon programIcon();
// The program's logo (a 48x44 strip with `tiles` tiles).
QPixmap logoStrip(int tiles);

} // namespace mavora::look
