#pragma once
// The picture that stands for a video: on its menu button and in the video list. Taken a
// tenth of the way in, passing over dark pictures (a fade-in, a black opening), by the
// system's ffmpeg, and kept in memory as small RGB pixels with square pixels.

#include <cstdint>
#include <string>
#include <vector>

namespace mavora {

class ILDVDAuthorMovie;

struct MoviePicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width * height * 3 bytes, rows top to bottom

    bool empty() const { return width <= 0 || height <= 0; }
    // Mean brightness (BT.601 luma) from 0 to 255.
    double meanLuma() const;
    // A binary PPM (P6) file of the picture.
    std::string ppm() const;
};

// The picture height; the width follows the video's display shape.
constexpr int moviePictureHeight = 144;
// A picture darker than this (0-255) is passed over when a brighter one follows.
constexpr double darkPictureLuma = 40.0;

// The system's ffmpeg (MAVORA_SYSTEM_FFMPEG when set), which draws pictures and menus.
std::string systemEncoderPath();

// The moment a video's picture is taken from: a tenth of the way in.
double pictureMoment(double duration);

// Takes the picture of a probed video; empty when the video has none (unreadable, no
// picture decodes, the program is missing or takes longer than its time limit).
MoviePicture takeMoviePicture(const ILDVDAuthorMovie& movie);
// The picture at `seconds` into the video (a scene's), as it is; empty when none decodes.
MoviePicture takeMoviePictureAt(const ILDVDAuthorMovie& movie, double seconds);

// Of pictures in their order, the first that is not dark, else the brightest.
MoviePicture choosePicture(std::vector<MoviePicture> candidates);

} // namespace mavora
