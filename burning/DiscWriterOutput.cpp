/*
 * Turns the text that the disc programs print into values: write speeds, the state of a medium, an
 * image size and the verdict on a writer's run. The parsers keep no state and skip a line they
 * cannot read, so bad output ends in an empty list, untouched fields or 0 instead of an error. The
 * verdict gathers its evidence line by line through see(), then weighs it with the exit status, so
 * it holds only once the run's last line has been seen.
 */
#include "burning/DiscWriterOutput.h"

#include "platform/Text.h"
#include "process/ProgramEnd.h"

#include <cstdlib>

namespace mavora {

namespace {

// Reads a decimal number after leading blanks; false when no digit follows.
bool readInteger(std::string_view text, std::int64_t& value) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return false;
    std::int64_t number = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Checked before the multiplication, so that number * 10 + 9 still fits; the last few
        // values below INT64_MAX are refused too.
        if (number > (INT64_MAX - 9) / 10)
            return false;
        number = number * 10 + (text[at] - '0');
    }
    value = negative ? -number : number;
    return true;
}

} // namespace

std::vector<ILBurnerSpeed> parseWriteSpeeds(const std::vector<std::string>& lines) {
    std::vector<ILBurnerSpeed> speeds;
    for (const std::string& line : lines) {
        if (!contains(line, "Write Speed:"))
            continue;
        const size_t equals = line.find("==");
        // "Write Speed:== 16x DVD" has "==" at 12 and "x DVD" at 17, so the value is " 16" from 14
        // on. A fraction is cut: "2.4" reads as 2.
        const size_t begin = equals == std::string::npos ? 1 : equals + 2;
        const size_t end = line.find("x DVD");
        // An "x DVD" ahead of the value would make end - begin wrap round to a huge length.
        if (begin > line.size() || (end != std::string::npos && end < begin))
            continue;
        const std::string_view value = std::string_view(line).substr(
            begin, end == std::string::npos ? std::string::npos : end - begin);
        std::int64_t number = 0;
        if (contains(value, "NONE") || !readInteger(value, number) || number <= 0 ||
            number > INT32_MAX)
            continue;
        speeds.push_back({static_cast<std::int32_t>(number)});
    }
    return speeds;
}

ILMedia parseMediaReport(const std::vector<std::string>& lines) {
    ILMedia media;
    for (const std::string& line : lines) {
        if (contains(line, "Disk Is not erasable"))
            media.erasable = false;
        if (contains(line, "Disk Is erasable"))
            media.erasable = true;
        // "incomplete" contains "complete" as well, so it also counts as not blank.
        if (contains(line, "disk status:"))
            media.blank = !contains(line, "complete");
        if (contains(line, "Mounted media type:")) {
            media.type = line.size() > 26 ? line.substr(26) : std::string();
            media.reserved = media.type.empty() ? 0 : 1;
        }
        // The phrase is 13 characters long and must open the line for the number to be found:
        // "phys size:...2298496" gives 2298496 * 2048 = 4707319808 bytes.
        if (contains(line, "phys size:...")) {
            std::int64_t sectors = 0;
            if (line.size() > 13 && readInteger(std::string_view(line).substr(13), sectors) &&
                sectors >= 0 && sectors <= INT64_MAX / 2048)
                media.capacity = sectors * 2048;
        }
    }
    return media;
}

// The result is in sectors; the last readable line wins, and 0 means none was found.
std::int32_t parseImageSize(const std::vector<std::string>& lines) {
    static constexpr std::string_view phrase = "Total extents scheduled to be written =";
    std::int32_t size = 0;
    for (const std::string& line : lines) {
        if (!startsWith(line, phrase))
            continue;
        std::int64_t sectors = 0;
        const std::string_view rest = std::string_view(line).substr(phrase.size(), 1024);
        if (readInteger(rest, sectors) && sectors >= 0 && sectors <= INT32_MAX)
            size = static_cast<std::int32_t>(sectors);
    }
    return size;
}

void WriterVerdict::see(std::string_view line) {
    if (startsWith(line, "Fixating..."))
        fixated_ = true;
    if (startsWith(line, "cdrecord: "))
        lastError_ = std::string(line.substr(10));
    if (!line.empty())
        lastLine_ = std::string(line);
}

bool WriterVerdict::succeeded() const {
    return exitStatus_ == 0 && (!expectFixation_ || fixated_);
}

std::string WriterVerdict::reason(const std::string& program) const {
    if (succeeded())
        return {};
    if (!lastError_.empty())
        return program + ": " + lastError_;
    // Exit status 0 without success can only mean that the expected fixation was never seen.
    if (exitStatus_ == 0)
        return program + " ended without fixating the disc" +
               (lastLine_.empty() ? std::string(".") : ": " + lastLine_);
    return program + " failed (" + programEnd(exitStatus_) + ")" +
           (lastLine_.empty() ? std::string(".") : ": " + lastLine_);
}

} // namespace mavora
