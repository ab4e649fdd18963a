#include "process/ProcessGroupStopper.h"

#include <algorithm>
#include <csignal>
#include <sys/wait.h>

namespace mavora {

namespace {

// A child that has not ended yet; one that has ended is looked at without being reaped.
bool stillRunning(int pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

} // namespace

void ProcessGroupStopper::stop() {
    std::lock_guard lock(mutex_);
    stopLocked();
}

void ProcessGroupStopper::stopLocked() {
    if (!stopped_) {
        stopped_ = true;
        stoppedAt_ = Clock::now();
    }
    // One SIGTERM a group: a program asked again while it is ending (the encoder writing
    // its last packets) takes the second request as "quit at once".
    for (const int pid : pids_) {
        if (std::find(asked_.begin(), asked_.end(), pid) != asked_.end())
            continue;
        asked_.push_back(pid);
        interrupted_ = interrupted_ || stillRunning(pid);
        kill(leaderPassesStopsOn_ ? pid : -pid, SIGTERM);
    }
}

void ProcessGroupStopper::stopAfter(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    if (stopped_ || stopPending_)
        return;
    stopPending_ = true;
    stopDue_ = Clock::now() + delay;
}

bool ProcessGroupStopper::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

bool ProcessGroupStopper::interrupted() const {
    std::lock_guard lock(mutex_);
    return interrupted_;
}

void ProcessGroupStopper::killOverdue() {
    std::lock_guard lock(mutex_);
    if (!stopped_ && stopPending_ && Clock::now() >= stopDue_)
        stopLocked();
    if (!stopped_ || Clock::now() - stoppedAt_ < grace)
        return;
    for (const int pid : pids_)
        kill(-pid, SIGKILL);
}

void ProcessGroupStopper::attach(int pid) {
    std::lock_guard lock(mutex_);
    pids_.push_back(pid);
    if (stopped_) {
        interrupted_ = true;
        asked_.push_back(pid);
        kill(leaderPassesStopsOn_ ? pid : -pid, SIGTERM);
    }
}

void ProcessGroupStopper::detach(int pid) {
    std::lock_guard lock(mutex_);
    pids_.erase(std::remove(pids_.begin(), pids_.end(), pid), pids_.end());
    asked_.erase(std::remove(asked_.begin(), asked_.end(), pid), asked_.end());
}

} // namespace mavora
