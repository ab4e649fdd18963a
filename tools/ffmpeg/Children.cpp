#include "tools/ffmpeg/Children.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mavora::tool {

namespace {

// The children that run, for the signal handler: a slot holds a process id or 0.
constexpr int childSlots = 128;
volatile sig_atomic_t children[childSlots] = {};
volatile sig_atomic_t pendingSignal = 0;

void forwardSignal(int signalNumber) {
    pendingSignal = signalNumber;
    for (int i = 0; i < childSlots; ++i)
        if (children[i] > 0)
            kill(children[i], signalNumber);
}

void remember(pid_t pid) {
    for (int i = 0; i < childSlots; ++i)
        if (children[i] == 0) {
            children[i] = pid;
            return;
        }
}

void forget(pid_t pid) {
    for (int i = 0; i < childSlots; ++i)
        if (children[i] == pid)
            children[i] = 0;
}

} // namespace

void writeText(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<size_t>(written));
    }
}

void forwardEndingSignals() {
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaction(signalNumber, &action, nullptr);
}

int endingSignal() {
    return pendingSignal;
}

pid_t startChild(const std::vector<std::string>& arguments, int input, int output, int error,
                 const std::vector<int>& passed) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The signals stay blocked until the child is remembered, so that none finds it missing.
    sigset_t ending, previous;
    sigemptyset(&ending);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&ending, signalNumber);
    sigprocmask(SIG_BLOCK, &ending, &previous);
    // We run a single thread, so the child may call anything before exec.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The encoder dies with us, whatever ends us (kill -9 included): an orphaned encoder
        // would go on writing into the run's pipe. We may have died before the call.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        struct sigaction standard = {};
        standard.sa_handler = SIG_DFL;
        for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
            sigaction(signalNumber, &standard, nullptr);
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        // The passed descriptors go out of the way first, so that placing one does not
        // overwrite another.
        const int firstFree = STDERR_FILENO + 1 + static_cast<int>(passed.size());
        std::vector<int> moved;
        for (const int fd : passed)
            moved.push_back(fcntl(fd, F_DUPFD_CLOEXEC, firstFree));
        if (input < 0)
            input = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (input >= 0 && input != STDIN_FILENO)
            dup2(input, STDIN_FILENO);
        if (output >= 0 && output != STDOUT_FILENO)
            dup2(output, STDOUT_FILENO);
        if (error >= 0 && error != STDERR_FILENO)
            dup2(error, STDERR_FILENO);
        for (size_t i = 0; i < moved.size(); ++i)
            if (moved[i] < 0 || dup2(moved[i], STDERR_FILENO + 1 + static_cast<int>(i)) < 0)
                _exit(127);
        // The descriptors of the other children's pipes must not keep them open.
        for (int fd = firstFree; fd < 1024; ++fd)
            close(fd);
        execve(arguments[0].c_str(), argv.data(), environ);
        const int failure = errno;
        writeText(STDERR_FILENO, "ffmpeg: cannot run the system encoder " + arguments[0] + ": ");
        writeText(STDERR_FILENO, std::strerror(failure));
        writeText(STDERR_FILENO, "\n");
        _exit(127);
    }
    if (pid > 0) {
        remember(pid);
        if (pendingSignal != 0)
            kill(pid, pendingSignal);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        std::fprintf(stderr, "ffmpeg: cannot run the system encoder %s: %s\n", arguments[0].c_str(),
                     std::strerror(errno));
    return pid;
}

int finishChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            forget(pid);
            return 127;
        }
    forget(pid);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

void signalChildren(int signalNumber) {
    for (int i = 0; i < childSlots; ++i)
        if (children[i] > 0)
            kill(children[i], signalNumber);
}

} // namespace mavora::tool
