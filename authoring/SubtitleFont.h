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
    // Letters of the text that the chosen font does not have, in their order; empty when
    // it has them all.
    std::vector<char32_t> missing;
};

// The font for UTF-8 `text` (blanks and control characters need none). A font other than
// ours is taken only when `drawable` says the subtitle program can draw with it (when given).
SubtitleFont subtitleFont(const std::string& text,
                          const std::function<bool(const std::string& family)>& drawable = {});

// "U+4F60 U+597D" for a warning, at most `most` of them followed by "...".
std::string codePointsText(const std::vector<char32_t>& letters, size_t most = 5);

} // namespace mavora
