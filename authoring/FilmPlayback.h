#pragma once
// How a film (a video of 23.976 or 24 whole pictures a second) goes onto the disc, each
// of its pictures once: onto NTSC at its own 23.976 pictures, made 29.97 by pulldown flags
// that the player follows; onto PAL played at 25 pictures a second, its sound sped up to
// match. Every time of the disc (its length, the chapter marks, the subtitles, the fit)
// follows the speed.

#include "authoring/ILDVDAuthorMovie.h"

#include <cstdint>
#include <string>

namespace mavora {

enum class FilmPlay { none, pulldown, speedUp };

struct FilmPlayback {
    FilmPlay play = FilmPlay::none;
    // How much faster the disc plays than the source: 25/23.976 sped up onto PAL, 1000/1001
    // for a 24-picture film taken as 23.976 onto NTSC, else 1.
    double speed = 1.0;
};

// A video of 23.976 or 24 pictures a second whose stream does not say it is interlaced.
bool isFilm(const ILDVDAuthorMovie& movie);

// `resolvedVideoFormat` is videoFormatPal or videoFormatNtsc; `speedUp` is the setting that
// plays film at the PAL speed (else its pictures are repeated to make 25, as any video's).
FilmPlayback filmPlayback(const ILDVDAuthorMovie& movie, std::uint8_t resolvedVideoFormat,
                          bool speedUp);

// The encoder option that asks for it: " -film pulldown", " -film speedup" or empty.
std::string filmOption(FilmPlay play);

// The filter that plays the film's sound at the disc's speed, its pitch kept
// ("atempo=1.042708"); empty at the film's own speed. A track with it is encoded, never
// copied.
std::string soundSpeedFilter(const FilmPlayback& playback);

// The seconds of the disc that `sourceSeconds` of the video take.
inline double discSeconds(double sourceSeconds, const FilmPlayback& playback) {
    return sourceSeconds / playback.speed;
}

} // namespace mavora
