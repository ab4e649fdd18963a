#include "platform/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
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

    int pipeFds[2] = {-1, -1};
    if (options.captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.inputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.inputFd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.outputFd, STDOUT_FILENO);
    if (options.captureOutput) {
        if (options.outputFd < 0)
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    } else {
        if (options.outputFd < 0)
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &noneBlocked);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> arguments = options.arguments;
    std::vector<std::string> environment = mergedEnvironment(options.environment);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);

    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (options.captureOutput)
        close(pipeFds[1]);
    if (error != 0) {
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
