/*
 * Runs posted functions one at a time on the thread that calls runUntilStopped, and passes stop
 * signals to a callback on another thread. Whatever that callback wants done on the queue's thread
 * has to be posted.
 */
#include "cli/RunEvents.h"

#include <csignal>
#include <thread>

namespace mavora::cli {

void RunEvents::post(std::function<void()> event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    ready_.notify_one();
}

void RunEvents::runUntilStopped() {
    // Cleared on entry so that the queue can run again after a stop; events left over from the
    // last run come first.
    stopped_ = false;
    while (!stopped_) {
        std::function<void()> event;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return !events_.empty(); });
            event = std::move(events_.front());
            events_.pop_front();
        }
        event();
    }
}

void handleStopSignals(std::function<void(int signal)> onSignal) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP); // a closed terminal or a dropped ssh session
    // sigwait needs the signals blocked, and a new thread inherits this mask, so it is set before
    // the thread starts.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, onSignal = std::move(onSignal)] {
        while (true) {
            int received = 0;
            if (sigwait(&signals, &received) == 0)
                onSignal(received);
        }
    }).detach();
}

} // namespace mavora::cli
