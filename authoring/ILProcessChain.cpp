#include "authoring/ILProcessChain.h"

#include "authoring/ILConverter.h"
#include "authoring/ILDVDAuthorMovie.h"
#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "process/ChildOutput.h"
#include "process/EncoderTurns.h"
#include "process/ILPipe.h"
#include "process/MemoryShortage.h"
#include "process/ProgramEnd.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>

namespace mavora {

double parseTime(std::string_view line) {
    const size_t found = line.find("time=");
    if (found == std::string_view::npos)
        return -1.0;
    const size_t start = found + 5;
    if (start > line.size())
        return -1.0;
    const size_t blank = line.find(' ', start);
    const std::string_view number = line.substr(
        start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
    // The encoder writes a decimal point whatever the user's locale says: read it so.
    double seconds = 0.0;
    std::from_chars(number.data(), number.data() + number.size(), seconds);
    return seconds;
}

namespace {

// Seconds with one decimal, the same in every locale.
std::string secondsText(double seconds) {
    const long tenths = std::lround(seconds * 10.0);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

} // namespace

std::optional<std::string> encodingShortfall(const ILDVDAuthorMovie* movie, double encoded) {
    if (!movie || !(movie->videoDuration > 0.0))
        return std::nullopt;
    const double missing = movie->videoDuration - encoded;
    if (missing <= 1.0 || missing <= 0.02 * movie->videoDuration)
        return std::nullopt;
    // Where time stamps may jump, their span is no length: an encoder that ended well on
    // the file as it was probed encoded all of it. A file cut since then is still caught.
    if (movie->videoTimeMayJump && movie->videoFileBytes >= 0 &&
        regularFileBytes(movie->filePath()) == movie->videoFileBytes)
        return std::nullopt;
    return "The video \"" + movie->filePath() + "\" ended after " + secondsText(encoded) +
           " although it should last " + secondsText(movie->videoDuration) +
           ": the file is cut short or damaged, so the disc would miss the rest.";
}

std::string programEndText(const std::string& program, int exitStatus) {
    if (exitStatus > 128 && exitStatus < 128 + 65)
        return program + " was " + programEnd(exitStatus);
    return program + " ended with " + programEnd(exitStatus);
}

ILDVDProcess::~ILDVDProcess() {
    kill();
    join();
}

void ILDVDProcess::start() {
    if (thread_.joinable())
        return;
    thread_ = std::thread([this] {
        const std::optional<int> status =
            runProgram(commandLine + " " + arguments, [this](std::string_view line) {
                if (onOutputLine)
                    onOutputLine(line);
            });
        if (onProgramEnded)
            onProgramEnded(status);
    });
}

void ILDVDProcess::kill() {
    stopper_.stop();
}

void ILDVDProcess::join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

std::optional<int> ILDVDProcess::runProgram(const std::string& line,
                                            const LineSplitter::LineHandler& handler) {
    launch_ = Launch::notTried;
    if (stopper_.stopped())
        return std::nullopt;
    launch_ = Launch::tried;
    std::optional<ChildProcess> child =
        ChildProcess::start({splitCommandLine(line), environment, true, -1, -1, workingFolderFd});
    if (!child)
        return std::nullopt;
    stopper_.attach(child->pid());
    LineSplitter splitter(handler);
    readChildOutput(*child, splitter, &stopper_);
    child->closeOutput();
    return reapChild(*child, &stopper_);
}

ILFFMPEGProcess::~ILFFMPEGProcess() {
    if (pipe)
        pipe->release();
    kill();
    join();
}

void ILFFMPEGProcess::start() {
    if (thread_.joinable())
        return;
    thread_ = std::thread([this] { encode(); });
}

void ILFFMPEGProcess::kill() {
    ILDVDProcess::kill();
    if (turns)
        turns->stop();
}

void ILFFMPEGProcess::encode() {
    if (turns && !turns->waitForTurn(turn))
        return;
    runEncoder();
    if (turns)
        turns->finished();
    // An encoder that never opened its output (it could not start, or failed first) would
    // leave the reader waiting for data for ever.
    if (stageInput)
        stageInput->release();
    else if (pipe)
        pipe->endInput();
    if (converter)
        converter->itemFinished(movie);
}

void ILFFMPEGProcess::runEncoder() {
    if (!pipe || stopper_.stopped())
        return;
    std::deque<std::string> lastLines;
    std::string memoryLine; // the first line that tells of memory running short
    double encoded = 0.0;
    const std::optional<int> status = runProgram(commandLine, [&](std::string_view line) {
        const double position = parseTime(line);
        if (position >= 0.0) {
            encoded = std::max(encoded, position);
            if (converter)
                converter->reportProgress(movie, position);
            return;
        }
        if (memoryLine.empty() && tellsOfMemoryShortage(line))
            memoryLine = line;
        lastLines.emplace_back(line);
        if (lastLines.size() > 3)
            lastLines.pop_front();
        if (converter)
            converter->reportLine(movie, "Encoder : " + widen(line));
    });
    // An encoder that the run's end stopped (or kept from starting) did not fail by itself;
    // one that had failed before the stop came did, whichever report arrives first.
    const bool endedByTheRun = launch_ == Launch::notTried || stopper_.interrupted();
    if (converter && !endedByTheRun) {
        const std::string file = movie ? movie->filePath() : std::string();
        if (!status) {
            converter->reportFailure(movie, VideoProgram::encoder,
                                     "The encoder could not be started for \"" + file + "\" (" +
                                         splitCommandLine(commandLine).front() + ")");
        } else if (*status != 0) {
            std::string reason =
                "The encoder failed on \"" + file + "\" (" +
                programEndText(fileNamePart(splitCommandLine(commandLine).front()), *status) + ")";
            // Its last words are usually a summary ("Conversion failed!"); memory running
            // short is the cause worth naming. A program killed from outside said nothing.
            if (!memoryLine.empty())
                reason += ": there was not enough memory (" + widen(memoryLine) + ")";
            else if (!lastLines.empty() && *status <= 128)
                reason += ": " + widen(lastLines.back());
            if (const std::string note = memoryLimitNote(); memoryLine.empty() && !note.empty())
                reason += "; " + note;
            converter->reportFailure(movie, VideoProgram::encoder, reason);
        }
    }
    // Judged even when the run's end has already stopped this runner: an encoder that ended
    // well may have done so because its input ended early, and the authoring program then
    // ends right after it.
    if (converter && status && *status == 0 && !converter->cancelled)
        if (const auto shortfall = encodingShortfall(movie, encoded))
            converter->reportFailure(movie, VideoProgram::encoder, *shortfall);
}

} // namespace mavora
