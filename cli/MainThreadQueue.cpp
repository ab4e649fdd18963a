/*
 * A mutex-guarded queue of functions that one thread runs in the order they were posted, sleeping
 * while it is empty.
 */
#include "cli/MainThreadQueue.h"

namespace mavora::cli {

void MainThreadQueue::post(std::function<void()> event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    ready_.notify_one();
}

void MainThreadQueue::runUntilStopped() {
    stopped_ = false;
    while (!stopped_) {
        std::function<void()> event;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return !events_.empty(); });
            event = std::move(events_.front());
            events_.pop_front();
        }
        // Runs with the mutex released, so an event may itself post.
        event();
    }
}

} // namespace mavora::cli
