/*
 * Turns a list of video names into the pages of a DVD menu and into what is needed to draw them.
 * layoutMenu works in square pixels on a canvas of the screen's shape: it fits the names, places
 * cells and boxes and links the arrows, while toDvd squeezes the button areas to the disc's width.
 * The highlight pictures, the spumux description and the ffmpeg arguments are all made from that
 * one MenuLayout. writeMenuPageFiles has to run before ffmpeg does, since the command names the
 * files it writes. drawMenuPagePicture goes through these steps for a preview.
 */
#include "disc/DiscMenu.h"

#include "authoring/SubtitleFont.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace mavora {

namespace {

// Colours of the page (ffmpeg colour syntax) and of the button pictures (RGB).
constexpr const char* backgroundColour = "0x13202f";
// A name's lines under its picture: two, or three at the smallest size rather than lose a word.
constexpr std::size_t mostLabelLines = 3;
constexpr const char* pictureFrameColour = "0x40607f";
constexpr const char* boxColour = "0x2b4866";
// Fills the place of a video that has no picture.
constexpr const char* emptyPictureColour = "0x26384b";
// The highlight and select pictures differ only in which of these two colours menuButtonPicture
// puts at palette index 1; the dark edge is index 2 in both.
constexpr std::array<std::uint8_t, 3> highlightColour{255, 204, 0};
constexpr std::array<std::uint8_t, 3> selectColour{120, 230, 120};
constexpr std::array<std::uint8_t, 3> edgeColour{16, 16, 16};

// Thickness of the highlight frame: a dark edge, the colour, a dark edge.
constexpr int edge = 2;
constexpr int band = 4;
// Comes to 2 * 2 + 4 = 8 pixels. The grid keeps this much free around each picture, so a change
// here also changes the size of pictures and labels.
constexpr int frameThickness = 2 * edge + band;

// Rounds to the nearest even number, halves away from zero: 57.6 gives 58 and 5 gives 6. The
// result can be larger than the value, so a caller that must not exceed a limit passes the limit
// less 1: 101 - 1 gives 100, and 100 - 1 gives 100 too.
int even(double value) {
    return 2 * static_cast<int>(std::lround(value / 2.0));
}

// Only the horizontal is scaled, as canvas and disc have the same number of lines. The right and
// bottom edges are rounded by themselves and the size is taken from the difference, so areas that
// share an edge on the canvas still share it on the disc. On a canvas 1024 wide, x 102 and width
// 200 become x 72, right edge 212 and width 140.
MenuRect toDvd(const MenuRect& canvas, const MenuFormat& format) {
    const double scale = double(MenuFormat::dvdWidth) / format.canvasWidth();
    MenuRect r;
    r.x = even(canvas.x * scale);
    r.y = even(canvas.y);
    r.w = even(canvas.right() * scale) - r.x;
    r.h = even(canvas.bottom()) - r.y;
    return r;
}

// A negative `by` shrinks the rectangle, which is how the coloured band is set inside its dark
// edge.
MenuRect grown(const MenuRect& r, int by) {
    return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by};
}

// The arrows: left and right follow the reading order round; up and down go to the nearest
// button (by its middle) of the row above or below, round from the top to the bottom row.
void linkButtons(MenuPage& page) {
    // A new row starts wherever the top differs from that of the button before, so the buttons
    // have to come in reading order, with exactly equal tops within a row.
    std::vector<std::vector<size_t>> rows;
    // Stands for no row yet: the first button opens a row as long as its top is not -1.
    int lastTop = -1;
    for (size_t i = 0; i < page.buttons.size(); ++i) {
        if (page.buttons[i].area.y != lastTop)
            rows.emplace_back();
        lastTop = page.buttons[i].area.y;
        rows.back().push_back(i);
    }
    const size_t count = page.buttons.size();
    const auto middle = [&](size_t i) {
        return page.buttons[i].area.x + page.buttons[i].area.w / 2;
    };
    // Of two buttons equally far away the earlier one wins, which is the left one in reading
    // order.
    const auto nearest = [&](const std::vector<size_t>& row, int x) {
        return *std::min_element(row.begin(), row.end(), [&](size_t a, size_t b) {
            return std::abs(middle(a) - x) < std::abs(middle(b) - x);
        });
    };
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i : rows[r]) {
            MenuButton& button = page.buttons[i];
            // Adding `count` first keeps the unsigned index from going below zero: with 4 buttons,
            // left of button 0 is (0 + 4 - 1) % 4 = 3.
            button.left = (i + count - 1) % count;
            button.right = (i + 1) % count;
            // With a single row, the row above and the row below are that row itself, so up and
            // down lead back to the same button. With two rows both lead to the other one.
            button.up = nearest(rows[(r + rows.size() - 1) % rows.size()], middle(i));
            button.down = nearest(rows[(r + 1) % rows.size()], middle(i));
        }
}

// A PNG with a palette, its image data in stored (uncompressed) deflate blocks: the
// pictures are made and read once, so packing them would only cost time.
class PalettePng {
public:
    // One byte per pixel, all starting at index 0, so whatever is not drawn on stays transparent.
    PalettePng(int width, int height)
        : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, 0) {}

    // Clipped to the picture, so a rectangle may reach over its border. Later fills replace
    // earlier ones, and menuButtonPicture relies on that.
    void fill(const MenuRect& r, std::uint8_t index) {
        for (int y = std::max(r.y, 0); y < std::min(r.bottom(), height_); ++y)
            for (int x = std::max(r.x, 0); x < std::min(r.right(), width_); ++x)
                pixels_[static_cast<size_t>(y) * width_ + x] = index;
    }
    // A frame inside `r`, `thickness` pixels wide.
    void frame(const MenuRect& r, int thickness, std::uint8_t index) {
        fill({r.x, r.y, r.w, thickness}, index);
        fill({r.x, r.bottom() - thickness, r.w, thickness}, index);
        fill({r.x, r.y, thickness, r.h}, index);
        fill({r.right() - thickness, r.y, thickness, r.h}, index);
    }

    // Index 0 is transparent; the others are opaque colours.
    std::string encode(const std::vector<std::array<std::uint8_t, 3>>& palette) const {
        std::string png("\x89PNG\r\n\x1a\n", 8);
        std::string header;
        put32(header, static_cast<std::uint32_t>(width_));
        put32(header, static_cast<std::uint32_t>(height_));
        // The length is given because the literal holds zero bytes, at the first of which a plain
        // string constructor would stop.
        header += std::string("\x08\x03\x00\x00\x00", 5); // 8 bits, palette
        chunk(png, "IHDR", header);
        std::string colours;
        for (const auto& c : palette)
            colours.append(c.begin(), c.end());
        chunk(png, "PLTE", colours);
        // One opacity value for each palette entry. This chunk has to follow PLTE and come before
        // IDAT.
        std::string alpha(palette.size(), '\xff');
        alpha[0] = '\0';
        chunk(png, "tRNS", alpha);

        // Each row is one filter byte and then its pixels: 720 by 576 pixels make 721 * 576 =
        // 415296 bytes.
        std::string raw;
        for (int y = 0; y < height_; ++y) {
            raw.push_back('\0'); // no filter
            raw.append(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_,
                       pixels_.begin() + static_cast<std::ptrdiff_t>(y + 1) * width_);
        }
        std::string zlib("\x78\x01", 2);
        // A stored block's length has 16 bits, hence at most 65535 bytes in each: 415296 bytes
        // take six full blocks and a seventh of 22086. The second condition lets an empty picture
        // still get its one closing block.
        for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
            const size_t length = std::min<size_t>(65535, raw.size() - at);
            // Only the block that reaches the end of the data carries the mark of the last one.
            zlib.push_back(at + length >= raw.size() ? '\x01' : '\x00');
            // The length goes low byte first, followed by its bitwise complement, unlike the other
            // numbers of the file, which put32 writes high byte first.
            zlib.push_back(static_cast<char>(length & 0xff));
            zlib.push_back(static_cast<char>(length >> 8));
            zlib.push_back(static_cast<char>(~length & 0xff));
            zlib.push_back(static_cast<char>((~length >> 8) & 0xff));
            zlib.append(raw, at, length);
            if (raw.empty())
                break;
        }
        // The Adler-32 checksum that ends a zlib stream. It is taken over the rows before they
        // were cut into blocks, not over the block headers.
        std::uint32_t a = 1, b = 0;
        for (const char c : raw) {
            a = (a + static_cast<unsigned char>(c)) % 65521;
            b = (b + a) % 65521;
        }
        put32(zlib, (b << 16) | a);
        chunk(png, "IDAT", zlib);
        chunk(png, "IEND", "");
        return png;
    }

private:
    // High byte first, as PNG wants it: 720 is written as 00 00 02 D0.
    static void put32(std::string& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
    // The CRC-32 of PNG, a byte at a time. The table is worked out on the first call and kept for
    // later ones.
    static std::uint32_t crc(const std::string& bytes) {
        static const auto table = [] {
            std::array<std::uint32_t, 256> t{};
            for (std::uint32_t n = 0; n < 256; ++n) {
                std::uint32_t c = n;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
                t[n] = c;
            }
            return t;
        }();
        std::uint32_t c = 0xffffffffu;
        for (const char byte : bytes)
            c = table[(c ^ static_cast<unsigned char>(byte)) & 0xff] ^ (c >> 8);
        return c ^ 0xffffffffu;
    }
    // The length counts the data alone, while the checksum covers the type as well; an empty chunk
    // such as IEND still gets one. Chunks stand in the file in the order of the calls.
    static void chunk(std::string& png, const char* type, const std::string& data) {
        put32(png, static_cast<std::uint32_t>(data.size()));
        const std::string typed = std::string(type) + data;
        png += typed;
        put32(png, crc(typed));
    }

    int width_;
    int height_;
    // Palette indices row after row: the pixel at x, y is at y * width_ + x.
    std::vector<std::uint8_t> pixels_;
};

// A file that cannot be opened leaves the stream failed, so the write does nothing and the result
// is false. The flush brings out errors, such as a full disk, that the destructor would swallow.
bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

std::string number(int value) {
    return std::to_string(value);
}

// A file name as an option's value inside a filter graph: escaped once for the option's
// parser and once for the graph's, so that a font or folder named with ':' or ',' stays whole.
std::string filterValue(const std::string& path) {
    // The order of the passes matters, as the second also escapes the backslashes of the first:
    // a:b becomes a\:b and then a\\:b, while a,b is touched only by the second pass and becomes
    // a\,b.
    std::string option;
    for (const char c : path) {
        if (c == '\\' || c == '\'' || c == ':')
            option += '\\';
        option += c;
    }
    std::string graph;
    for (const char c : option) {
        if (c == '\\' || c == '\'' || c == '[' || c == ']' || c == ',' || c == ';')
            graph += '\\';
        graph += c;
    }
    return graph;
}

} // namespace

// The width that gives square pixels at the disc's height: 576 lines make 1024 for a wide screen
// and 768 for 4:3; 480 lines make 854 and 640.
int MenuFormat::canvasWidth() const {
    return even(height() * (wide ? 16.0 / 9.0 : 4.0 / 3.0));
}

// Up to menuColumns videos share one row; more are split over two, the upper taking the odd one: 5
// gives 3 and 2, 4 gives 2 and 2. The clamp turns a count of 0 into one cell, so a caller with no
// videos must not ask for a grid.
std::vector<size_t> menuGridRows(size_t count) {
    count = std::clamp<size_t>(count, 1, videosPerMenuPage);
    if (count <= menuColumns)
        return {count};
    return {(count + 1) / 2, count / 2};
}

namespace {

// What menuGridLabelWidth and menuGrid both need. Names are fitted before the grid exists, so both
// have to work from the same column width.
struct GridShape {
    std::vector<size_t> rows;
    size_t columns = 1;
    int gapX = 0;
    int gapY = 0;
    int columnWidth = 0;
};

GridShape gridShape(size_t count, const MenuRect& room, const MenuFormat& format) {
    GridShape shape;
    shape.rows = menuGridRows(count);
    shape.columns = *std::max_element(shape.rows.begin(), shape.rows.end());
    shape.gapX = even(format.canvasWidth() * 0.025);
    shape.gapY = even(format.height() * 0.025);
    const int columns = static_cast<int>(shape.columns);
    // A lone column is no wider than one of two: a picture the size of the screen would crowd
    // out its name.
    const int widest = (room.w - shape.gapX) / 2;
    // Less 1 before rounding, so the columns never outgrow the room. On a wide canvas of 1024 the
    // room is 820 and the gap 26: three columns get (820 - 52) / 3 = 256 each, while a lone one is
    // held to (820 - 26) / 2 = 397, rounded down to 396.
    shape.columnWidth = even(std::min((room.w - (columns - 1) * shape.gapX) / columns, widest) - 1);
    return shape;
}

} // namespace

// Has to match the width of `label` in menuGrid, or names fitted here would not fit there: a
// column of 256 leaves 256 - 16 = 240.
int menuGridLabelWidth(size_t count, const MenuRect& room, const MenuFormat& format) {
    return gridShape(count, room, format).columnWidth - 2 * frameThickness;
}

// Gives the cells row by row in reading order, so cell k belongs to the page's video k.
// `labelHeight` is the same for all cells, which keeps the pictures of a page equal in size.
std::vector<MenuGridCell> menuGrid(size_t count, const MenuRect& room, const MenuFormat& format,
                                   int labelHeight) {
    const GridShape shape = gridShape(count, room, format);
    const int rows = static_cast<int>(shape.rows.size());
    const double aspect = format.wide ? 16.0 / 9.0 : 4.0 / 3.0;
    const int rowRoom = (room.h - (rows - 1) * shape.gapY) / rows;
    const int below = 2; // between the picture's frame and the label
    // The tighter of two limits: the height left beside the label and the width of the column. In
    // two rows of 192 lines with columns of 256, a 16:9 picture under a label of 36 is held by the
    // width to 134 lines; a label of 72 leaves 192 - 72 - 16 - 2 = 102.
    const int pictureHeight =
        even(std::min<double>(rowRoom - labelHeight - 2 * frameThickness - below,
                              (shape.columnWidth - 2 * frameThickness) / aspect) -
             1);
    const int pictureWidth = even(pictureHeight * aspect);
    const int cellHeight = pictureHeight + 2 * frameThickness + below + labelHeight;
    const int gridHeight = rows * cellHeight + (rows - 1) * shape.gapY;
    // The grid is centred in the height of the room, and each row below by itself in the width, so
    // a shorter second row stands in the middle.
    int top = room.y + even((room.h - gridHeight) / 2.0);
    std::vector<MenuGridCell> cells;
    for (const size_t inRow : shape.rows) {
        const int n = static_cast<int>(inRow);
        const int rowWidth = n * shape.columnWidth + (n - 1) * shape.gapX;
        const int left = room.x + even((room.w - rowWidth) / 2.0);
        for (int c = 0; c < n; ++c) {
            MenuGridCell cell;
            cell.area = {left + c * (shape.columnWidth + shape.gapX), top, shape.columnWidth,
                         cellHeight};
            cell.picture = {cell.area.x + (shape.columnWidth - pictureWidth) / 2,
                            top + frameThickness, pictureWidth, pictureHeight};
            // Set in from the sides by the thickness of the highlight frame, so that the frame's
            // upright bars do not cover the name.
            cell.label = {cell.area.x + frameThickness,
                          cell.picture.bottom() + frameThickness + below,
                          shape.columnWidth - 2 * frameThickness, labelHeight};
            cells.push_back(cell);
        }
        top += cellHeight + shape.gapY;
    }
    return cells;
}

// Settles the measures common to all pages first, then builds page by page: fit the names, count
// the lines of the tallest label, size the grid from that, add the buttons and link them. The
// result has at least one page, even without names.
MenuLayout layoutMenu(const std::vector<std::string>& names, const std::string& discLabel,
                      MenuFormat format) {
    MenuLayout layout;
    layout.format = format;
    const int width = format.canvasWidth();
    const int height = format.height();
    // Text as large as the subtitles (28 pixels for PAL, 24 for NTSC), a long name no smaller
    // than 20 pixels on PAL, which still reads from a sofa.
    layout.fontSize = static_cast<int>(std::ceil(height * 28.0 / 576.0));
    layout.floorFontSize = static_cast<int>(std::ceil(height * 20.0 / 576.0));
    // Even, so that a label of several lines keeps the cells' heights and tops even as well.
    layout.lineHeight = even(layout.fontSize * 1.25);
    layout.headingFontSize = static_cast<int>(std::ceil(height * 40.0 / 576.0));
    // The title-safe area: a tenth in from each side.
    const MenuRect safe{even(width * 0.1), even(height * 0.1), width - 2 * even(width * 0.1),
                        height - 2 * even(height * 0.1)};
    layout.safeArea = safe;
    const int gapX = even(width * 0.03);
    const int gapY = even(height * 0.025);

    int top = safe.y;
    // Without a disc label the heading stays empty, later steps leave it out, and the grid takes
    // over its room.
    if (!discLabel.empty()) {
        const MenuFont font = menuFontFor(discLabel);
        layout.headingFontFile = font.file;
        layout.headingMissing = font.missing;
        layout.heading = shortenToFit(discLabel, safe.w, layout.headingFontSize, font.file);
        layout.headingArea = {safe.x, safe.y, safe.w, even(layout.headingFontSize * 1.3)};
        top = layout.headingArea.bottom() + gapY;
    }
    const int boxHeight = even(layout.fontSize * 1.7);
    // The boxes stand at the foot of the safe area; the grid gets what is left between them and
    // the heading.
    const int boxTop = safe.bottom() - boxHeight;
    const int boxColumnWidth = (safe.w - 2 * gapX) / static_cast<int>(menuColumns);
    const MenuRect room{safe.x, top, safe.w, boxTop - gapY - top};

    // Rounded up, so one name more than a page holds makes a second page. The minimum of 1 gives
    // an empty list a page with just the Play all box.
    const size_t pageCount =
        std::max<size_t>(1, (names.size() + videosPerMenuPage - 1) / videosPerMenuPage);
    for (size_t p = 0; p < pageCount; ++p) {
        MenuPage page;
        page.firstVideo = p * videosPerMenuPage;
        page.videoCount = std::min(videosPerMenuPage, names.size() - page.firstVideo);
        // The names first: whether one needs two lines decides the pictures' size.
        const int labelWidth = menuGridLabelWidth(page.videoCount, room, format);
        // The narrowest case: on PAL three columns leave a name 176 pixels on a 4:3 screen against
        // 240 on a wide one.
        const bool threeAcross4x3 =
            !format.wide && menuGridRows(page.videoCount).front() == menuColumns;
        std::vector<FittedLabel> labels;
        std::vector<std::string> pageNames;
        std::vector<MenuFont> fonts;
        // Starts with the font found for each name and is changed with the try that is chosen,
        // because the label must be drawn in the font it was fitted with.
        std::vector<std::string> fontFiles;
        size_t lines = 1;
        for (size_t k = 0; k < page.videoCount; ++k) {
            pageNames.push_back(names[page.firstVideo + k]);
            fonts.push_back(menuFontFor(pageNames.back()));
            fontFiles.push_back(fonts.back().file);
            // Whole on two lines in the name's font; else, for a name in our font, in its
            // narrow cut; else, where three names go across a 4:3 screen and leave little
            // room on a line, on a third line at the smallest size, in either cut, before
            // any word is lost.
            struct Try {
                std::string font;
                int fromSize;
                std::size_t lines;
            };
            // A name that was given some other font keeps it: the narrow file replaces only the
            // menu's own font.
            const bool narrowCut =
                fonts.back().file == menuFontPath() && !menuNarrowFontPath().empty();
            // The order is the order of preference. Three across on 4:3 with a narrow cut at hand
            // makes four tries; on a wide screen there are at most two.
            std::vector<Try> tries = {{fonts.back().file, layout.fontSize, 2}};
            if (narrowCut)
                tries.push_back({menuNarrowFontPath(), layout.fontSize, 2});
            if (threeAcross4x3)
                tries.push_back({fonts.back().file, layout.floorFontSize, mostLabelLines});
            if (threeAcross4x3 && narrowCut)
                tries.push_back({menuNarrowFontPath(), layout.floorFontSize, mostLabelLines});
            FittedLabel chosen;
            for (size_t t = 0; t < tries.size(); ++t) {
                FittedLabel label =
                    fitMenuLabel(pageNames.back(), labelWidth, tries[t].fromSize,
                                 layout.floorFontSize, tries[t].lines, tries[t].font);
                // The first try stands, shortened or not, unless a later one is whole.
                if (t == 0 || !label.shortened) {
                    chosen = std::move(label);
                    fontFiles.back() = tries[t].font;
                }
                // Ends at the first whole label. If every try had to shorten the name, the first
                // one is kept, together with its font.
                if (!chosen.shortened)
                    break;
            }
            labels.push_back(std::move(chosen));
        }
        // Comes before the lines are counted, so that the count is taken from the labels as they
        // will be drawn.
        keepLabelsApart(labels, pageNames, labelWidth, 2, fontFiles);
        for (const FittedLabel& label : labels)
            lines = std::max(lines, label.lines.size());
        // The tallest label of the page sets the label height of every cell. A page without videos
        // skips the grid, which would make one cell for a count of 0.
        const std::vector<MenuGridCell> cells =
            page.videoCount == 0 ? std::vector<MenuGridCell>()
                                 : menuGrid(page.videoCount, room, format,
                                            static_cast<int>(lines) * layout.lineHeight);
        for (size_t k = 0; k < page.videoCount; ++k) {
            MenuButton button;
            button.kind = MenuButtonKind::video;
            button.video = page.firstVideo + k;
            button.name = pageNames[k];
            button.lines = labels[k].lines;
            button.label = labels[k].text();
            button.fontSize = labels[k].fontSize;
            button.fontFile = fontFiles[k];
            button.missing = fonts[k].missing;
            button.shortened = labels[k].shortened;
            button.area = cells[k].area;
            button.picture = cells[k].picture;
            button.labelArea = cells[k].label;
            // The highlight frames the whole cell: the name may be wider than the picture.
            button.dvdArea = toDvd(button.area, format);
            page.buttons.push_back(button);
        }
        // `c` is a fixed column, so Play all stays in the middle when Previous or Next is absent.
        const auto addBox = [&](MenuButtonKind kind, const std::string& text, size_t c) {
            MenuButton button;
            button.kind = kind;
            button.label = text;
            button.lines = {text};
            button.fontSize = layout.fontSize;
            button.fontFile = menuFontPath();
            // Narrower than its column by a frame on each side, because the highlight lies half
            // over the box and half outside it: the button area reaches 4 pixels beyond the box.
            const int boxWidth = boxColumnWidth - 2 * frameThickness;
            button.area = {safe.x + static_cast<int>(c) * (boxColumnWidth + gapX) +
                               (boxColumnWidth - boxWidth) / 2,
                           boxTop, boxWidth, boxHeight};
            button.labelArea = button.area;
            button.dvdArea = toDvd(grown(button.area, frameThickness / 2), format);
            page.buttons.push_back(button);
        };
        if (p > 0)
            addBox(MenuButtonKind::previous, "Previous", 0);
        addBox(MenuButtonKind::playAll, "Play all", 1);
        if (p + 1 < pageCount)
            addBox(MenuButtonKind::next, "Next", 2);
        // Only now, with all the buttons added: the links are positions in `buttons` and run round
        // over its whole length.
        linkButtons(page);
        layout.pages.push_back(std::move(page));
    }
    return layout;
}

// The same rectangle as layoutMenu's `safe`, worked out separately, so the two have to be changed
// together. A canvas of 1024 by 576 gives x 102, y 58, width 820 and height 460.
MenuRect menuSafeArea(const MenuFormat& format) {
    const int width = format.canvasWidth();
    const int height = format.height();
    return {even(width * 0.1), even(height * 0.1), width - 2 * even(width * 0.1),
            height - 2 * even(height * 0.1)};
}

int menuFrameThickness() {
    return frameThickness;
}

MenuRect menuDvdRect(const MenuRect& canvas, const MenuFormat& format) {
    return toDvd(canvas, format);
}

// The counterpart of layoutMenu's boxes for a place the caller chooses. There is no layout to take
// the text size from, so the same 28 of 576 lines is worked out again. The arrows are set later,
// by linkMenuButtons.
MenuButton menuBox(const std::string& label, const MenuRect& area, const MenuFormat& format) {
    MenuButton button;
    button.kind = MenuButtonKind::box;
    button.label = label;
    button.lines = {label};
    button.fontSize = static_cast<int>(std::ceil(format.height() * 28.0 / 576.0));
    button.fontFile = menuFontPath();
    button.area = area;
    button.labelArea = area;
    button.dvdArea = toDvd(grown(area, frameThickness / 2), format);
    return button;
}

// The buttons must already be complete and in reading order, as rows are told apart by their tops.
void linkMenuButtons(MenuPage& page) {
    linkButtons(page);
}

// Lists the heading first and then the buttons page by page, each with its missing code points. A
// video appears under its full name even if its label was shortened; the heading appears as it was
// fitted.
std::vector<std::string> menuUndrawableNames(const MenuLayout& layout) {
    std::vector<std::string> named;
    if (!layout.headingMissing.empty())
        named.push_back("\"" + layout.heading + "\" (" + codePointsText(layout.headingMissing) +
                        ")");
    for (const MenuPage& page : layout.pages)
        for (const MenuButton& button : page.buttons)
            if (!button.missing.empty())
                named.push_back("\"" + button.name + "\" (" + codePointsText(button.missing) + ")");
    return named;
}

// Gives the bytes of a PNG, not a file. A negative `onlyButton` draws the frames of all buttons;
// otherwise only the one at that position gets a frame. A page that does not exist throws
// std::out_of_range.
std::string menuButtonPicture(const MenuLayout& layout, size_t page, bool selected,
                              int onlyButton) {
    PalettePng png(MenuFormat::dvdWidth, layout.format.height());
    const auto& buttons = layout.pages.at(page).buttons;
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (onlyButton >= 0 && static_cast<size_t>(onlyButton) != i)
            continue;
        const MenuButton& button = buttons[i];
        // Thicker across than down: the picture is squeezed into 720 pixels across.
        png.frame(button.dvdArea, frameThickness, 2);
        // Laid over the dark frame of 8 pixels, 2 in from its outer side and 4 wide, so that 2
        // dark pixels remain on either side of the colour.
        png.frame(grown(button.dvdArea, -edge), band, 1);
    }
    // The order has to match the indices used above. The first entry is transparent, so its black
    // is never seen.
    return png.encode({{0, 0, 0}, selected ? selectColour : highlightColour, edgeColour});
}

// Describes the page's buttons to spumux, in the disc's pixels. The arrows must be linked before,
// as their positions are written out as names here.
std::string menuSpumuxDescription(const MenuLayout& layout, size_t page,
                                  const std::string& highlightFile, const std::string& selectFile) {
    std::string text = "<subpictures><stream><spu start=\"00:00:00.00\" force=\"yes\" "
                       "highlight=\"" +
                       highlightFile + "\" select=\"" + selectFile + "\">";
    const auto& buttons = layout.pages.at(page).buttons;
    // Names count from 1: position 0 becomes b1. Buttons and arrows both go through here, so that
    // they agree.
    const auto name = [](size_t i) { return "b" + std::to_string(i + 1); };
    for (size_t i = 0; i < buttons.size(); ++i) {
        const MenuButton& b = buttons[i];
        text += "<button name=\"" + name(i) + "\" x0=\"" + number(b.dvdArea.x) + "\" y0=\"" +
                number(b.dvdArea.y) + "\" x1=\"" + number(b.dvdArea.right()) + "\" y1=\"" +
                number(b.dvdArea.bottom()) + "\" up=\"" + name(b.up) + "\" down=\"" + name(b.down) +
                "\" left=\"" + name(b.left) + "\" right=\"" + name(b.right) + "\"/>";
    }
    return text + "</spu></stream></subpictures>";
}

bool writeMenuPageFiles(const MenuLayout& layout, size_t page,
                        const std::vector<MoviePicture>& pictures, const std::string& folder,
                        MenuPageFiles& files) {
    // This clears the background and the music too, so a caller that wants them has to set them
    // after this call.
    files = {};
    // The page number keeps the files of several pages apart in one folder: the first line of the
    // first button on page 0 goes to page1-label1-1.txt.
    const std::string prefix = joinPath(folder, "page" + std::to_string(page + 1) + "-");
    bool ok = true;
    const auto& buttons = layout.pages.at(page).buttons;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const MenuButton& button = buttons[i];
        files.labels.push_back(prefix + "label" + std::to_string(i + 1) + ".txt");
        // The write stands before `&& ok`, so the remaining files are still written after one has
        // failed, and the failure is kept.
        ok = writeFile(files.labels.back(), button.label) && ok;
        files.labelLines.emplace_back();
        for (size_t line = 0; line < button.lines.size(); ++line) {
            files.labelLines.back().push_back(prefix + "label" + std::to_string(i + 1) + "-" +
                                              std::to_string(line + 1) + ".txt");
            ok = writeFile(files.labelLines.back().back(), button.lines[line]) && ok;
        }
        if (button.kind != MenuButtonKind::video)
            continue;
        std::string picture;
        if (button.video < pictures.size() && !pictures[button.video].empty()) {
            picture = prefix + "picture" + std::to_string(i + 1) + ".ppm";
            ok = writeFile(picture, pictures[button.video].ppm()) && ok;
        }
        // One entry per video button, empty for a video without a picture. The labels have one for
        // every button, so the two lists cannot share an index.
        files.pictures.push_back(picture);
    }
    if (!layout.heading.empty()) {
        files.heading = prefix + "heading.txt";
        ok = writeFile(files.heading, layout.heading) && ok;
    }
    return ok;
}

// Makes the ffmpeg arguments, without the program's name, for one of two outputs: a single PNG
// when `previewWidth` is above zero, otherwise an MPEG stream for the disc with sound. Inputs are
// numbered by the order of their -i options: background, pictures, then highlight or sound.
std::vector<std::string> menuPageArguments(const MenuLayout& layout, size_t page,
                                           const MenuPageFiles& files, const std::string& output,
                                           int previewWidth, const std::string& highlightFile) {
    const MenuFormat& format = layout.format;
    const bool preview = previewWidth > 0;
    const std::string rate = format.pal ? "25" : "30000/1001";
    const std::string canvas = number(format.canvasWidth()) + ":" + number(format.height());
    std::vector<std::string> arguments = {"-nostdin", "-v", "error", "-y"};
    if (files.background.empty())
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i",
                                           "color=c=" + std::string(backgroundColour) +
                                               ":s=" + number(format.canvasWidth()) + "x" +
                                               number(format.height()) + ":r=" + rate});
    else
        arguments.insert(arguments.end(),
                         {"-loop", "1", "-framerate", rate, "-i", files.background});
    // Input 0 is the background. Pictures for the first and third video but none for the second
    // give 1, -1, 2, and the sound then becomes input 3.
    int inputs = 1;
    std::vector<int> pictureInput;
    for (const std::string& picture : files.pictures) {
        pictureInput.push_back(picture.empty() ? -1 : inputs);
        if (!picture.empty()) {
            arguments.insert(arguments.end(), {"-i", picture});
            ++inputs;
        }
    }
    int highlightInput = -1;
    if (preview && !highlightFile.empty()) {
        arguments.insert(arguments.end(), {"-i", highlightFile});
        highlightInput = inputs++;
    }
    int audioInput = -1;
    const bool music = !preview && !files.music.empty();
    if (music) {
        arguments.insert(arguments.end(), {"-i", files.music});
        audioInput = inputs++;
    } else if (!preview) {
        // A disc menu without music gets a silent track; it has no end of its own, so the output
        // options have to limit it.
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo"});
        audioInput = inputs++;
    }

    // Boxes and texts go onto the background first, then each picture is laid over it.
    // A picture of the user's fills the page's shape: scaled to cover it, the rest cut off.
    std::string graph =
        files.background.empty()
            ? "[0:v]"
            : "[0:v]scale=" + canvas +
                  ":force_original_aspect_ratio=increase:flags=bicubic,crop=" + canvas +
                  ",setsar=1,format=yuv420p,";
    // At least one filter has to be added, since the chain joins the start of the graph directly;
    // the Play all box sees to that on layoutMenu's pages.
    std::string chain;
    const auto add = [&](const std::string& filter) {
        chain += (chain.empty() ? "" : ",") + filter;
    };
    const auto text = [&](const std::string& file, const std::string& font, int size,
                          const std::string& x, const std::string& y) {
        // The text comes from a file, so a name needs no escaping, and expansion=none keeps a
        // percent sign in it as it is. `x` and `y` may be expressions such as 110+(240-text_w)/2,
        // because the width is known only when ffmpeg draws.
        add("drawtext=fontfile=" + filterValue(font.empty() ? menuFontPath() : font) +
            ":textfile=" + filterValue(file) +
            ":expansion=none:fontcolor=white:fontsize=" + number(size) + ":x=" + x + ":y=" + y);
    };
    if (!files.heading.empty())
        text(files.heading, layout.headingFontFile, layout.headingFontSize, "(w-text_w)/2",
             number(layout.headingArea.y) + "+(" + number(layout.headingArea.h) + "-" +
                 number(layout.headingFontSize) + ")/2");
    const auto& buttons = layout.pages.at(page).buttons;
    // Counts video buttons alone, to match `pictureInput`. It must move on for each of them, with
    // or without a picture, or later pictures would land in the wrong cells.
    size_t videoButton = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const MenuButton& b = buttons[i];
        const MenuRect& room = b.labelArea;
        const std::string labelX = number(room.x) + "+(" + number(room.w) + "-text_w)/2";
        const int size = b.fontSize > 0 ? b.fontSize : layout.fontSize;
        if (b.kind == MenuButtonKind::video) {
            // Painted as a filled box 4 pixels larger all round; the picture covers the middle and
            // leaves a border.
            const MenuRect around = grown(b.picture, 4);
            add("drawbox=x=" + number(around.x) + ":y=" + number(around.y) +
                ":w=" + number(around.w) + ":h=" + number(around.h) +
                ":color=" + pictureFrameColour + ":t=fill");
            if (pictureInput[videoButton++] < 0)
                add("drawbox=x=" + number(b.picture.x) + ":y=" + number(b.picture.y) +
                    ":w=" + number(b.picture.w) + ":h=" + number(b.picture.h) +
                    ":color=" + emptyPictureColour + ":t=fill");
            // Each line centred in its own line of the room; a smaller size keeps its middle.
            const auto& lineFiles = files.labelLines.at(i);
            // In lines of 36 pixels, text of size 28 starts 4 down and text of size 20 starts 8
            // down.
            for (size_t line = 0; line < lineFiles.size(); ++line)
                text(lineFiles[line], b.fontFile, size, labelX,
                     number(room.y + static_cast<int>(line) * layout.lineHeight +
                            (layout.lineHeight - size) / 2));
        } else {
            add("drawbox=x=" + number(b.area.x) + ":y=" + number(b.area.y) + ":w=" +
                number(b.area.w) + ":h=" + number(b.area.h) + ":color=" + boxColour + ":t=fill");
            text(files.labels[i], b.fontFile, size, labelX,
                 number(b.area.y) + "+(" + number(b.area.h) + "-" + number(size) + ")/2");
        }
    }
    graph += chain + "[page0]";
    // The label of the newest stage of the page. Each overlay takes it and leaves a new one: page0
    // with p0 gives page1, page1 with p1 gives page2. Videos without a picture use up no number.
    std::string last = "page0";
    int step = 0;
    videoButton = 0;
    for (const MenuButton& b : buttons) {
        if (b.kind != MenuButtonKind::video)
            continue;
        const int input = pictureInput[videoButton++];
        if (input < 0)
            continue;
        const std::string picture = "p" + number(step);
        const std::string next = "page" + number(++step);
        // The picture keeps its shape inside its box; bars fill the rest.
        graph += ";[" + number(input) + ":v]scale=" + number(b.picture.w) + ":" +
                 number(b.picture.h) +
                 ":force_original_aspect_ratio=decrease:flags=bicubic,pad=" + number(b.picture.w) +
                 ":" + number(b.picture.h) + ":(ow-iw)/2:(oh-ih)/2:color=black,setsar=1[" +
                 picture + "];[" + last + "][" + picture + "]overlay=" + number(b.picture.x) + ":" +
                 number(b.picture.y) + ":eof_action=repeat[" + next + "]";
        last = next;
    }
    const std::string dvdSize = number(MenuFormat::dvdWidth) + ":" + number(format.height());
    // The order matters: the page is squeezed to the disc's size first, as the highlight picture
    // is drawn in those pixels, and only then is a preview stretched back to the screen's shape.
    graph += ";[" + last + "]scale=" + dvdSize + ":flags=bicubic";
    if (highlightInput >= 0)
        graph += "[dvd];[dvd][" + number(highlightInput) + ":v]overlay=0:0";
    if (preview)
        graph += ",scale=" + number(previewWidth) + ":" +
                 number(even(previewWidth * (format.wide ? 9.0 / 16.0 : 3.0 / 4.0))) +
                 ":flags=bicubic,setsar=1";
    graph += "[menu]";
    arguments.insert(arguments.end(), {"-filter_complex", graph, "-map", "[menu]"});
    if (preview) {
        arguments.insert(arguments.end(),
                         {"-frames:v", "1", "-f", "image2", "-c:v", "png", output});
        return arguments;
    }
    arguments.insert(arguments.end(), {"-map", number(audioInput) + ":a", "-target",
                                       format.pal ? "pal-dvd" : "ntsc-dvd", "-aspect",
                                       format.wide ? "16:9" : "4:3"});
    // The background runs without end, so -shortest lets the music set the length, up to the
    // limit.
    if (music) {
        // The still for as long as the music lasts (at most a minute), in stereo AC-3 as
        // the disc's sound; what does not move costs little.
        arguments.insert(arguments.end(),
                         {"-b:v", "2000k", "-ac", "2", "-t", number(menuMusicSeconds), "-shortest",
                          "-f", "dvd", output});
        return arguments;
    }
    // One group of pictures of a still; the cell then holds its last picture for ever.
    const std::string frames = format.pal ? "15" : "18";
    arguments.insert(arguments.end(), {"-b:v", "4000k", "-frames:v", frames, "-t",
                                       format.pal ? "0.6" : "0.6006", "-f", "dvd", output});
    return arguments;
}

// Writes the page's files and a highlight for its first button, then runs ffmpeg and waits for it.
// True only if the program started, ended with status 0 and the PNG is there. The working files
// are left in `folder`.
bool drawMenuPagePicture(const MenuLayout& layout, size_t page,
                         const std::vector<MoviePicture>& pictures, const std::string& folder,
                         const std::string& pngPath, int width) {
    if (page >= layout.pages.size())
        return false;
    MenuPageFiles files;
    const std::string highlight = joinPath(folder, "preview-highlight.png");
    if (!writeMenuPageFiles(layout, page, pictures, folder, files) ||
        !writeFile(highlight, menuButtonPicture(layout, page, false, 0)))
        return false;
    std::vector<std::string> arguments =
        menuPageArguments(layout, page, files, pngPath, width, highlight);
    arguments.insert(arguments.begin(), systemEncoderPath());
    std::optional<ChildProcess> child = ChildProcess::start({arguments, {}, false});
    return child && child->wait() == 0 && fileExists(pngPath);
}

// Shows the first page only, which layoutMenu provides even for an empty list; the names beyond it
// still decide whether a Next box appears.
bool drawMenuPreview(const std::vector<std::string>& names,
                     const std::vector<MoviePicture>& pictures, const std::string& discLabel,
                     MenuFormat format, const std::string& folder, const std::string& pngPath,
                     int width) {
    return drawMenuPagePicture(layoutMenu(names, discLabel, format), 0, pictures, folder, pngPath,
                               width);
}

} // namespace mavora
