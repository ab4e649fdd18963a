#include "version/ILVersion.h"

#include <tuple>

namespace mavora {

// While this constructor runs, the virtual call reaches ILVersion::retrieve() even in a derived
// object. A derived class with another source therefore starts from the Unretrieved constructor
// and calls its own retrieve().
ILVersion::ILVersion() : ILVersion(Unretrieved{}) {
    retrieve();
}

ILVersion::ILVersion(std::uint16_t majorPart, std::uint16_t minorPart, std::uint16_t releasePart,
                     std::uint16_t buildPart)
    : major{majorPart}, minor{minorPart}, release{releasePart}, build{buildPart} {}

ILVersion::~ILVersion() = default;

void ILVersion::retrieve() {
    *this = parseVersionText(MAVORA_VERSION_TEXT);
}

bool ILVersion::isOlderThan(const ILVersion& other) const {
    return std::tie(major, minor, release, build) <
           std::tie(other.major, other.minor, other.release, other.build);
}

bool ILVersion::isUnknown() const {
    return major == 0 && minor == 0 && release == 0 && build == 0;
}

std::string ILVersion::text() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release) +
           "." + std::to_string(build);
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// One part: decimal digits only, 0 to 65535. Moves `text` past it; nullopt when it is none.
std::optional<std::uint16_t> readPart(std::string_view& text) {
    std::size_t at = 0;
    unsigned long value = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        value = value * 10 + static_cast<unsigned long>(text[at] - '0');
        // Tested after each digit, so value never passes 655359 (65535 * 10 + 9) and cannot
        // overflow however long the digits run.
        if (value > 0xFFFFu)
            return std::nullopt;
    }
    if (at == 0)
        return std::nullopt;
    text.remove_prefix(at);
    return static_cast<std::uint16_t>(value);
}

} // namespace

ILVersion parseVersionText(std::string_view text) {
    // Made with the four-part constructor because the default one calls retrieve(), which would
    // call this function again without end.
    const ILVersion unknown(0, 0, 0, 0);
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    std::uint16_t parts[4] = {};
    for (int index = 0; index < 4; ++index) {
        if (index > 0) {
            if (text.empty() || text.front() != '.')
                return unknown;
            text.remove_prefix(1);
        }
        const auto part = readPart(text);
        if (!part)
            return unknown;
        parts[index] = *part;
    }
    // The version is a word of its own: a line end or a blank may follow it, nothing else.
    if (!text.empty() && !isBlank(text.front()))
        return unknown;
    return ILVersion(parts[0], parts[1], parts[2], parts[3]);
}

bool answerIsOk(std::string_view answer) {
    // "HTTP/1.0 200 OK": the protocol, one blank, the code, then a blank or the line end.
    if (!answer.starts_with("HTTP/"))
        return false;
    const std::size_t blank = answer.find(' ');
    // A blank beyond the first line end belongs to a later line. Without a line end the search
    // gives npos, which is never below blank.
    if (blank == std::string_view::npos || answer.find_first_of("\r\n") < blank)
        return false;
    const std::string_view rest = answer.substr(blank + 1);
    return rest.starts_with("200") &&
           (rest.size() == 3 || rest[3] == ' ' || rest[3] == '\r' || rest[3] == '\n');
}

std::optional<std::size_t> answerBodyStart(std::string_view answer) {
    int lineFeedsInARow = 0;
    for (std::size_t at = 0; at < answer.size(); ++at) {
        if (answer[at] == '\n') {
            // In "A\r\n\r\nB" the line feeds stand at 2 and 4, so the body starts at 5.
            if (++lineFeedsInARow == 2)
                return at + 1;
        } else if (answer[at] != '\r') {
            lineFeedsInARow = 0;
        }
    }
    return std::nullopt;
}

} // namespace mavora
