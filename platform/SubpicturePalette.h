#pragma once
// The 16 colours of the subpicture palette of every title: the DVD subtitles our encoder
// makes point into it, and the disc's titles carry it. Its first four are what the subtitle
// stage's text pictures use (white text, black outline), so that both agree; the rest are the
// colours picture subtitles come in (greys, yellow, the primaries).

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace mavora {

inline constexpr std::array<std::uint32_t, 16> subpicturePalette = {
    0xffffff, 0x000000, 0x000000, 0x000000, 0x808080, 0xc0c0c0, 0x404040, 0xffff00,
    0x808000, 0xff0000, 0x00ff00, 0x0000ff, 0x00ffff, 0xff00ff, 0x800000, 0x000080,
};

// The palette as hexadecimal RGB colours ("ffffff"), joined by `separator`.
inline std::string subpicturePaletteText(char separator) {
    std::string text;
    for (const std::uint32_t colour : subpicturePalette) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06x", static_cast<unsigned>(colour));
        if (!text.empty())
            text += separator;
        text += hex;
    }
    return text;
}

} // namespace mavora
