#include "tools/ffmpeg/EncoderRun.h"

#include "tools/ffmpeg/Children.h"
#include "tools/ffmpeg/ConverterRun.h"
#include "tools/ffmpeg/FieldDetection.h"
#include "tools/ffmpeg/PiecePlan.h"
#include "tools/ffmpeg/PieceRun.h"
#include "tools/ffmpeg/StatsLine.h"
#include "tools/ffmpeg/SubtitleConverter.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace mavora::tool {

namespace {

// The banner's first line carries "Copyright", which the message list hides; the indented
// lines under it (build, configuration, library versions) are dropped here so that they do
// not fill the list either.
bool inBanner = false;

// How much faster the disc plays than the source (a film sped up onto PAL).
double playbackSpeedOfRun = 1.0;

void passLine(const std::string& line) {
    if (line.empty())
        return;
    if (line.find("Copyright") != std::string::npos) {
        inBanner = true;
    } else if (inBanner && line.rfind("  ", 0) == 0) {
        return;
    } else {
        inBanner = false;
    }
    if (const auto rewritten = rewriteStatsLine(line, playbackSpeedOfRun))
        writeText(STDERR_FILENO, *rewritten + "\n");
}

// The encoder redraws its status line with bare carriage returns: each redraw becomes a
// line of its own.
void passOutput(int fd) {
    constexpr size_t longestLine = 65536;
    std::string line;
    char buffer[4096];
    while (true) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i) {
            const char c = buffer[i];
            if (c == '\r' || c == '\n') {
                passLine(line);
                line.clear();
            } else {
                line.push_back(c);
                if (line.size() >= longestLine) {
                    passLine(line);
                    line.clear();
                }
            }
        }
    }
    passLine(line);
}

// A length in seconds from the environment (for tests and measurements); 0 when unset.
double secondsFromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return 0.0;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    return *end == 0 && seconds > 0.0 && seconds < 1e6 ? seconds : 0.0;
}

std::string systemEncoderPath() {
    if (const char* configured = std::getenv("MAVORA_SYSTEM_FFMPEG"); configured && *configured)
        return configured;
    return MAVORA_SYSTEM_FFMPEG;
}

// Starts the system encoder with its output and standard error on a pipe; -1 when it
// cannot start.
pid_t startEncoder(const std::vector<std::string>& arguments, int& outputFd,
                   const std::vector<int>& passed = {}) {
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        std::perror("ffmpeg: pipe");
        return -1;
    }
    const pid_t pid = startChild(arguments, -1, output[1], output[1], passed);
    close(output[1]);
    if (pid < 0) {
        close(output[0]);
        return -1;
    }
    outputFd = output[0];
    return pid;
}

int finishEncoder(pid_t pid) {
    return finishChild(pid);
}

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    while (true) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        text.append(buffer, static_cast<size_t>(count));
    }
    return text;
}

// Looks at the first pictures when the stream does not say whether they are interlaced.
FieldOrder detectFieldOrder(const std::string& encoder, const std::string& input) {
    int outputFd = -1;
    const pid_t pid = startEncoder(fieldDetectionArguments(encoder, localFileUrl(input)), outputFd);
    if (pid < 0)
        return FieldOrder::progressive;
    const std::string output = readAll(outputFd);
    close(outputFd);
    if (finishEncoder(pid) != 0)
        return FieldOrder::progressive;
    return readFieldDetection(output);
}

SourcePicture inspectSource(const std::string& encoder, const std::string& input,
                            const std::string& known) {
    if (std::optional<SourcePicture> told = readSourcePicture(known)) {
        if (told->fieldOrder == FieldOrder::unknown)
            told->fieldOrder = detectFieldOrder(encoder, input);
        return *told;
    }
    const VideoFacts facts = probeMedia(input);
    SourcePicture source;
    if (!facts.isVideo)
        return source; // the encoder says what is wrong with it
    source.rotation = facts.rotation;
    if (facts.frameRateDen > 0)
        source.frameRate = static_cast<double>(facts.frameRateNum) / facts.frameRateDen;
    source.fieldOrder = facts.fieldOrder;
    if (source.fieldOrder == FieldOrder::unknown)
        source.fieldOrder = detectFieldOrder(encoder, input);
    return source;
}

// The last line of a text that is not empty, for a message.
std::string lastLine(const std::string& text) {
    size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos)
        return {};
    const size_t start = text.find_last_of("\r\n", end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

} // namespace

int convertedSubtitlesStatus(const EncodeRequest& request, int encoderStatus, int converterStatus) {
    if (encoderStatus != 0)
        return encoderStatus;
    // The encoder may stop reading once the picture has ended: the subtitles after it are
    // lost with it, which is no failure.
    if (converterStatus == 0 || converterStatus == 128 + SIGPIPE)
        return 0;
    // A converter that failed has said why; one that a signal ended has not.
    if (converterStatus > 128)
        std::fprintf(stderr, "ffmpeg: the subtitle converter of %s ended with signal %d\n",
                     printableName(request.input).c_str(), converterStatus - 128);
    return converterStatus;
}

int printSubtitleText(const std::string& input, int index) {
    const std::string encoder = systemEncoderPath();
    if (const std::string refusal = notARegularFile(input); !refusal.empty()) {
        std::fprintf(stderr, "ffmpeg: %s: %s\n", printableName(input).c_str(), refusal.c_str());
        return 1;
    }
    const std::vector<std::string> arguments = {encoder, "-nostdin",
                                                "-v",    "error",
                                                "-i",    localFileUrl(input),
                                                "-map",  "0:" + std::to_string(index),
                                                "-c:s",  "srt",
                                                "-f",    "srt",
                                                "pipe:1"};
    int output[2];
    int errors[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        std::perror("ffmpeg: pipe");
        return 1;
    }
    if (pipe2(errors, O_CLOEXEC) != 0) {
        std::perror("ffmpeg: pipe");
        close(output[0]);
        close(output[1]);
        return 1;
    }
    forwardEndingSignals();
    const pid_t pid = startChild(arguments, -1, output[1], errors[1]);
    close(output[1]);
    close(errors[1]);
    if (pid < 0) {
        close(output[0]);
        close(errors[0]);
        return 1;
    }
    // Subtitle text is small; its messages are read beside it so that neither pipe fills.
    std::string problems;
    std::thread errorReader([&] { problems = readAll(errors[0]); });
    const std::string text = readAll(output[0]);
    errorReader.join();
    close(output[0]);
    close(errors[0]);
    const int status = finishEncoder(pid);
    if (status != 0) {
        const std::string reason = lastLine(problems);
        std::fprintf(stderr, "ffmpeg: cannot read subtitle stream %d of %s%s%s\n", index,
                     printableName(input).c_str(), reason.empty() ? "" : ": ",
                     printableName(reason).c_str());
        return 1;
    }
    writeText(STDOUT_FILENO, text);
    return 0;
}

int runSystemEncoder(const EncodeRequest& given) {
    EncodeRequest request = given;
    const std::string encoder = systemEncoderPath();
    if (access(encoder.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "ffmpeg: cannot run the system encoder %s: %s\n", encoder.c_str(),
                     std::strerror(errno));
        return 127;
    }
    if (const std::string refusal = notARegularFile(request.input); !refusal.empty()) {
        std::fprintf(stderr, "ffmpeg: %s: %s\n", printableName(request.input).c_str(),
                     refusal.c_str());
        return 1;
    }
    forwardEndingSignals();
    markOtherColours(request);
    const SourcePicture source = inspectSource(encoder, request.input, request.sourcePicture);
    if (endingSignal() != 0)
        return 128 + endingSignal();
    // A film played at another speed is encoded whole: the pieces are cut at the disc's
    // times, which are then not the source's.
    const bool ownSpeed = playbackSpeed(request, source) == 1.0;
    if (request.processors > 0 && piecesAllowed(request) && ownSpeed) {
        const VideoFacts facts = probeMedia(request.input);
        PieceSettings settings;
        // Pieces are cut by time: a video whose time stamps may jump (a TV recording) is
        // encoded whole, as its length in time may not be its length in pictures.
        settings.durationSeconds =
            facts.isVideo && !facts.timeMayJump ? facts.durationSeconds : 0.0;
        settings.rate = discFrameRate(request, source);
        settings.groupPictures = filmRate(request, source) && request.target == "ntsc-dvd"
                                     ? filmGroupPictures
                                     : groupPictures(request);
        settings.processors = request.processors;
        settings.pieceSeconds = secondsFromEnvironment("MAVORA_PIECE_SECONDS");
        settings.leadInSeconds = secondsFromEnvironment("MAVORA_PIECE_LEAD_IN_SECONDS");
        const PiecePlan plan = planPieces(settings);
        if (!plan.pieces.empty())
            return runInPieces(request, encoder, source, plan);
    }

    playbackSpeedOfRun = playbackSpeed(request, source);
    ConverterRun converter;
    if (!converter.start(request, playbackSpeedOfRun))
        return 1;
    int outputFd = -1;
    const pid_t pid = startEncoder(systemEncoderArguments(request, encoder, source), outputFd,
                                   converter.passed());
    converter.encoderStarted();
    if (pid < 0)
        return 127;
    passOutput(outputFd);
    close(outputFd);
    const int status = finishEncoder(pid);
    return convertedSubtitlesStatus(request, status, converter.finish());
}

} // namespace mavora::tool
