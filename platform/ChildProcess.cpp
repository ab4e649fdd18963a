#include "platform/ChildProcess.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace mavora {

namespace {

int decodeStatus(int raw) {
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw))
        return 128 + WTERMSIG(raw);
    return 255;
}

// Our environment with the given entries put in place of (or beside) our own.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& additions) {
    std::vector<std::string> merged;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view current(*entry);
        const std::string_view name = current.substr(0, current.find('='));
        bool replaced = false;
        for (const std::string& addition : additions)
            if (std::string_view(addition).substr(0, addition.find('=')) == name)
                replaced = true;
        if (!replaced)
            merged.emplace_back(current);
    }
    merged.insert(merged.end(), additions.begin(), additions.end());
    return merged;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// The program a name stands for: a name with a slash as it is, another one looked up in
// PATH as the shell would. Empty when there is none to run.
std::string programPath(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        // Made absolute here: the child may start in another working folder.
        char here[PATH_MAX];
        if (name.front() == '/' || !getcwd(here, sizeof here))
            return name;
        return std::string(here) + "/" + name;
    }
    const char* path = std::getenv("PATH");
    std::string_view folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        folders.remove_prefix(colon + 1);
    }
}

void redirect(int from, int to) {
    if (from != to)
        dup2(from, to);
    else
        fcntl(to, F_SETFD, 0); // keep it open across exec
}

void openOnto(const char* path, int flags, int to) {
    const int fd = open(path, flags);
    if (fd >= 0 && fd != to) {
        dup2(fd, to);
        close(fd);
    }
}

// In the child between fork and exec: only async-signal-safe calls. The child leads a
// process group of its own (so a stop reaches its children too), is killed when the thread
// that started it ends (its parent dies or is killed), and starts with default signals.
[[noreturn]] void becomeProgram(const ChildOptions& options, const char* program, char** argv,
                                char** envp, int outputWrite, int failureWrite, pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the line above: then nobody would send the signal.
    if (getppid() != parent)
        _exit(127);
    setpgid(0, 0);
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (const int signalNumber : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signalNumber, &standard, nullptr);
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    sigprocmask(SIG_SETMASK, &noneBlocked, nullptr);

    if (options.workingFolderFd >= 0 && fchdir(options.workingFolderFd) != 0) {
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(failureWrite, &error, sizeof error);
        _exit(127);
    }
    if (options.inputFd >= 0)
        redirect(options.inputFd, STDIN_FILENO);
    else
        openOnto("/dev/null", O_RDONLY, STDIN_FILENO);
    if (options.outputFd >= 0)
        redirect(options.outputFd, STDOUT_FILENO);
    if (options.captureOutput) {
        if (options.outputFd < 0)
            redirect(outputWrite, STDOUT_FILENO);
        redirect(outputWrite, STDERR_FILENO);
    } else {
        if (options.outputFd < 0)
            openOnto("/dev/null", O_WRONLY, STDOUT_FILENO);
        openOnto("/dev/null", O_WRONLY, STDERR_FILENO);
    }
    execve(program, argv, envp);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(failureWrite, &error, sizeof error);
    _exit(127);
}
} // namespace

void ignoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

namespace {
std::mutex startObserverMutex;
std::function<void(const std::vector<std::string>&)> startObserver;
} // namespace

void ChildProcess::observeStarts(
    std::function<void(const std::vector<std::string>& arguments)> observer) {
    std::lock_guard lock(startObserverMutex);
    startObserver = std::move(observer);
}

std::optional<ChildProcess> ChildProcess::start(const ChildOptions& options) {
    if (options.arguments.empty() || options.arguments.front().empty())
        return std::nullopt;
    {
        std::lock_guard lock(startObserverMutex);
        if (startObserver)
            startObserver(options.arguments);
    }
    // Everything the child needs is made here: between fork and exec it may only call
    // functions that are safe in a copy of a threaded program.
    const std::string program = programPath(options.arguments.front());
    if (program.empty())
        return std::nullopt;
    std::vector<std::string> arguments = options.arguments;
    std::vector<std::string> environment = mergedEnvironment(options.environment);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);

    int pipeFds[2] = {-1, -1};
    if (options.captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    // The child writes its errno here when exec fails; an exec that works closes it.
    int execFailure[2] = {-1, -1};
    if (pipe2(execFailure, O_CLOEXEC) != 0) {
        if (options.captureOutput) {
            close(pipeFds[0]);
            close(pipeFds[1]);
        }
        return std::nullopt;
    }

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
        becomeProgram(options, program.c_str(), argv.data(), envp.data(), pipeFds[1],
                      execFailure[1], parent);
    close(execFailure[1]);
    if (options.captureOutput)
        close(pipeFds[1]);
    int childError = 0;
    ssize_t got = -1;
    if (pid > 0) {
        do {
            got = read(execFailure[0], &childError, sizeof childError);
        } while (got < 0 && errno == EINTR);
    }
    close(execFailure[0]);
    if (pid < 0 || got > 0) {
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        if (options.captureOutput)
            close(pipeFds[0]);
        return std::nullopt;
    }
    return ChildProcess(pid, options.captureOutput ? pipeFds[0] : -1);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), outputFd_(other.outputFd_), status_(other.status_) {
    other.pid_ = -1;
    other.outputFd_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        if (pid_ > 0 && !status_)
            terminate();
        closeOutput();
        pid_ = other.pid_;
        outputFd_ = other.outputFd_;
        status_ = other.status_;
        other.pid_ = -1;
        other.outputFd_ = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !status_)
        terminate();
    closeOutput();
}

void ChildProcess::closeOutput() {
    if (outputFd_ >= 0) {
        close(outputFd_);
        outputFd_ = -1;
    }
}

std::optional<int> ChildProcess::reap(bool block) {
    if (status_ || pid_ <= 0)
        return status_;
    int raw = 0;
    pid_t result;
    do {
        result = waitpid(pid_, &raw, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == pid_)
        status_ = decodeStatus(raw);
    else if (result < 0)
        status_ = 255; // not our child any more: nothing left to wait for
    return status_;
}

int ChildProcess::wait() {
    return *reap(true);
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (auto status = reap(false))
            return status;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool ChildProcess::waitUntilExited(std::chrono::milliseconds limit) {
    if (status_ || pid_ <= 0)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        siginfo_t info{};
        const int options = WEXITED | WNOWAIT | (limit.count() > 0 ? WNOHANG : 0);
        const int result = waitid(P_PID, static_cast<id_t>(pid_), &info, options);
        if (result != 0 && errno == EINTR)
            continue;
        if (result != 0 || info.si_pid == pid_)
            return true; // exited (or not ours to wait for)
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int ChildProcess::terminate(std::chrono::milliseconds grace) {
    if (pid_ <= 0)
        return 255;
    if (status_)
        return *status_;
    // The leader is not reaped before the last kill, so its group id cannot be reused.
    kill(-pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < deadline) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid == pid_)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Whatever is left of the group, the leader included, goes now.
    kill(-pid_, SIGKILL);
    return *reap(true);
}

} // namespace mavora
