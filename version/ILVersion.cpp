#include "version/ILVersion.h"

#include <algorithm>
#include <climits>
#include <tuple>

namespace mavora {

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

// Reads an int as a stream would (white space, optional sign, digits; out-of-range values
// stick at the int limits) and keeps its low 16 bits. nullopt when no digit comes.
std::optional<std::uint16_t> readPart(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (at == text.size() || text[at] < '0' || text[at] > '9')
        return std::nullopt;
    long long value = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min(limit, value * 10 + (text[at] - '0'));
    const long long signedValue = negative ? -value : value;
    return static_cast<std::uint16_t>(static_cast<unsigned long long>(signedValue) & 0xFFFFu);
}

} // namespace

ILVersion parseVersionText(std::string_view text) {
    const ILVersion unknown(0, 0, 0, 0);
    std::uint16_t parts[4] = {};
    for (int index = 0; index < 3; ++index) {
        const std::size_t dot = text.find('.');
        if (dot == std::string_view::npos)
            return unknown;
        const auto part = readPart(text.substr(0, dot));
        if (!part)
            return unknown;
        parts[index] = *part;
        text.remove_prefix(dot + 1);
    }
    if (text.empty())
        return unknown;
    const auto lastPart = readPart(text);
    if (!lastPart)
        return unknown;
    parts[3] = *lastPart;
    return ILVersion(parts[0], parts[1], parts[2], parts[3]);
}

std::optional<std::size_t> answerBodyStart(std::string_view answer) {
    int lineFeedsInARow = 0;
    for (std::size_t at = 0; at < answer.size(); ++at) {
        if (answer[at] == '\n') {
            if (++lineFeedsInARow == 2)
                return at + 1;
        } else if (answer[at] != '\r') {
            lineFeedsInARow = 0;
        }
    }
    return std::nullopt;
}

} // namespace mavora
