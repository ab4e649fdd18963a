#pragma once
// The arithmetic of picture subtitles made for another picture: each picture is scaled from
// its canvas onto the disc's frame as the video is, area-averaged so that small text stays
// readable, and reduced to the four colours a DVD subpicture has.

#include <cstdint>
#include <vector>

namespace mavora::tool {

// Where the source picture (the subtitles' canvas) lands on the disc's frame: scaled to
// width x height at x, y, with the borders around it.
struct PictureArea {
    int frameWidth = 720;
    int frameHeight = 576;
    int x = 0;
    int y = 0;
    int width = 720;
    int height = 576;
};

// The area the encode gives the picture: its -s size (or the frame less the borders when it
// keeps the input's size) placed after the left and top borders.
PictureArea pictureArea(int frameWidth, int frameHeight, int scaledWidth, int scaledHeight,
                        int padLeft, int padTop, int padRight, int padBottom);

// A picture of straight (not premultiplied) 0xAARRGGBB pixels placed at x, y.
struct RgbaPicture {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // width * height, row after row
};

// `picture`, placed on a canvas of canvasWidth x canvasHeight, scaled onto `area` of the
// frame: each pixel the average of the canvas pixels it covers (by their covered share),
// clipped to the frame. Empty (width 0) when nothing of it is left on the frame.
RgbaPicture scaleOntoFrame(const RgbaPicture& picture, int canvasWidth, int canvasHeight,
                           const PictureArea& area);

// The most a subpicture shows beside its transparent background.
constexpr int subpictureColours = 3;

// Up to three colours of a subtitle to draw it in, from its own palette and how many pixels
// use each entry: the most used visible ones, alike entries counted together (text, its
// outline, and an edge shade as a rule).
std::vector<std::uint32_t> chooseColours(const std::vector<std::uint32_t>& palette,
                                         const std::vector<std::uint64_t>& uses);

// A picture of palette indices: 0 is transparent, 1.. the chosen colours.
struct IndexedPicture {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint32_t> palette; // palette[0] transparent, then the chosen colours
};

// Each pixel becomes the nearest of transparent and `colours`, compared as they would be
// drawn (colour weighted by opacity).
IndexedPicture reduceColours(const RgbaPicture& picture, const std::vector<std::uint32_t>& colours);

} // namespace mavora::tool
