#include "process/ProcessGroupStopper.h"

#include <algorithm>
#include <csignal>

namespace mavora {

void ProcessGroupStopper::stop() {
    std::lock_guard lock(mutex_);
    stopLocked();
}

void ProcessGroupStopper::stopLocked() {
    if (!stopped_) {
        stopped_ = true;
        stoppedAt_ = Clock::now();
    }
    for (const int pid : pids_)
        kill(-pid, SIGTERM);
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
    if (stopped_)
        kill(-pid, SIGTERM);
}

void ProcessGroupStopper::detach(int pid) {
    std::lock_guard lock(mutex_);
    pids_.erase(std::remove(pids_.begin(), pids_.end(), pid), pids_.end());
}

} // namespace mavora
