#pragma once
// The texts of a video's row in the video list and of its four detail rows. The wizard and
// mavora-cli show the same texts.

#include "authoring/ILDVDAuthorMovie.h"

#include <array>
#include <cstdint>
#include <string>

namespace mavora {

// The message and the caption for a file whose duration is not above 0.
inline constexpr const char* invalidVideoMessage =
    "Invalid video file format is not recognized by Mavora lite.";
inline constexpr const char* invalidVideoCaption = "Invalid video file format.";

// The file name of the video's path.
std::string movieRowText(const ILDVDAuthorMovie& movie);
// "Duration : 1 hour 2 minutes 5 seconds " (whole seconds, ends with a blank).
std::string durationRowText(double seconds);
// "Input video format : 720x576"
std::string videoFormatRowText(std::int32_t width, std::int32_t height);
// "Input aspect ratio :  4:3 (1.33333)" or "Input aspect ratio : 1.77778"
std::string aspectRatioRowText(float aspectRatio);
// "Frame per second : 29.97": the rate as the file has it, to two decimals ("25" when whole).
std::string frameRateRowText(std::int32_t numerator, std::int32_t denominator);
// A length as a clock shows it: "0:05", "12:30", "1:02:05" (whole seconds).
std::string clockText(double seconds);
// The file name with the video's length beside it, "film.mkv  (1:02:05)"; the name alone for
// a file that could not be read.
std::string movieRowWithLengthText(const ILDVDAuthorMovie& movie);

// The four detail rows in their order: duration, format, aspect ratio, frame rate.
std::array<std::string, 4> movieDetailRowTexts(const ILDVDAuthorMovie& movie);
// "Subtitles : NAME.srt" for a video with a subtitle file beside it, shown after the
// four detail rows; empty when it has none.
std::string subtitleRowText(const ILDVDAuthorMovie& movie);
// "Chapters : 3 (0:00 Opening, 0:12 The road, 0:30)" for a file with its own chapters.
std::string chapterRowText(const ILDVDAuthorMovie& movie);

} // namespace mavora
