/*
 * Builds one video's record from the text that the tools folder's ffmpeg prints about it. A probe
 * clears the record, turns away paths that are no regular files, runs the program and passes each
 * line it gets back to parseOutput. That method gathers bytes in lineBuffer up to a line feed, and
 * parseLine then reads the finished line from there: prefixed KEY=VALUE lines fill the fields,
 * stream and chapter lines go on to parseStreamLine, and some lines are kept in info for display.
 * The aspect ratio fallback and the choice of kept streams come last, because they need the facts
 * of the whole output.
 */
#include "authoring/ILDVDAuthorMovie.h"

#include "authoring/Languages.h"
#include "authoring/SubtitleFile.h"

#include "platform/CommandLine.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "process/ILCommandLineProcess.h"
#include "process/MemoryShortage.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <sys/stat.h>

namespace mavora {

namespace {

// The blank at the end belongs to the prefix: splitInfoLine cuts the key by this length, and a key
// that began with a blank would match no name in parseLine.
const std::string infoPrefix = "ffmpeg info : ";

// Numbers are read the way the C library reads them in the "C" locale, whatever locale
// the program runs in: leading white space skipped, reading stops where the number ends,
// no number gives 0.
std::string_view numberStart(std::string_view text) {
    const size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos)
        return {};
    text.remove_prefix(start);
    // std::from_chars accepts no leading plus sign, so it is taken off here. "+5" reads as 5,
    // while "+-5" keeps its plus and so gives 0 instead of -5.
    if (text.starts_with('+') && !text.substr(1).starts_with('-'))
        text.remove_prefix(1);
    return text;
}

// Reads into 64 bits first and then clamps to 32, so "3000000000" gives 2147483647 and does not
// wrap to a negative number.
std::int32_t readInteger(std::string_view text) {
    text = numberStart(text);
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Beyond 64 bits from_chars leaves value untouched, so only the sign in the text tells which
    // limit applies.
    if (result.ec == std::errc::result_out_of_range)
        return text.starts_with('-') ? std::numeric_limits<std::int32_t>::min()
                                     : std::numeric_limits<std::int32_t>::max();
    if (result.ec != std::errc())
        return 0;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Unlike readInteger, a number out of range gives 0 here, not the nearest limit: "1e50" reads as
// 0.
float readFloat(std::string_view text) {
    text = numberStart(text);
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0f;
}

// Reading a FIFO or a device waits for a writer or never ends; such paths are no video
// files.
std::string notARegularFile(const std::string& path) {
    struct stat status = {};
    // A path that stat cannot look up is not refused: the probe goes on and the program is run on
    // it. Links are followed, so a link to a regular file passes.
    if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return {};
    if (S_ISFIFO(status.st_mode))
        return "not a regular file: a FIFO";
    if (S_ISCHR(status.st_mode))
        return "not a regular file: a character device";
    if (S_ISBLK(status.st_mode))
        return "not a regular file: a block device";
    if (S_ISSOCK(status.st_mode))
        return "not a regular file: a socket";
    if (S_ISDIR(status.st_mode))
        return "not a regular file: a folder";
    return "not a regular file";
}

} // namespace

// The -1 keeps "no regular file" apart from an empty file, whose size is 0; encodingShortfall
// relies on that when it compares sizes.
std::int64_t regularFileBytes(const std::string& path) {
    struct stat status = {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return static_cast<std::int64_t>(status.st_size);
}

ILDVDAuthorMovie::ILDVDAuthorMovie() {
    // Called from a constructor, the virtual reset runs this class's own version, even for an
    // object of a derived class.
    reset();
}

ILDVDAuthorMovie::ILDVDAuthorMovie(std::string path) : filePath_(std::move(path)) {
    reset();
}

ILDVDAuthorMovie::~ILDVDAuthorMovie() = default;

// Clears only what is read from the file itself. The user's choice and title, the path, the
// display lines and the failure texts stay.
void ILDVDAuthorMovie::reset() {
    videoWidth = 0;
    videoHeight = 0;
    videoAspectRatio = 1.0f;
    videoDuration = 0.0;
    videoFrameRateNum = 0;
    videoFrameRateDen = 0;
    videoRotation = 0;
    videoFieldOrder.clear();
    videoStreamIndex = -1;
    audioTracks.clear();
    subtitleTracks.clear();
    chapters.clear();
    titleTag.clear();
    videoTimeMayJump = false;
    videoFileBytes = -1;
}

std::string ILDVDAuthorMovie::filePath() const {
    return filePath_;
}

std::string ILDVDAuthorMovie::title() const {
    // Text of nothing but white space counts as missing, so a user title of two blanks falls
    // through to the container's tag.
    const auto blank = [](const std::string& text) {
        return text.find_first_not_of(" \t\r\n") == std::string::npos;
    };
    if (!blank(userTitle))
        return userTitle;
    if (!blank(titleTag))
        return titleTag;
    return fileTitle(filePath_);
}

bool ILDVDAuthorMovie::probe(const std::string& path, const std::string& toolsFolder,
                             std::chrono::milliseconds timeLimit) {
    // A record probed a second time starts from nothing, so no fact of the earlier file stays.
    reset();
    info.clear();
    lineBuffer.clear();
    filePath_ = path;
    refusal = notARegularFile(path);
    if (!refusal.empty())
        return false;
    subtitleFiles = findSubtitleFiles(path);
    subtitlePath = subtitleFiles.empty() ? std::string() : subtitleFiles.front().path;
    subtitleLanguage = subtitleFiles.empty() ? std::string() : subtitleFiles.front().language;

    // Taken before the program runs, so that encodingShortfall can later tell whether the file
    // still has the size it had when it was probed.
    videoFileBytes = regularFileBytes(path);
    ILCommandLineProcess program(toolsFolder);
    program.commandLine =
        quoteArgument(joinPath(toolsFolder, "ffmpeg")) + " -i " + quoteArgument(path);
    program.timeLimit = timeLimit;
    probeFailure.clear();
    // parseOutput reads a line only when a line feed ends it, so one is added to each; otherwise
    // the lines would run together in lineBuffer. The first line that tells of a memory shortage
    // is the one kept.
    for (const std::string& line : program.execute()) {
        parseOutput(line + "\n");
        // Running short of memory says nothing about the file.
        if (probeFailure.empty() && tellsOfMemoryShortage(line))
            probeFailure = "there was not enough memory to read it (" + widen(line) +
                           "); close other programs, remove it and add it again";
    }
    lineBuffer.clear();
    // What was read before the time ran out may be incomplete, so it is all dropped; the duration
    // is then 0 and the probe returns false. This reason replaces a memory shortage noted above.
    if (program.lastRunTimedOut()) {
        reset();
        // A slow disk or network share, not a broken file: it may well be a good video.
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", static_cast<double>(timeLimit.count()) / 1000.0);
        const std::string folder = withoutTrailingSeparator(directoryPart(absolutePath(path)));
        probeFailure = "it could not be read in time: reading it took more than " +
                       std::string(limit) + " s, so the disk or network share of " +
                       (folder.empty() ? std::string("/") : folder) +
                       " answers too slowly; copy the video onto a local disk and add it from "
                       "there";
    }

    // 1.0 is the start value and 0 is what unreadable text gives, so both stand for a ratio not
    // known. It is then taken from the picture size: 1920 by 1080 gives about 1.78. The height
    // test keeps the division from dividing by zero.
    if (videoHeight != 0 && (videoAspectRatio == 0.0f || videoAspectRatio == 1.0f))
        videoAspectRatio =
            static_cast<float>(static_cast<double>(videoWidth) / static_cast<double>(videoHeight));
    // Until a run decides for its standard and the user's choice: every stream of a PAL disc.
    kept = keepStreams(*this, choice, true);
    // The duration alone decides. ffmpeg given an input but no output ends with an error status
    // even on a good file, so that status would say nothing.
    return videoDuration > 0.0;
}

void ILDVDAuthorMovie::parseOutput(std::string_view bytes) {
    size_t lineStart = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n')
            continue;
        lineBuffer.append(bytes.substr(lineStart, i - lineStart));
        // Tested on the buffer, not on the block, so a carriage return that ended the previous
        // block is found too: "ab\r" followed by "\n" gives the line "ab".
        if (lineBuffer.ends_with('\r'))
            lineBuffer.pop_back();
        parseLine();
        lineBuffer.clear();
        lineStart = i + 1;
    }
    lineBuffer.append(bytes.substr(lineStart));
}

bool ILDVDAuthorMovie::splitInfoLine(std::string& key, std::string& value) const {
    if (!lineBuffer.starts_with(infoPrefix))
        return false;
    // The first equals sign ends the key, so a value may hold more of them: "videoTitle=a=b" gives
    // the value "a=b".
    const size_t equals = lineBuffer.find('=');
    if (equals == std::string::npos)
        return false;
    key = lineBuffer.substr(infoPrefix.size(), equals - infoPrefix.size());
    value = lineBuffer.substr(equals + 1);
    return true;
}

namespace {

// Each single blank separates, so two in a row give an empty word and later words keep their
// positions. Empty text gives one empty word.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> list;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        list.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

// A word that stands for nothing ("-") is empty.
std::string wordText(const std::string& word) {
    return word == "-" ? std::string() : word;
}

} // namespace

// audioStream=INDEX CODEC CHANNELS RATE BITRATE LANGUAGE FLAGS
// subtitleStream=INDEX CODEC text|bitmap LANGUAGE FLAGS WIDTHxHEIGHT
// chapter=START TITLE (the title is the rest of the line)
void ILDVDAuthorMovie::parseStreamLine(const std::string& key, const std::string& value) {
    if (key == "videoStream") {
        videoStreamIndex = readInteger(value);
        return;
    }
    // Handled before the value is split into words, because a title may hold blanks: "12.5 The
    // end" starts at 12.5 with the title "The end". Without a blank the whole value is the start
    // time and the title is empty.
    if (key == "chapter") {
        const size_t blank = value.find(' ');
        MovieChapter chapter;
        chapter.startSeconds = readFloat(value.substr(0, blank));
        chapter.title = blank == std::string::npos ? std::string() : value.substr(blank + 1);
        if (chapter.startSeconds >= 0.0)
            chapters.push_back(std::move(chapter));
        return;
    }
    const std::vector<std::string> fields = words(value);
    // Flags are joined by plus signs: "default+forced" sets both. Matching the sign along with the
    // name keeps a longer name that merely contains it from counting.
    const auto flag = [](const std::string& flags, const std::string& name) {
        return flags == name || flags.starts_with(name + "+") || flags.ends_with("+" + name);
    };
    // The count is checked first because the fields are read by fixed position; a shorter line is
    // ignored.
    if (key == "audioStream" && fields.size() >= 7) {
        AudioTrack track;
        track.index = readInteger(fields[0]);
        track.codec = wordText(fields[1]);
        track.channels = readInteger(fields[2]);
        track.sampleRate = readInteger(fields[3]);
        track.bitRate = std::max(0, readInteger(fields[4]));
        track.language = twoLetterLanguage(fields[5]);
        track.isDefault = flag(fields[6], "default");
        track.forced = flag(fields[6], "forced");
        if (track.index >= 0)
            audioTracks.push_back(std::move(track));
    } else if (key == "subtitleStream" && fields.size() >= 5) {
        SubtitleTrack track;
        track.index = readInteger(fields[0]);
        track.codec = wordText(fields[1]);
        track.bitmap = fields[2] == "bitmap";
        track.language = twoLetterLanguage(fields[3]);
        track.isDefault = flag(fields[4], "default");
        track.forced = flag(fields[4], "forced");
        // The size is optional. "720x576" gives 720 and 576; without it width and height keep
        // their start values.
        if (fields.size() >= 6) {
            const size_t x = fields[5].find('x');
            if (x != std::string::npos) {
                track.width = std::max(0, readInteger(fields[5].substr(0, x)));
                track.height = std::max(0, readInteger(fields[5].substr(x + 1)));
            }
        }
        if (track.index >= 0)
            subtitleTracks.push_back(std::move(track));
    }
}

void ILDVDAuthorMovie::parseLine() {
    std::string key;
    std::string value;
    if (splitInfoLine(key, value)) {
        // Facts for the encoder only; the file informations do not show them.
        if (key == "videoRotation") {
            videoRotation = readInteger(value);
            return;
        }
        if (key == "videoFieldOrder") {
            videoFieldOrder = value;
            return;
        }
        if (key == "videoStream" || key == "audioStream" || key == "subtitleStream" ||
            key == "chapter") {
            parseStreamLine(key, value);
            return;
        }
        if (key == "videoTitle") {
            titleTag = value;
            return;
        }
        if (key == "videoTimeMayJump") {
            videoTimeMayJump = value == "1";
            return;
        }
        // The facts from here on are also shown to the user, as "videoWidth 1920" for example. An
        // unknown key returns before it reaches info.
        if (key == "videoWidth")
            videoWidth = readInteger(value);
        else if (key == "videoHeight")
            videoHeight = readInteger(value);
        else if (key == "videoAspectRatio")
            videoAspectRatio = readFloat(value);
        else if (key == "videoDuration")
            videoDuration = readFloat(value);
        else if (key == "videoFrameRateNum")
            videoFrameRateNum = readInteger(value);
        else if (key == "videoFrameRateDen")
            videoFrameRateDen = readInteger(value);
        else
            return;
        info.push_back(widen(key + " " + value));
        return;
    }
    // ffmpeg's own description of the file, told by its exact indentation: two blanks before
    // Duration, four before Stream.
    if (lineBuffer.starts_with("Input") || lineBuffer.starts_with("  Duration") ||
        lineBuffer.starts_with("    Stream"))
        info.push_back(widen(lineBuffer));
}

} // namespace mavora
