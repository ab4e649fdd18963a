/*
 * Signals the process groups of a run's programs, SIGTERM first and SIGKILL once `grace` has
 * passed. One mutex guards the pid list and the stop state. Nothing here runs on a timer:
 * killOverdue() acts only when it is called.
 */
#include "process/RunStopper.h"

#include <algorithm>
#include <csignal>

namespace mavora {

void RunStopper::stop() {
    std::lock_guard lock(mutex_);
    // A repeated stop sends SIGTERM again but keeps the first time, so it cannot postpone SIGKILL.
    if (!stopped_) {
        stopped_ = true;
        stoppedAt_ = Clock::now();
    }
    for (const int pid : pids_)
        kill(-pid, SIGTERM);
}

bool RunStopper::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

void RunStopper::killOverdue() {
    std::lock_guard lock(mutex_);
    if (!stopped_ || Clock::now() - stoppedAt_ < grace)
        return;
    for (const int pid : pids_)
        kill(-pid, SIGKILL);
}

void RunStopper::attach(int pid) {
    std::lock_guard lock(mutex_);
    pids_.push_back(pid);
    // The stop's own loop has already run, so a late program gets its SIGTERM here.
    if (stopped_)
        kill(-pid, SIGTERM);
}

void RunStopper::detach(int pid) {
    std::lock_guard lock(mutex_);
    pids_.erase(std::remove(pids_.begin(), pids_.end(), pid), pids_.end());
}

} // namespace mavora
