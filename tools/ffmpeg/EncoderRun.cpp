#include "tools/ffmpeg/EncoderRun.h"

#include "tools/ffmpeg/StatsLine.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mavora::tool {

namespace {

volatile sig_atomic_t encoderPid = 0;
volatile sig_atomic_t pendingSignal = 0;

// A signal meant for us (alone or with our group) reaches the encoder too; the encoder
// then ends and we return its status.
void forwardSignal(int signalNumber) {
    if (encoderPid > 0)
        kill(encoderPid, signalNumber);
    else
        pendingSignal = signalNumber;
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

} // namespace

int runSystemEncoder(const EncodeRequest& request) {
    const std::string encoder = systemEncoderPath();
    if (access(encoder.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "ffmpeg: cannot run the system encoder %s: %s\n", encoder.c_str(),
                     std::strerror(errno));
        return 127;
    }
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        std::perror("ffmpeg: pipe");
        return 127;
    }
    const std::vector<std::string> arguments = systemEncoderArguments(request, encoder);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    // The encoder stays in our process group: whoever ends our group ends it too.
    forwardEndingSignals();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, encoder.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        std::fprintf(stderr, "ffmpeg: cannot run the system encoder %s: %s\n", encoder.c_str(),
                     std::strerror(spawned));
        return 127;
    }
    encoderPid = pid;
    if (pendingSignal != 0)
        kill(pid, pendingSignal);

    passOutput(output[0]);
    close(output[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return 127;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

} // namespace mavora::tool
