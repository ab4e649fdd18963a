#pragma once
// A small writer of Blu-ray picture subtitles (a .sup file of PGS segments), which ffmpeg
// cannot encode: each subtitle one picture of up to 255 palette colours shown from one time
// and cleared at another.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mavora::test {

struct PgsPicture {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices; // width * height palette indices; 0 is transparent
    // Y, Cr, Cb, alpha of each index from 1 on (index 0 is left transparent).
    std::vector<std::array<std::uint8_t, 4>> colours;
};

struct PgsSubtitle {
    double from = 0.0; // seconds
    double to = 0.0;
    PgsPicture picture;
};

// The segments of the subtitles on a canvas of canvasWidth x canvasHeight.
std::string pgsStream(int canvasWidth, int canvasHeight, const std::vector<PgsSubtitle>& subtitles);

// A box of colour 1 with an outline of colour 2, `outline` pixels wide.
PgsPicture outlinedBox(int x, int y, int width, int height, int outline,
                       std::array<std::uint8_t, 4> fill, std::array<std::uint8_t, 4> edge);

} // namespace mavora::test
