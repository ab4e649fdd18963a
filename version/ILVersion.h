#pragma once
// A four-part version number (major.minor.release.build) and the program's own version.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mavora {

class ILVersion {
public:
    // The program's own version, as compiled into it.
    ILVersion();
    // A given version; nothing is retrieved.
    ILVersion(std::uint16_t majorPart, std::uint16_t minorPart, std::uint16_t releasePart,
              std::uint16_t buildPart);
    ILVersion(const ILVersion&) = default;
    ILVersion& operator=(const ILVersion&) = default;
    virtual ~ILVersion();

    // Fills the four parts from where this kind of version comes from (0.0.0.0 on failure).
    virtual void retrieve();

    // True when `other` is greater, comparing part by part from `major` to `build`.
    bool isOlderThan(const ILVersion& other) const;
    // 0.0.0.0: no version is known.
    bool isUnknown() const;
    // "major.minor.release.build" in plain decimal.
    std::string text() const;

    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t release = 0;
    std::uint16_t build = 0;

protected:
    struct Unretrieved {};
    explicit ILVersion(Unretrieved) {}
};

// Reads a version text such as "0.7.0.0": four decimal numbers of 0 to 65535 joined by dots,
// after any white space and before the end or white space (a line end, further lines).
// Anything else (a sign, a part out of range, a missing or fifth part, letters) is no
// version: 0.0.0.0.
ILVersion parseVersionText(std::string_view text);

// True when the answer's status line says 200 ("HTTP/1.0 200 OK"): any other answer (an
// error page, a redirect) carries no version whatever its body holds.
bool answerIsOk(std::string_view answer);

// Where the body of an HTTP answer starts: just after the position where the count of line
// feeds in a row reaches two (a carriage return leaves the count alone, any other byte resets
// it), so both CR LF and bare LF line ends are understood. nullopt when the headers never end.
std::optional<std::size_t> answerBodyStart(std::string_view answer);

} // namespace mavora
