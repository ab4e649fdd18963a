/*
 * Builds the command line of a trial decode and turns the log it prints into a field order. The
 * caller runs the command in between and hands back its whole output as one text, which is
 * searched by label.
 */
#include "tools/ffmpeg/FieldDetection.h"

#include <charconv>

namespace mavora::tool {

namespace {

// The count after `label` in `line`, or 0.
long countAfter(const std::string& line, const std::string& label) {
    const size_t at = line.find(label);
    if (at == std::string::npos)
        return 0;
    // idet pads its counts with spaces, which from_chars does not skip; where no digits follow,
    // value stays 0.
    size_t start = line.find_first_not_of(' ', at + label.size());
    if (start == std::string::npos)
        return 0;
    long value = 0;
    std::from_chars(line.data() + start, line.data() + line.size(), value);
    return value;
}

} // namespace

std::vector<std::string> fieldDetectionArguments(const std::string& systemEncoder,
                                                 const std::string& input) {
    // idet logs its summary at info level, so a quieter -v would leave nothing to read.
    return {systemEncoder,
            "-nostdin",
            "-hide_banner",
            "-v",
            "info",
            "-i",
            input,
            "-map",
            "0:v:0",
            "-an",
            "-sn",
            "-dn",
            "-vf",
            "idet",
            "-frames:v",
            std::to_string(picturesToInspect),
            "-f",
            "null",
            "-"};
}

FieldOrder readFieldDetection(const std::string& output) {
    const std::string marker = "Multi frame detection:";
    const size_t at = output.rfind(marker);
    if (at == std::string::npos)
        return FieldOrder::progressive;
    const size_t end = output.find('\n', at);
    const std::string line = output.substr(at, end == std::string::npos ? end : end - at);
    const long top = countAfter(line, "TFF:");
    const long bottom = countAfter(line, "BFF:");
    const long whole = countAfter(line, "Progressive:");
    // A handful of combed pictures in a progressive video (a scene cut, noise) is no reason
    // to encode fields.
    if (top + bottom <= whole || top + bottom < 5)
        return FieldOrder::progressive;
    // TFF 120, BFF 3, Progressive 100 gives 123 against 100, hence topFirst; equal TFF and BFF
    // counts also give topFirst.
    return top >= bottom ? FieldOrder::topFirst : FieldOrder::bottomFirst;
}

} // namespace mavora::tool
