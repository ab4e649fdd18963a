/*
 * Rewrites the position in an encoder's status line from clock time to plain seconds, scaled by
 * the speed when that is not 1. The line is first recognised by its beginning, then the text
 * between "time=" and the next space is parsed strictly, and the rest of the line is kept as it
 * was.
 */
#include "tools/ffmpeg/StatsLine.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace mavora::tool {

namespace {

// Empty text does not count as digits, so "::5" and "12." are refused.
bool allDigits(const std::string& text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::optional<std::int64_t> readWhole(const std::string& text) {
    // Twelve digits at most, so that the hours times 3600 stay well within 64 bits.
    if (!allDigits(text) || text.size() > 12)
        return std::nullopt;
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// "HH:MM:SS.cc" into "seconds.cc"; a plain decimal number stays as it is.
std::optional<std::string> toSeconds(const std::string& time) {
    const size_t firstColon = time.find(':');
    const size_t dot = time.find('.');
    const std::string whole = time.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : time.substr(dot + 1);
    // A sign or letters fail a digit test here or below, which is how "N/A" and "-00:00:01.00" end
    // up as no position.
    if (dot != std::string::npos && !allDigits(fraction))
        return std::nullopt;
    if (firstColon == std::string::npos)
        return allDigits(whole) ? std::optional(time) : std::nullopt;
    const size_t secondColon = whole.find(':', firstColon + 1);
    if (secondColon == std::string::npos)
        return std::nullopt;
    const auto hours = readWhole(whole.substr(0, firstColon));
    const auto minutes = readWhole(whole.substr(firstColon + 1, secondColon - firstColon - 1));
    const auto seconds = readWhole(whole.substr(secondColon + 1));
    if (!hours || !minutes || !seconds)
        return std::nullopt;
    // "00:01:02.50" becomes 62 with ".50" put back as text, so the fraction is not rounded.
    std::string text = std::to_string(*hours * 3600 + *minutes * 60 + *seconds);
    if (dot != std::string::npos)
        text += "." + fraction;
    return text;
}

// The encoder's status lines begin with "frame=" (with video) or "size=" (audio only).
bool isStatusLine(const std::string& line) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos)
        return false;
    return line.compare(start, 6, "frame=") == 0 || line.compare(start, 5, "size=") == 0;
}

} // namespace

std::optional<std::string> rewriteStatsLine(const std::string& line, double speed) {
    const size_t key = line.find("time=");
    if (key == std::string::npos || !isStatusLine(line))
        return line;
    const size_t start = key + 5;
    size_t end = line.find(' ', start);
    if (end == std::string::npos)
        end = line.size();
    const auto seconds = toSeconds(line.substr(start, end - start));
    if (!seconds)
        return std::nullopt;
    // At speed 1.04 an output position of 62.50 is printed as 65.00.
    if (speed != 1.0) {
        char scaled[48];
        double value = 0.0;
        std::from_chars(seconds->data(), seconds->data() + seconds->size(), value);
        std::snprintf(scaled, sizeof scaled, "%.2f", value * speed);
        return line.substr(0, start) + scaled + line.substr(end);
    }
    return line.substr(0, start) + *seconds + line.substr(end);
}

} // namespace mavora::tool
