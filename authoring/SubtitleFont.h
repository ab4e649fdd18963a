#pragma once
// The font that subtitle text is drawn in: DejaVu Sans when it has every letter of the
// text, else the installed font (found through fontconfig, among those that the subtitle
// program can draw) that has them, or the most.

#include <functional>
#include <string>
#include <vector>

namespace mavora {

inline constexpr const char* subtitleFontFamily = "DejaVu Sans";

struct SubtitleFont {
    std::string family;
    // The chosen font's file (empty when fontconfig did not name one).
    std::string file;
    // Letters of the text that the chosen font does not have, in their order; empty when
    // it has them all.
    std::vector<char32_t> missing;
};

// The font for UTF-8 `text` (blanks and control characters need none). A font other than
// ours is taken only when `drawable` says the subtitle program can draw with it (when given).
SubtitleFont subtitleFont(const std::string& text,
                          const std::function<bool(const std::string& family)>& drawable = {});

// The installed font for UTF-8 `text` that has every letter of it (or the most), starting
// from the fonts fontconfig would fall back to from `pattern` ("DejaVu Sans:bold"), the first
// of them preferred. `drawable` as above, asked about fonts other than the first.
SubtitleFont fontWithLetters(const std::string& text, const std::string& pattern,
                             const std::function<bool(const std::string& family)>& drawable = {});

// True for the letters that are not drawn on their own: variation selectors and the
// joiners of emoji sequences.
bool isInvisibleMark(char32_t letter);

// "U+4F60 U+597D" for a warning, at most `most` of them followed by "...".
std::string codePointsText(const std::vector<char32_t>& letters, size_t most = 5);

} // namespace mavora
