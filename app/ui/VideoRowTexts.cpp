/*
 * Turns the stored values of a movie into the detail rows of the video list, with detailText
 * choosing the row and small formatters writing the duration, aspect and rate.
 */
#include "app/ui/VideoRowTexts.h"

#include "authoring/ILDVDAuthorMovie.h"

#include <sstream>

namespace mavora {

namespace {

// Takes whole units of `unit` seconds off `rest`, as many as fit.
int takeUnits(float& rest, float unit) {
    int count = 0;
    while (rest >= unit) {
        ++count;
        rest -= unit;
    }
    return count;
}

std::string counted(int count, const char* one, const char* many) {
    // Zero takes the singular too: 30 seconds read as "0 hour 0 minute 30 seconds".
    return std::to_string(count) + (count > 1 ? many : one);
}

} // namespace

std::string durationText(double seconds) {
    // For 3725.9 seconds, one hour leaves 125.9, two minutes leave 5.9 and five seconds leave 0.9,
    // which is dropped.
    float rest = static_cast<float>(seconds);
    const int hours = takeUnits(rest, 3600.0f);
    const int minutes = takeUnits(rest, 60.0f);
    const int wholeSeconds = takeUnits(rest, 1.0f);
    return "Duration : " + counted(hours, " hour ", " hours ") +
           counted(minutes, " minute ", " minutes ") +
           counted(wholeSeconds, " second ", " seconds ");
}

std::string aspectText(float aspect) {
    std::ostringstream number;
    // The stream's default of six significant digits turns 4/3 into 1.33333.
    number << static_cast<double>(aspect);
    if (aspect >= 1.33 && aspect < 1.34)
        return " 4:3 (" + number.str() + ")";
    return number.str();
}

std::string rateText(int numerator, int denominator) {
    // Integer division cuts the fraction off instead of rounding: 30000/1001 is 29.97 and gives
    // 29.
    return std::to_string(denominator != 0 ? numerator / denominator : numerator);
}

std::string detailText(const ILDVDAuthorMovie& movie, int detail) {
    switch (detail) {
    case 0:
        return durationText(movie.videoDuration);
    case 1:
        return "Input video format : " + std::to_string(movie.videoWidth) + "x" +
               std::to_string(movie.videoHeight);
    case 2:
        return "Input aspect ratio : " + aspectText(movie.videoAspectRatio);
    case 3:
        return "Frame per second : " + rateText(movie.videoFrameRateNum, movie.videoFrameRateDen);
    default:
        return {};
    }
}

} // namespace mavora
