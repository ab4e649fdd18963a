/*
 * Finds the SubRip files beside a video, turns their bytes into clean timed cues, and writes cues
 * back out as SubRip text along with the control text for spumux. The search matches names without
 * opening the files; reading checks the size first and then hands the bytes to the parser, which
 * decodes, splits into lines, reads block by block and cuts overlaps. Unreadable or malformed
 * input is reported in SubtitleText::error, so a caller looks there before using the cues. Nothing
 * is remembered between calls.
 */
#include "authoring/SubtitleFile.h"

#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace mavora {

namespace {

// Larger than any film's subtitles by far; a bigger ".srt" is no subtitle file.
constexpr std::uintmax_t largestSubtitleFile = 8u << 20;

// Plain ranges instead of the <cctype> functions: the answer does not depend on the locale, and a
// byte above 0x7F, negative where char is signed, is simply no letter.
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Walks the text one sequence at a time: the lead byte gives the length, and each byte after it
// must look like 10xxxxxx. Empty text is valid. parseSubRip uses the answer to choose between
// UTF-8 and Latin-1.
bool isValidUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The high bits of the lead byte tell the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4
        // is 0xE, so three. A continuation byte such as 0xA9 fits no case and gives 0.
        size_t length = c < 0x80           ? 1
                        : (c >> 5) == 0x6  ? 2
                        : (c >> 4) == 0xE  ? 3
                        : (c >> 3) == 0x1E ? 4
                                           : 0;
        // 0xC0 and 0xC1 could only start an overlong form of an ASCII character. The length test
        // comes before the loop below, which would otherwise read past the end of a sequence cut
        // short.
        if (length == 0 || (length == 2 && c < 0xC2) || i + length > bytes.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// Latin-1 byte values are the code points themselves, so a byte from 0x80 up becomes exactly two
// UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. Every byte has a result, so this
// cannot fail.
std::string latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x80) {
            text.push_back(byte);
        } else {
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

// Takes off spaces and tabs only; line ends are already gone when parseSubRip calls it. The result
// is a view into the caller's text and lives no longer than that.
std::string_view trimmed(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

// "01:02:03,456" (also with '.', and with fewer digits of hours or fractions).
std::optional<double> parseTimestamp(std::string_view text) {
    size_t i = 0;
    // Reads digits from position i and moves it on, stopping at maxDigits even if more follow.
    // With "1234:00" the hours stop after 123, and the expected colon then meets the 4, so the
    // whole timestamp is refused.
    const auto number = [&](size_t minDigits, size_t maxDigits) -> std::optional<long> {
        const size_t begin = i;
        long value = 0;
        while (i < text.size() && isDigit(text[i]) && i - begin < maxDigits)
            value = value * 10 + (text[i++] - '0');
        if (i - begin < minDigits)
            return std::nullopt;
        return value;
    };
    const auto expect = [&](std::string_view separators) {
        if (i < text.size() && separators.find(text[i]) != std::string_view::npos) {
            ++i;
            return true;
        }
        return false;
    };
    const auto hours = number(1, 3);
    if (!hours || !expect(":"))
        return std::nullopt;
    const auto minutes = number(2, 2);
    if (!minutes || *minutes > 59 || !expect(":"))
        return std::nullopt;
    const auto seconds = number(2, 2);
    if (!seconds || *seconds > 59 || !expect(",."))
        return std::nullopt;
    const size_t fractionStart = i;
    const auto fraction = number(1, 3);
    // The fraction must end the text, so anything left over, such as a fourth digit, makes the
    // timestamp invalid.
    if (!fraction || i != text.size())
        return std::nullopt;
    // The count of digits gives the scale, not the value alone: "5" is divided once and means 0.5,
    // while "050" is divided three times and means 0.05.
    double fractionSeconds = static_cast<double>(*fraction);
    for (size_t digits = i - fractionStart; digits > 0; --digits)
        fractionSeconds /= 10.0;
    return static_cast<double>(*hours * 3600 + *minutes * 60 + *seconds) + fractionSeconds;
}

// "00:00:01,000 --> 00:00:03,500", possibly followed by position hints.
bool parseTimeLine(std::string_view line, double& start, double& end) {
    // start and end are written only once both timestamps are good, so a false result leaves the
    // caller's values as they were.
    const size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos)
        return false;
    std::string_view after = trimmed(line.substr(arrow + 3));
    // Cuts at the first blank, which drops position hints such as "X1:100". The view is trimmed
    // first, or the blank after the arrow would leave nothing. With no blank, find_first_of gives
    // npos and substr keeps it all.
    after = after.substr(0, after.find_first_of(" \t"));
    const auto from = parseTimestamp(trimmed(line.substr(0, arrow)));
    const auto to = parseTimestamp(after);
    if (!from || !to)
        return false;
    start = *from;
    end = *to;
    return true;
}

// Drops "<i>", "</font>" and the like, and "{\an8}" style overrides.
std::string withoutTags(std::string_view line) {
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '<') {
            const size_t close = line.find('>', i);
            // The name starts one character later in a closing tag. A tag needs a letter there and
            // a '>' further on, so "<3" and "a < b" stay in the text.
            const size_t nameAt = i + 1 < line.size() && line[i + 1] == '/' ? i + 2 : i + 1;
            if (close != std::string_view::npos && nameAt < line.size() &&
                isAsciiLetter(line[nameAt])) {
                // The loop's own ++i then steps past the closing bracket.
                i = close;
                continue;
            }
        }
        if (line[i] == '{' && i + 1 < line.size() && line[i + 1] == '\\') {
            const size_t close = line.find('}', i);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        text.push_back(line[i]);
    }
    // Trimmed again because dropping a tag can bare blanks at the ends: "<i> Hello </i>" leaves "
    // Hello ".
    return std::string(trimmed(text));
}

// Rounds to whole milliseconds before splitting, so a carry reaches the seconds: 3.9996 becomes
// 4000 and prints as 00:00:04,000. Hours are not wrapped and may take more than two digits. Adding
// 0.5 rounds to nearest for times from 0 up.
std::string timestampText(double seconds) {
    const auto total = static_cast<long long>(seconds * 1000.0 + 0.5);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld,%03lld", total / 3600000,
                  total / 60000 % 60, total / 1000 % 60, total % 1000);
    return buffer;
}

// Escapes both kinds of quote as well as the brackets and the ampersand, since spumuxControl
// places the result inside quoted attributes.
std::string xmlEscaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped.push_back(c);
        }
    }
    return escaped;
}

} // namespace

std::vector<SubtitleFile> findSubtitleFiles(const std::string& videoPath) {
    namespace fs = std::filesystem;
    const std::string folder = directoryPart(videoPath);
    const std::string title = fileTitle(videoPath);
    if (title.empty())
        return {};
    // The names beside the video that begin with its title, and which of them are files.
    std::vector<std::pair<std::string, bool>> names;
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (name.compare(0, title.size(), title) == 0)
            names.emplace_back(name, it->is_regular_file(typeError));
    }
    // Directory iteration has no fixed order; sorting makes the order of the streams the same on
    // every run.
    std::sort(names.begin(), names.end());
    const auto isSubRip = [](const std::string& name) {
        return name.size() >= 4 && asciiLower(name.substr(name.size() - 4)) == ".srt";
    };
    // A file NAME.LL.EXT (one extension, not .srt): a video whose own NAME.srt this one is.
    const auto ownedByAnotherVideo = [&](const std::string& stem) {
        return std::any_of(names.begin(), names.end(), [&](const auto& entry) {
            const std::string& name = entry.first;
            // Directories and other .srt files do not count as owners. The search for a second dot
            // keeps "a.en.old.mp4" from claiming "a.en.srt".
            return entry.second && !isSubRip(name) && name.size() > stem.size() + 1 &&
                   name.compare(0, stem.size() + 1, stem + ".") == 0 &&
                   name.find('.', stem.size() + 1) == std::string::npos;
        });
    };
    std::vector<SubtitleFile> files;
    for (const auto& [name, isFile] : names) {
        // The length test guards the subtraction below: with the title "x.srt" a file named
        // "x.srt" passes the suffix test, but its length minus 4 minus the title's would wrap
        // around.
        if (!isFile || name.size() < title.size() + 4 || !isSubRip(name))
            continue;
        const std::string middle = name.substr(title.size(), name.size() - 4 - title.size());
        const std::string path = joinPath(folder, name);
        // "a.en.srt" sorts before "a.srt", so the plain name is put at the front explicitly to
        // stay the first choice.
        if (middle.empty())
            files.insert(files.begin(), SubtitleFile{path, ""});
        else if (middle.size() == 3 && middle[0] == '.' && isAsciiLetter(middle[1]) &&
                 isAsciiLetter(middle[2]) && !ownedByAnotherVideo(title + middle))
            files.push_back(SubtitleFile{path, asciiLower(middle.substr(1))});
    }
    return files;
}

std::optional<SubtitleFile> findSubtitleFile(const std::string& videoPath) {
    std::vector<SubtitleFile> files = findSubtitleFiles(videoPath);
    if (files.empty())
        return std::nullopt;
    return files.front();
}

// Decodes the whole text, splits it into lines, then reads blocks of an optional number, a time
// line and text up to a blank line. One bad time line rejects the whole text; cues read before it
// are not returned.
SubtitleText parseSubRip(std::string_view bytes) {
    SubtitleText result;
    // A zero byte marks binary data, and also UTF-16 text with Latin letters, which would
    // otherwise pass as valid UTF-8.
    if (bytes.find('\0') != std::string_view::npos) {
        result.error = "it is not a text file";
        return result;
    }
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    const std::string text = isValidUtf8(bytes) ? std::string(bytes) : latin1ToUtf8(bytes);

    // The lines are views into `text`, which must therefore stay alive and unchanged until parsing
    // ends.
    std::vector<std::string_view> lines;
    // Running up to and including text.size() adds an empty last line after a final line break, so
    // `lines` is never empty. "\r\n", "\n" and a lone "\r" each end one line.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(std::string_view(text).substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }

    size_t i = 0;
    while (i < lines.size()) {
        if (trimmed(lines[i]).empty()) {
            ++i;
            continue;
        }
        const size_t blockLine = i + 1;
        std::string_view first = trimmed(lines[i]);
        // The number is optional and its value is not used. It is skipped only when another line
        // follows, which keeps lines[i] in range below.
        if (std::all_of(first.begin(), first.end(), isDigit) && i + 1 < lines.size())
            ++i; // the cue's number
        SubtitleCue cue;
        if (!parseTimeLine(trimmed(lines[i]), cue.start, cue.end)) {
            result.error = "line " + std::to_string(i + 1) +
                           ": a time line \"00:00:01,000 --> "
                           "00:00:02,000\" was expected";
            if (i + 1 != blockLine)
                result.error += " after the number on line " + std::to_string(blockLine);
            result.cues.clear();
            return result;
        }
        for (++i; i < lines.size() && !trimmed(lines[i]).empty(); ++i) {
            const std::string line = withoutTags(lines[i]);
            // A line holding just tags, such as "<i></i>", is not blank in the file, so it adds no
            // text but does not end the cue either.
            if (line.empty())
                continue;
            cue.text += (cue.text.empty() ? "" : "\n") + line;
        }
        // Empty cues go before the overlap pass, so that a cue without text cannot cut short the
        // one before it.
        if (!cue.text.empty() && cue.end > cue.start)
            result.cues.push_back(std::move(cue));
    }
    // Stable, so cues with the same start keep the file's order. Of those the last one wins: each
    // earlier one is cut to zero length below and dropped.
    std::stable_sort(result.cues.begin(), result.cues.end(),
                     [](const SubtitleCue& a, const SubtitleCue& b) { return a.start < b.start; });
    // A cue still showing when the next one begins gives way to it.
    std::vector<SubtitleCue> cues;
    for (size_t k = 0; k < result.cues.size(); ++k) {
        SubtitleCue cue = std::move(result.cues[k]);
        // Cues of 1 to 4 s and 3 to 5 s become 1 to 3 s and 3 to 5 s. The next cue has not been
        // moved from yet, so its start can still be read.
        if (k + 1 < result.cues.size())
            cue.end = std::min(cue.end, result.cues[k + 1].start);
        if (cue.end > cue.start)
            cues.push_back(std::move(cue));
    }
    result.cues = std::move(cues);
    if (result.cues.empty())
        result.error = "it holds no subtitle";
    return result;
}

SubtitleText readSubtitleFile(const std::string& path) {
    SubtitleText result;
    std::error_code error;
    // The size is checked before any byte is loaded, so a huge file costs no memory.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        result.error = "it cannot be read";
        return result;
    }
    if (size > largestSubtitleFile) {
        result.error = "it is too large for a subtitle file";
        return result;
    }
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    // A file that did not open has its fail bit set without end-of-file, and is reported here
    // instead of being parsed as empty text.
    if (!file && !file.eof()) {
        result.error = "it cannot be read";
        return result;
    }
    return parseSubRip(bytes);
}

std::vector<SubtitleCue> cuesWithin(std::vector<SubtitleCue> cues, double durationSeconds) {
    // Written as a negation so that a NaN duration also keeps the cues.
    if (!(durationSeconds > 0.0))
        return cues;
    // With a duration of 10 s, a cue from 10 s on goes and one of 9 to 12 s is cut to 9 to 10 s.
    // Erasing first means no cue is left with its end before its start by the cut.
    std::erase_if(
        cues, [durationSeconds](const SubtitleCue& cue) { return cue.start >= durationSeconds; });
    for (SubtitleCue& cue : cues)
        cue.end = std::min(cue.end, durationSeconds);
    return cues;
}

std::string subRipText(const std::vector<SubtitleCue>& cues) {
    std::string text;
    // Numbers the cues afresh from 1, whatever numbers the source had. The blank line after each
    // cue is what ends its block for a reader.
    for (size_t k = 0; k < cues.size(); ++k)
        text += std::to_string(k + 1) + "\n" + timestampText(cues[k].start) + " --> " +
                timestampText(cues[k].end) + "\n" + cues[k].text + "\n\n";
    return text;
}

std::string spumuxControl(const std::string& subtitleFile, bool pal, bool widescreen,
                          const std::string& font, bool forced) {
    // The text stays inside the title-safe area (a tenth of the picture in from each side),
    // centred at the bottom, white with a black outline so it reads on any picture.
    const int height = pal ? 576 : 480;
    const int sideMargin = 72;
    // 57 lines for PAL and 48 for NTSC, by integer division; the top margin uses the same value.
    const int bottomMargin = height / 10;
    const std::string fontSize = pal ? "28.0" : "24.0";
    return std::string("<subpictures format=\"") + (pal ? "PAL" : "NTSC") + "\"><stream>" +
           "<textsub filename=\"" + xmlEscaped(subtitleFile) + "\" characterset=\"UTF-8\" font=\"" +
           xmlEscaped(font) + "\" fontsize=\"" + fontSize +
           "\" fill-color=\"white\" outline-color=\"black\" outline-thickness=\"3.0\"" +
           " horizontal-alignment=\"center\" vertical-alignment=\"bottom\" left-margin=\"" +
           std::to_string(sideMargin) + "\" right-margin=\"" + std::to_string(sideMargin) +
           "\" top-margin=\"" + std::to_string(bottomMargin) + "\" bottom-margin=\"" +
           std::to_string(bottomMargin) + "\" movie-fps=\"" + (pal ? "25" : "29.97") +
           "\" subtitle-fps=\"" + (pal ? "25" : "29.97") + "\" aspect=\"" +
           (widescreen ? "16:9" : "4:3") + "\"" + (forced ? " force=\"yes\"" : "") +
           "/></stream></subpictures>";
}

} // namespace mavora
