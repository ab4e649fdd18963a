/*
 * Turns a video's fields into the one-line texts shown for it: its name, length, picture format,
 * shape, frame rate, subtitle file and chapters. No function here keeps state, so they can be
 * called in any order and give the same text for the same input. movieRowWithLengthText joins the
 * file name with clockText, movieDetailRowTexts gathers the four detail rows, and chapterRowText
 * runs each chapter's start through clockText. Numbers out of range are clamped before they are
 * cut to whole units, since casting such a double to an integer is undefined.
 */
#include "authoring/MovieRowTexts.h"

#include "platform/Paths.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace mavora {

namespace {

// Each unit always shows; only a count above 1 takes the plural.
std::string countText(std::int64_t count, const char* singular, const char* plural) {
    return std::to_string(count) + (count > 1 ? plural : singular);
}

} // namespace

std::string movieRowText(const ILDVDAuthorMovie& movie) {
    return fileNamePart(movie.filePath());
}

std::string durationRowText(double seconds) {
    // Whole seconds of the single-precision value. A value that is no number or beyond
    // any film's length shows as 0 or is capped, never loops.
    double left = static_cast<float>(seconds);
    // Written as a negated test because NaN fails every comparison: it lands here together with
    // the negative values.
    if (!(left >= 0.0))
        left = 0.0;
    // Also brings infinity down to a number whose hours fit in 64 bits.
    left = std::min(left, 1e15);
    // Each step takes its whole units out before the next: 3725.9 gives 1 hour and leaves 125.9,
    // then 2 minutes and leaves 5.9, then 5 seconds.
    const auto hours = static_cast<std::int64_t>(left / 3600.0);
    left -= static_cast<double>(hours) * 3600.0;
    const auto minutes = static_cast<std::int64_t>(left / 60.0);
    left -= static_cast<double>(minutes) * 60.0;
    const auto wholeSeconds = static_cast<std::int64_t>(left);
    return "Duration : " + countText(hours, " hour ", " hours ") +
           countText(minutes, " minute ", " minutes ") +
           countText(wholeSeconds, " second ", " seconds ");
}

std::string videoFormatRowText(std::int32_t width, std::int32_t height) {
    return "Input video format : " + std::to_string(width) + "x" + std::to_string(height);
}

std::string aspectRatioRowText(float aspectRatio) {
    // One form for every video: the shape's name where it has a common one, and the ratio
    // with two decimals ("16:9 (1.78)", "4:3 (1.33)", "2.35"), whatever the locale.
    const double aspect = aspectRatio;
    char buffer[64];
    // to_chars writes no terminating zero, so the text ends at result.ptr. Even the largest float
    // has 39 digits before the point, which fits in the buffer.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, aspect, std::chars_format::fixed, 2);
    const std::string number(buffer, result.ptr);
    // The ranges take in the rounding of a stored ratio: 4/3 is 1.3333 and 16/9 is 1.7778. Their
    // upper ends are excluded.
    const char* shape = aspect >= 1.33 && aspect < 1.34   ? "4:3"
                        : aspect >= 1.77 && aspect < 1.79 ? "16:9"
                                                          : nullptr;
    return "Input aspect ratio : " + (shape ? std::string(shape) + " (" + number + ")" : number);
}

std::string frameRateRowText(std::int32_t numerator, std::int32_t denominator) {
    // The rate as the file has it, to two decimals (29.97, 23.98, 25).
    const double rate = denominator != 0 ? static_cast<double>(numerator) / denominator
                                         : static_cast<double>(numerator);
    // The sign is dropped and the value rounded to hundredths: 30000/1001 gives 29.97, 24000/1001
    // gives 23.98.
    const double rounded = std::round(std::abs(rate) * 100.0) / 100.0;
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 2);
    std::string text(buffer, result.ptr);
    // Two decimals are always written, so the loop stops at the point at the latest: "25.00"
    // becomes "25." here and "25" below, and "30.00" keeps the zero of its 30.
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return "Frame per second : " + text;
}

std::string clockText(double seconds) {
    // NaN fails the comparison and becomes 0, like a negative length.
    double left = seconds >= 0.0 ? std::min(seconds, 1e12) : 0.0;
    const auto whole = static_cast<std::int64_t>(left);
    const std::int64_t hours = whole / 3600;
    const std::int64_t minutes = whole / 60 % 60;
    const std::int64_t rest = whole % 60;
    const auto twoDigits = [](std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    // The leading unit is not padded, the ones after it are: 65 seconds give "1:05", 3725 give
    // "1:02:05".
    return hours > 0 ? std::to_string(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(rest)
                     : std::to_string(minutes) + ":" + twoDigits(rest);
}

std::string movieRowWithLengthText(const ILDVDAuthorMovie& movie) {
    // A NaN length also takes this way out, which "<= 0.0" would not catch.
    if (!(movie.videoDuration > 0.0))
        return movieRowText(movie);
    return movieRowText(movie) + "  (" + clockText(movie.videoDuration) + ")";
}

std::array<std::string, 4> movieDetailRowTexts(const ILDVDAuthorMovie& movie) {
    return {durationRowText(movie.videoDuration),
            videoFormatRowText(movie.videoWidth, movie.videoHeight),
            aspectRatioRowText(movie.videoAspectRatio),
            frameRateRowText(movie.videoFrameRateNum, movie.videoFrameRateDen)};
}

std::string subtitleRowText(const ILDVDAuthorMovie& movie) {
    return movie.subtitlePath.empty() ? std::string()
                                      : "Subtitles : " + fileNamePart(movie.subtitlePath);
}

std::string chapterRowText(const ILDVDAuthorMovie& movie) {
    std::string text = "Chapters : " + std::to_string(movie.chapters.size()) + " (";
    for (size_t i = 0; i < movie.chapters.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += clockText(movie.chapters[i].startSeconds);
        if (!movie.chapters[i].title.empty())
            text += " " + movie.chapters[i].title;
    }
    return text + ")";
}

} // namespace mavora
