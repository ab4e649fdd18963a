#pragma once
// Hands what worker threads report to the command line's main thread, which prints and
// logs it, in the order it was reported.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace mavora::cli {

class MainThreadQueue {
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

} // namespace mavora::cli
