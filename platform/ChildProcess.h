#pragma once
// One child program started from an argument vector (never through a shell), in a process
// group of its own, with standard output and standard error joined in one pipe and
// standard input reading nothing.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace mavora {

struct ChildOptions {
    std::vector<std::string> arguments;   // arguments[0] is the program
    std::vector<std::string> environment; // "NAME=value" entries added to ours
    bool captureOutput = true;            // false: output goes to /dev/null
    // Given descriptors become the child's standard input or output (a stage of a chain of
    // programs); the captured pipe then carries only standard error.
    int inputFd = -1;
    int outputFd = -1;
    // An open folder that becomes the child's working folder: a program given relative names
    // then writes into that very folder, whatever is renamed or linked in its path meanwhile.
    int workingFolderFd = -1;
};

class ChildProcess {
public:
    // Starts the program; nullopt when it cannot be started (missing, not executable).
    static std::optional<ChildProcess> start(const ChildOptions& options);
    // For tests: sees the arguments of every program about to be started, on the starting
    // thread. Set it while no program is being started; empty ends the watch.
    static void
    observeStarts(std::function<void(const std::vector<std::string>& arguments)> observer);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Ends a child still running (its whole group) and reaps it.
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    // Read end of the output pipe, or -1.
    int outputFd() const { return outputFd_; }
    // Closes our end of the output pipe.
    void closeOutput();

    // Waits for the child to end. Returns its exit status, or 128 + signal number.
    int wait();
    // Like wait, but gives up after the time limit and returns nullopt.
    std::optional<int> waitFor(std::chrono::milliseconds limit);
    // Waits until the child has exited without reaping it, so that its process group id
    // stays reserved; false when the limit ran out first (no limit: 0).
    bool waitUntilExited(std::chrono::milliseconds limit = std::chrono::milliseconds(0));
    // SIGTERM to the whole group, SIGKILL after the grace period, then reaps the child.
    // Returns the exit status.
    int terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));
    bool finished() const { return status_.has_value(); }

private:
    ChildProcess(pid_t pid, int outputFd) : pid_(pid), outputFd_(outputFd) {}
    std::optional<int> reap(bool block);

    pid_t pid_ = -1;
    int outputFd_ = -1;
    std::optional<int> status_;
};

// Ignores SIGPIPE for the whole program: a reader that goes away must never kill us.
void ignoreBrokenPipes();

} // namespace mavora
