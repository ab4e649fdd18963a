/*
 * Turns the program's arguments into an Options value in one pass from left to right, and stops at
 * the first bad one with a message. Whole words are tested before prefixes such as "speed=", and
 * an argument that matches neither may still be the track file. A repeated value replaces the
 * earlier one, but a second track file is a bad option.
 */
#include "Options.h"

#include <cstdlib>

namespace cdrecord {

namespace {

bool readNumber(const std::string& text, std::int64_t& value) {
    // Only digits pass, so a sign, a space or a fraction fails and the value is never negative.
    // With more digits than fit, strtoll gives the largest 64-bit value.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

// "-tsize=1234s" is a size in sectors; without the "s" it is in bytes.
bool readTrackSize(std::string text, std::int64_t& sectors) {
    std::int64_t value = 0;
    if (!text.empty() && text.back() == 's') {
        text.pop_back();
        if (!readNumber(text, value))
            return false;
        sectors = value;
        return true;
    }
    // A size in bytes must be whole sectors: 4096 gives 2, while 5000 is refused rather than
    // rounded.
    if (!readNumber(text, value) || value % 2048 != 0)
        return false;
    sectors = value / 2048;
    return true;
}

} // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error) {
    Options options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Gives the text after the prefix, or nullopt when the argument does not start with it.
        // The branches below test the optional and not the text, so "blank=" still enters its
        // branch, with an empty mode, and is refused there.
        const auto valueOf = [&](const std::string& prefix) -> std::optional<std::string> {
            if (argument.compare(0, prefix.size(), prefix) == 0)
                return argument.substr(prefix.size());
            return std::nullopt;
        };
        std::int64_t number = 0;
        if (argument == "-scanbus") {
            options.scanbus = true;
        } else if (argument == "-prcap") {
            options.capabilities = true;
        } else if (argument == "-minfo" || argument == "-media-info") {
            options.mediaInfo = true;
        } else if (argument == "-reset") {
            options.reset = true;
        } else if (argument == "-eject") {
            options.eject = true;
        } else if (argument == "-isosize") {
            options.isoSize = true;
        } else if (argument == "-force") {
            options.force = true;
        } else if (argument == "-v" || argument == "-verbose") {
            options.verbose = true;
        } else if (argument == "-version" || argument == "--version") {
            options.version = true;
        } else if (argument == "-dev" || argument == "dev") {
            if (i + 1 == arguments.size()) {
                error = "Option '" + argument + "' needs a device address.";
                return std::nullopt;
            }
            // The next argument is taken as the address whatever it looks like, and the increment
            // keeps the loop from reading it again as an option.
            options.device = arguments[++i];
        } else if (auto device = valueOf("dev="); device) {
            options.device = *device;
        } else if (auto device = valueOf("-dev="); device) {
            options.device = *device;
        } else if (auto mode = valueOf("blank="); mode) {
            if (*mode != "fast" && *mode != "all") {
                error = "Bad blanking mode '" + *mode + "' (use fast or all).";
                return std::nullopt;
            }
            options.blankMode = *mode;
        } else if (auto grace = valueOf("gracetime="); grace) {
            if (!readNumber(*grace, number)) {
                error = "Bad grace time '" + *grace + "'.";
                return std::nullopt;
            }
        } else if (auto speed = valueOf("speed="); speed) {
            // The upper limit also keeps the cast to int below in range.
            if (!readNumber(*speed, number) || number > 100000) {
                error = "Bad speed '" + *speed + "'.";
                return std::nullopt;
            }
            options.speed = static_cast<int>(number);
        } else if (auto size =
                       argument.rfind("-tsize=", 0) == 0 ? valueOf("-tsize=") : valueOf("tsize=");
                   size) {
            if (!readTrackSize(*size, options.trackSectors)) {
                error = "Bad track size '" + *size + "'.";
                return std::nullopt;
            }
        } else if (argument == "-" && options.trackFile.empty()) {
            options.trackFile.assign(1, '-'); // standard input (assign: no false -Wrestrict)
        } else if (!argument.empty() && options.trackFile.empty() &&
                   (argument[0] == '/' ||
                    (argument[0] != '-' && argument.find('=') == std::string::npos))) {
            // A path that starts with "/" may hold a "=", as in "/tmp/a=b.iso". A relative one may
            // not, so that a mistyped "sped=4" is reported instead of being opened as a track.
            options.trackFile = argument;
        } else {
            error = "Bad option '" + argument + "'.";
            return std::nullopt;
        }
    }
    return options;
}

} // namespace cdrecord
