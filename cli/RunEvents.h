#pragma once
// Hands what worker threads report to the command line's main thread, which prints and
// logs it, in the order it was reported.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace mavora::cli {

class RunEvents {
public:
    // Any thread: queue work for the main thread.
    void post(std::function<void()> event);
    // Main thread: runs queued events until one of them calls stop().
    void runUntilStopped();
    // Main thread (inside an event): ends runUntilStopped after this event.
    void stop() { stopped_ = true; }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> events_;
    bool stopped_ = false;
};

// Blocks SIGINT, SIGTERM and SIGHUP in every thread started from now on and calls `onSignal`
// (on a thread of its own) when one of them arrives. Returns the signal handler's thread
// id holder; call once, early in main.
void handleStopSignals(std::function<void(int signal)> onSignal);

} // namespace mavora::cli
