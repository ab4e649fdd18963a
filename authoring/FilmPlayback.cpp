/*
 * Decides whether a video is film from its probed frame rate and field order, then how it plays on
 * the disc's standard. The rate is first snapped to an exact value. The speed worked out from it
 * also sets the sound filter, so picture and sound change length together.
 */
#include "authoring/FilmPlayback.h"

#include "authoring/EncoderParameters.h"

#include <cmath>
#include <cstdio>

namespace mavora {

namespace {

constexpr double ntscFilmRate = 24000.0 / 1001.0;

// The film's rate, 0 for any other.
double filmRate(const ILDVDAuthorMovie& movie) {
    if (movie.videoFrameRateNum <= 0 || movie.videoFrameRateDen <= 0)
        return 0.0;
    const double rate = static_cast<double>(movie.videoFrameRateNum) / movie.videoFrameRateDen;
    // The tolerance lets a rounded 2997/125 (23.976) count as exactly 24000/1001; the two film
    // rates lie 0.024 apart, so their windows cannot overlap.
    if (std::fabs(rate - ntscFilmRate) < 0.005)
        return ntscFilmRate;
    if (std::fabs(rate - 24.0) < 0.005)
        return 24.0;
    return 0.0;
}

} // namespace

bool isFilm(const ILDVDAuthorMovie& movie) {
    const bool interlaced = movie.videoFieldOrder == "tff" || movie.videoFieldOrder == "bff";
    return !interlaced && filmRate(movie) > 0.0;
}

FilmPlayback filmPlayback(const ILDVDAuthorMovie& movie, std::uint8_t resolvedVideoFormat,
                          bool speedUp) {
    if (!isFilm(movie))
        return {};
    // The isFilm check above rules out a zero rate, so neither division below can divide by zero.
    if (resolvedVideoFormat == videoFormatPal)
        return speedUp ? FilmPlayback{FilmPlay::speedUp, 25.0 / filmRate(movie)} : FilmPlayback{};
    return {FilmPlay::pulldown, ntscFilmRate / filmRate(movie)};
}

std::string filmOption(FilmPlay play) {
    switch (play) {
    case FilmPlay::pulldown:
        return " -film pulldown";
    case FilmPlay::speedUp:
        return " -film speedup";
    default:
        return {};
    }
}

std::string soundSpeedFilter(const FilmPlayback& playback) {
    if (std::fabs(playback.speed - 1.0) < 1e-9)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "atempo=%.6f", playback.speed);
    return text;
}

} // namespace mavora
