/*
 * Builds PGS subtitle streams (the bitmap subtitles of Blu-ray) in memory, along with a simple
 * picture to show in them. For each subtitle pgsStream() writes one group of segments that shows
 * the picture at `from` and a second that clears it at `to`. The helpers return bare payloads, and
 * segment() puts the header with time, type and size before each. Nothing is range-checked: values
 * must fit the fields they are written to.
 */
#include "tests/support/PgsWriter.h"

#include <cmath>

namespace mavora::test {

namespace {

// High byte first, as PGS stores its numbers; bits above the low 16 are dropped.
void put16(std::string& out, int value) {
    out.push_back(static_cast<char>((value >> 8) & 0xff));
    out.push_back(static_cast<char>(value & 0xff));
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<int>(value >> 16));
    put16(out, static_cast<int>(value & 0xffff));
}

// "PG", the presentation time (90 kHz), the decoding time, the type and the size.
std::string segment(double seconds, int type, const std::string& payload) {
    std::string out = "PG";
    // 1.5 seconds become 135000 ticks, written as 00 02 0F 58.
    put32(out, static_cast<std::uint32_t>(std::llround(seconds * 90000)));
    put32(out, 0);
    out.push_back(static_cast<char>(type));
    // The size field has 16 bits, so a payload may hold at most 65535 bytes. A picture goes into a
    // single object segment, which makes this the limit for its coded lines plus 11 bytes of
    // object header.
    put16(out, static_cast<int>(payload.size()));
    return out + payload;
}

constexpr int presentation = 0x16, window = 0x17, palette = 0x14, object = 0x15, end = 0x80;

// With a null `shown` the object count is 0 and the payload ends there, at 11 bytes; a picture
// adds 8 bytes that place it on the canvas.
std::string composition(int width, int height, int number, bool starts, const PgsPicture* shown) {
    std::string out;
    put16(out, width);
    put16(out, height);
    out.push_back(0x10); // frame rate
    put16(out, number);
    out.push_back(static_cast<char>(starts ? 0x80 : 0x00)); // epoch start, or normal
    out.push_back(0);                                       // no palette update
    out.push_back(0);                                       // palette 0
    out.push_back(static_cast<char>(shown ? 1 : 0));        // objects
    if (shown) {
        put16(out, 0);    // object 0
        out.push_back(0); // window 0
        out.push_back(0); // not cropped
        put16(out, shown->x);
        put16(out, shown->y);
    }
    return out;
}

std::string windows(const PgsPicture& picture) {
    // One window, number 0, exactly as large as the picture; composition() refers to it by that
    // number.
    std::string out(1, '\x01');
    out.push_back(0);
    put16(out, picture.x);
    put16(out, picture.y);
    put16(out, picture.width);
    put16(out, picture.height);
    return out;
}

// Each line as runs: a single pixel of a colour, runs of transparency, runs of a colour,
// then the line's end (0, 0).
std::string runLengths(const PgsPicture& picture) {
    std::string out;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* line = picture.indices.data() + static_cast<size_t>(y) * picture.width;
        for (int x = 0; x < picture.width;) {
            const std::uint8_t colour = line[x];
            int run = 1;
            // 16383 is the largest length the 14 bits of the long form can hold; a longer run is
            // split into several.
            while (x + run < picture.width && line[x + run] == colour && run < 16383)
                ++run;
            // Colour 0 can't be written as a plain pixel, since a zero byte opens a run. One or
            // two pixels of another colour are shorter plain than as a run, which takes at least
            // three bytes.
            if (colour != 0 && run < 3) {
                out.append(static_cast<size_t>(run), static_cast<char>(colour));
            } else {
                out.push_back(0);
                // From 64 pixels on, the length needs a second byte. 300 pixels of colour 2 become
                // 00 C1 2C 02 (300 is 0x12C), and 10 transparent ones become 00 0A.
                const int longFlag = run >= 64 ? 0x40 : 0;
                const int colourFlag = colour != 0 ? 0x80 : 0;
                out.push_back(
                    static_cast<char>(colourFlag | longFlag | (run >> (longFlag ? 8 : 0))));
                if (longFlag)
                    out.push_back(static_cast<char>(run & 0xff));
                if (colour != 0)
                    out.push_back(static_cast<char>(colour));
            }
            x += run;
        }
        // No run is coded like this, because a run's second byte holds a length of at least 1 or
        // the long flag.
        out.append(2, '\0');
    }
    return out;
}

} // namespace

std::string pgsStream(int canvasWidth, int canvasHeight,
                      const std::vector<PgsSubtitle>& subtitles) {
    std::string out;
    // Counts compositions, not subtitles: each subtitle uses two numbers, one to show and one to
    // clear.
    int number = 0;
    for (const PgsSubtitle& subtitle : subtitles) {
        const PgsPicture& picture = subtitle.picture;
        out += segment(subtitle.from, presentation,
                       composition(canvasWidth, canvasHeight, number++, true, &picture));
        out += segment(subtitle.from, window, windows(picture));
        std::string colours(2, '\0'); // palette 0, version 0
        for (size_t i = 0; i < picture.colours.size(); ++i) {
            // Entries start at 1, so index 1 in the picture means colours[0]. Index 0 gets no
            // entry and stays transparent.
            colours.push_back(static_cast<char>(i + 1));
            for (const std::uint8_t part : picture.colours[i])
                colours.push_back(static_cast<char>(part));
        }
        out += segment(subtitle.from, palette, colours);
        const std::string lines = runLengths(picture);
        std::string data;
        put16(data, 0);                          // object 0
        data.push_back(0);                       // version
        data.push_back(static_cast<char>(0xc0)); // first and last part
        // The length covers the width and height fields (4 bytes) as well as the lines, and is
        // written in three bytes.
        const auto length = static_cast<std::uint32_t>(lines.size() + 4);
        data.push_back(static_cast<char>((length >> 16) & 0xff));
        put16(data, static_cast<int>(length & 0xffff));
        put16(data, picture.width);
        put16(data, picture.height);
        out += segment(subtitle.from, object, data + lines);
        out += segment(subtitle.from, end, "");
        // A composition without objects clears it.
        out += segment(subtitle.to, presentation,
                       composition(canvasWidth, canvasHeight, number++, false, nullptr));
        out += segment(subtitle.to, window, windows(picture));
        out += segment(subtitle.to, end, "");
    }
    return out;
}

PgsPicture outlinedBox(int x, int y, int width, int height, int outline,
                       std::array<std::uint8_t, 4> fill, std::array<std::uint8_t, 4> edge) {
    // The order {fill, edge} gives the fill index 1 and the edge index 2, as used below. A 5x5 box
    // with outline 1 gets 16 edge pixels around 9 of fill; an outline of half the width or height
    // or more leaves no fill.
    PgsPicture picture{x, y, width, height, {}, {fill, edge}};
    picture.indices.resize(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const bool border = row < outline || row >= height - outline || column < outline ||
                                column >= width - outline;
            picture.indices[static_cast<size_t>(row) * width + column] = border ? 2 : 1;
        }
    return picture;
}

} // namespace mavora::test
