#include "tools/ffmpeg/EncoderRun.h"

#include "tools/ffmpeg/FieldDetection.h"
#include "tools/ffmpeg/StatsLine.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mavora::tool {

namespace {

volatile sig_atomic_t encoderPid = 0;
volatile sig_atomic_t pendingSignal = 0;

// A signal meant for us (alone or with our group) reaches the encoder too, once: the encoder
// runs in a process group of its own (see startEncoder), so this is the only way a stop
// reaches it. The encoder then ends and we return its status. A signal that comes before
// the encoder has started is kept: the encoder is then stopped at once, or not started.
void forwardSignal(int signalNumber) {
    pendingSignal = signalNumber;
    if (encoderPid > 0)
        kill(encoderPid, signalNumber);
}

void forwardEndingSignals() {
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaction(signalNumber, &action, nullptr);
}

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<size_t>(written));
    }
}

// The banner's first line carries "Copyright", which the message list hides; the indented
// lines under it (build, configuration, library versions) are dropped here so that they do
// not fill the list either.
bool inBanner = false;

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
    if (const auto rewritten = rewriteStatsLine(line))
        writeAll(STDERR_FILENO, *rewritten + "\n");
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

std::string systemEncoderPath() {
    if (const char* configured = std::getenv("MAVORA_SYSTEM_FFMPEG"); configured && *configured)
        return configured;
    return MAVORA_SYSTEM_FFMPEG;
}

// Starts the system encoder with its standard error on a pipe; -1 when it cannot start.
pid_t startEncoder(const std::vector<std::string>& arguments, int& outputFd) {
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        std::perror("ffmpeg: pipe");
        return -1;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // We run a single thread, so the child may call anything before exec.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The encoder dies with us, whatever ends us (kill -9 included): an orphaned encoder
        // would go on writing into the run's pipe. We may have died before the call.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        // Out of our process group, so that a stop sent to the group reaches the encoder
        // once, through forwardSignal: a second signal makes it quit without finishing its
        // output ("Immediate exit requested"), a fourth without a word. A SIGKILL of the
        // group still ends it, through the death signal above.
        setpgid(0, 0);
        // The encoder ends by its own rules, not by our handlers; a stop that one of them
        // caught before this point ends it here (the encoder would never have heard of it).
        for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
            std::signal(signalNumber, SIG_DFL);
        if (pendingSignal != 0)
            _exit(128 + pendingSignal);
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        execve(arguments[0].c_str(), argv.data(), environ);
        const int error = errno;
        const char* what = std::strerror(error);
        writeAll(STDERR_FILENO, "ffmpeg: cannot run the system encoder " + arguments[0] + ": ");
        writeAll(STDERR_FILENO, what);
        writeAll(STDERR_FILENO, "\n");
        _exit(127);
    }
    close(output[1]);
    if (pid < 0) {
        close(output[0]);
        std::fprintf(stderr, "ffmpeg: cannot run the system encoder %s: %s\n", arguments[0].c_str(),
                     std::strerror(errno));
        return -1;
    }
    encoderPid = pid;
    if (pendingSignal != 0)
        kill(pid, pendingSignal);
    outputFd = output[0];
    return pid;
}

// Waits for the encoder; its exit status, 128 + the signal that ended it, or 127.
int finishEncoder(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return 127;
    encoderPid = 0;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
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

} // namespace

int runSystemEncoder(const EncodeRequest& request) {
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
    const SourcePicture source = inspectSource(encoder, request.input, request.sourcePicture);
    if (pendingSignal != 0)
        return 128 + pendingSignal;

    int outputFd = -1;
    const pid_t pid = startEncoder(systemEncoderArguments(request, encoder, source), outputFd);
    if (pid < 0)
        return 127;
    passOutput(outputFd);
    close(outputFd);
    return finishEncoder(pid);
}

} // namespace mavora::tool
