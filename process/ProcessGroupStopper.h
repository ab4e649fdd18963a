#pragma once
// Lets one thread end the programs that other threads run and wait for: stop() asks their
// process groups to end (SIGTERM), and a group still there after a grace period is killed.

#include <chrono>
#include <mutex>
#include <vector>

namespace mavora {

class ProcessGroupStopper {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds grace{2000};

    // Ends the attached process groups; programs attached later are ended at once.
    void stop();
    // Lets the programs end on their own until `delay` has passed, then stops them (checked
    // by killOverdue, which the runner's wait calls).
    void stopAfter(std::chrono::milliseconds delay);
    bool stopped() const;
    // Whether stop() reached a program that was still running. A program that had already
    // ended on its own when the stop came was not ended by it: its failure is its own.
    bool interrupted() const;
    // Sends SIGKILL to the attached groups when stop() is older than the grace period, and
    // stops them once a stopAfter delay has passed.
    void killOverdue();

    // For programs that pass a stop on to their children themselves (the tools folder's
    // encoder): the SIGTERM goes to the program alone, since a child asked twice (by the
    // group's signal and by its parent) quits without finishing its output. The SIGKILL
    // after the grace period still goes to the whole group.
    void setLeaderPassesStopsOn(bool passes) { leaderPassesStopsOn_ = passes; }

    // The running program's group: attach after starting, detach before reaping.
    void attach(int pid);
    void detach(int pid);

private:
    void stopLocked();

    mutable std::mutex mutex_;
    std::vector<int> pids_;
    std::vector<int> asked_; // the groups sent their SIGTERM
    bool stopped_ = false;
    bool interrupted_ = false;
    bool leaderPassesStopsOn_ = false;
    Clock::time_point stoppedAt_{};
    bool stopPending_ = false;
    Clock::time_point stopDue_{};
};

} // namespace mavora
