#pragma once
// Text subtitles beside a video: finding the file, reading SubRip text in UTF-8 or
// Latin-1, and the description that tells spumux how to draw them onto the disc.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mavora {

struct SubtitleFile {
    std::string path;
    std::string language; // two lower-case letters, or empty when the name gives none
};

// The subtitle file of a video NAME.EXT: NAME.srt beside it, else NAME.LL.srt with a
// two-letter language code LL (the first in name order). The extension may be in capitals;
// NAME is compared byte for byte (a backslash or a dot in it is part of the name). NAME.LL.srt
// is not taken when another file NAME.LL.EXT lies beside it: it is that video's own NAME.srt
// (`a.mp4` leaves `a.en.srt` to `a.en.mp4`).
std::optional<SubtitleFile> findSubtitleFile(const std::string& videoPath);
// Every subtitle file of the video, each a stream of its own: NAME.srt first, then each
// NAME.LL.srt in name order (with the same rule for names of other videos).
std::vector<SubtitleFile> findSubtitleFiles(const std::string& videoPath);

struct SubtitleCue {
    double start = 0.0; // seconds
    double end = 0.0;
    std::string text; // UTF-8, lines joined by '\n'
};

struct SubtitleText {
    std::vector<SubtitleCue> cues; // in time order, not overlapping
    std::string error;             // why the text is broken; empty when it is sound
};

// Reads SubRip text: UTF-8 (a byte-order mark is skipped), or Latin-1 when the bytes are
// no valid UTF-8. Formatting tags are dropped, cues are put in time order and cut where
// the next one begins; empty and zero-length cues are left out. Text that holds no cue or a
// block without a valid time line is broken.
SubtitleText parseSubRip(std::string_view bytes);
// Reads and parses a subtitle file; a file that cannot be read or is too large is broken.
SubtitleText readSubtitleFile(const std::string& path);
// The cues shown while a video of `durationSeconds` plays: those that begin after its end
// are left out (they would only lengthen the disc's subtitle stream), and the last one
// shown ends with the video. A duration not above 0 keeps them all.
std::vector<SubtitleCue> cuesWithin(std::vector<SubtitleCue> cues, double durationSeconds);

// The cues as clean SubRip text in UTF-8.
std::string subRipText(const std::vector<SubtitleCue>& cues);

// The spumux description that draws the subtitles of `subtitleFile` (already clean SubRip
// text in UTF-8) into the picture of the given standard and shape.
// Forced subtitles show whether or not the viewer turned subtitles on.
std::string spumuxControl(const std::string& subtitleFile, bool pal, bool widescreen,
                          const std::string& font = "DejaVu Sans", bool forced = false);

} // namespace mavora
