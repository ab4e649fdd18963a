#pragma once
// The disc's menu, drawn for a television: pages of up to six video buttons (each the
// video's picture over its whole name, on up to two lines), laid out for the number the page
// holds and centred, a "Play all" button and "Previous" and "Next" between pages, the disc
// label as heading. Everything lies inside the title-safe area; text is as large as the
// subtitles, smaller only for a long name and never below what reads from a sofa; lines are
// several pixels thick so that an interlaced screen does not flicker. The layout is worked
// out on a canvas of square pixels in the disc's display shape and scaled to the DVD's 720
// pixels across.
//
// The same layout gives the background picture (drawn by the system's ffmpeg), the button
// highlight pictures and button table (for spumux), and the wizard's preview.

#include "authoring/MoviePicture.h"
#include "disc/MenuText.h"

#include <cstddef>
#include <string>
#include <vector>

namespace mavora {

struct MenuFormat {
    bool pal = true;
    bool wide = false;
    int height() const { return pal ? 576 : 480; }
    // The canvas width for square pixels in the display shape (even).
    int canvasWidth() const;
    // The DVD picture is always 720 pixels across.
    static constexpr int dvdWidth = 720;
};

struct MenuRect {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
};

// A video button shows a picture over its name; the others are boxes with their label (a
// `box` does what the menu project says).
enum class MenuButtonKind { video, playAll, previous, next, box };

struct MenuButton {
    MenuButtonKind kind = MenuButtonKind::video;
    std::size_t video = 0;          // the video's place in the list (video buttons)
    std::string name;               // the video's whole name (video buttons)
    std::string label;              // what the button says: its lines joined by blanks
    std::vector<std::string> lines; // the label as drawn, one or two lines
    int fontSize = 0;               // the label's size in pixels
    std::string fontFile;           // the font that draws the label's letters
    std::vector<char32_t> missing;  // letters of the label that no installed font has
    bool shortened = false;         // the name did not fit whole
    MenuRect area;                  // canvas: all the button covers (picture and name, or the box)
    MenuRect picture;               // canvas: the picture's box (video buttons)
    MenuRect labelArea;             // canvas: the room of the label's lines
    MenuRect dvdArea;               // DVD pixels: the highlight's rectangle (even corners)
    // The buttons that the remote's arrows lead to (indices on the page).
    std::size_t up = 0, down = 0, left = 0, right = 0;
};

struct MenuPage {
    std::vector<MenuButton> buttons; // in reading order; button k is DVD button k + 1
    std::size_t firstVideo = 0;
    std::size_t videoCount = 0;
};

struct MenuLayout {
    MenuFormat format;
    std::string heading; // shortened disc label; empty: none
    std::string headingFontFile;
    std::vector<char32_t> headingMissing; // letters of the label no installed font has
    MenuRect headingArea;
    MenuRect safeArea;      // canvas: the title-safe area
    int fontSize = 28;      // the labels' size: the subtitles'
    int floorFontSize = 20; // the smallest a long name is written in
    int lineHeight = 36;    // of a label's lines
    int headingFontSize = 40;
    std::vector<MenuPage> pages;
};

constexpr std::size_t menuColumns = 3;
constexpr std::size_t menuRows = 2;
constexpr std::size_t videosPerMenuPage = menuColumns * menuRows;

// The rows of a page of `count` picture buttons (1 to 6): one row of up to three, else two
// rows, the first holding the odd one.
std::vector<std::size_t> menuGridRows(std::size_t count);

struct MenuGridCell {
    MenuRect area;    // all the button covers: its picture, framed, and its label
    MenuRect picture; // the picture's box, in the display's shape
    MenuRect label;   // the room of the label's lines
};
// `count` picture buttons with labels `labelHeight` pixels high laid out in `room` as
// menuGridRows says, in reading order, each row and the whole centred, the pictures as large
// as the grid leaves room for (a lone column no wider than two would be).
std::vector<MenuGridCell> menuGrid(std::size_t count, const MenuRect& room,
                                   const MenuFormat& format, int labelHeight);
// The width a label has in a grid of `count` buttons in `room`.
int menuGridLabelWidth(std::size_t count, const MenuRect& room, const MenuFormat& format);

// Lays out the pages for the videos' names (their titles) and the disc label.
MenuLayout layoutMenu(const std::vector<std::string>& names, const std::string& discLabel,
                      MenuFormat format);

// The names of the layout that no installed font can draw whole, each with its missing
// letters ("Name (U+1F600)"): the disc label first, then the videos' names.
std::vector<std::string> menuUndrawableNames(const MenuLayout& layout);

// The highlight (or, with `selected`, the pressed) picture of a page for spumux: a PNG of
// the DVD picture's size, transparent but for a thick frame on each button (or on button
// `onlyButton` alone, counted from 0).
std::string menuButtonPicture(const MenuLayout& layout, std::size_t page, bool selected,
                              int onlyButton = -1);

// spumux's description of a page: its two pictures and the button table with the arrows.
std::string menuSpumuxDescription(const MenuLayout& layout, std::size_t page,
                                  const std::string& highlightFile, const std::string& selectFile);

// The files a page's drawing reads, in `folder`: the pictures and texts of its buttons.
struct MenuPageFiles {
    std::vector<std::string> pictures; // one per video button; empty when it has none
    std::vector<std::string> labels;   // one per button: its whole label
    std::vector<std::vector<std::string>> labelLines; // one per button: a file per line
    std::string heading;                              // empty without a heading
    // Optional: a picture behind the page (scaled and cropped to its shape), and music the
    // page plays (up to menuMusicSeconds of it) in place of a still with silence.
    std::string background;
    std::string music;
};

// The longest the menu plays its music before it starts it again.
constexpr int menuMusicSeconds = 60;
// Writes them (PPM pictures, UTF-8 texts); false when a file cannot be written.
bool writeMenuPageFiles(const MenuLayout& layout, std::size_t page,
                        const std::vector<MoviePicture>& pictures, const std::string& folder,
                        MenuPageFiles& files);

// The system ffmpeg's arguments (without the program) that draw a page: the DVD menu
// stream (MPEG-2 program stream with silent audio, one group of pictures, to `output`),
// or, with `previewWidth` > 0, a PNG of that width in the display shape with the first
// button highlighted (`highlightFile`), to `output`.
std::vector<std::string> menuPageArguments(const MenuLayout& layout, std::size_t page,
                                           const MenuPageFiles& files, const std::string& output,
                                           int previewWidth = 0,
                                           const std::string& highlightFile = {});

// Draws page `page` of the layout into a PNG file of `width` pixels across in the display's
// shape, its first button highlighted, with the system's ffmpeg, using `folder` for its
// inputs. False when it could not be drawn.
bool drawMenuPagePicture(const MenuLayout& layout, std::size_t page,
                         const std::vector<MoviePicture>& pictures, const std::string& folder,
                         const std::string& pngPath, int width);

// Draws the first page into a PNG file for a preview, with the system's ffmpeg, using
// `folder` for its inputs. False when it could not be drawn.
bool drawMenuPreview(const std::vector<std::string>& names,
                     const std::vector<MoviePicture>& pictures, const std::string& discLabel,
                     MenuFormat format, const std::string& folder, const std::string& pngPath,
                     int width);

// The title-safe area of the canvas: a tenth in from each side.
MenuRect menuSafeArea(const MenuFormat& format);
// The thickness of the highlight's frame, canvas pixels.
int menuFrameThickness();
// The DVD picture's rectangle (even corners) for a rectangle of the canvas.
MenuRect menuDvdRect(const MenuRect& canvas, const MenuFormat& format);
// A box button over `area` (canvas), its highlight around it.
MenuButton menuBox(const std::string& label, const MenuRect& area, const MenuFormat& format);
// Sets the arrows of the page's buttons (rows are runs of buttons with the same top).
void linkMenuButtons(MenuPage& page);

} // namespace mavora
