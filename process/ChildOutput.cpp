#include "process/ChildOutput.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace mavora {

OutputEnd readChildOutput(ChildProcess& child, LineSplitter& splitter, ProcessGroupStopper* stopper,
                          std::chrono::milliseconds timeLimit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeLimit;
    const bool limited = timeLimit.count() > 0;
    char buffer[LineSplitter::bufferSize];
    OutputEnd end = OutputEnd::finished;
    while (true) {
        // Wake up now and then to enforce the time limit and the grace of a stopped run.
        int waitMs = stopper ? 250 : -1;
        if (limited) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                end = OutputEnd::timedOut;
                break;
            }
            waitMs = waitMs < 0 ? static_cast<int>(left.count())
                                : std::min<int>(waitMs, static_cast<int>(left.count()));
        }
        // Checked on every pass: a program that keeps printing never lets poll time out.
        if (stopper)
            stopper->killOverdue();
        pollfd ready{child.outputFd(), POLLIN, 0};
        const int result = poll(&ready, 1, waitMs);
        if (result < 0 && errno != EINTR)
            break;
        if (result <= 0)
            continue;
        const ssize_t count = read(child.outputFd(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        splitter.feed(std::string_view(buffer, static_cast<size_t>(count)));
    }
    splitter.finish();
    return end;
}

int reapChild(ChildProcess& child, ProcessGroupStopper* stopper) {
    if (stopper) {
        while (!child.waitUntilExited(std::chrono::milliseconds(250)))
            stopper->killOverdue();
        stopper->detach(child.pid());
    }
    child.waitUntilExited();
    // A program killed from outside leaves its own children (the encoders of a video in
    // pieces) dying or, worse, running: whatever is left of its group goes with it. The
    // leader, not yet reaped, keeps the group's number from being reused.
    const pid_t group = child.pid();
    if (group > 0)
        kill(-group, SIGKILL);
    const int status = child.wait();
    // They are gone before the run goes on (a second at most: SIGKILL cannot be refused).
    for (int wait = 0; group > 0 && wait < 200 && kill(-group, 0) == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return status;
}

} // namespace mavora
