/*
 * Hands out start places under one mutex: waitForTurn admits indexes in ascending order from 0,
 * and finished frees a place.
 */
#include "process/EncoderTurns.h"

namespace mavora {

bool EncoderTurns::waitForTurn(std::size_t index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || (index == next_ && running_ < atOnce_); });
    if (stopped_)
        return false;
    ++next_;
    ++running_;
    // The next index may already be waiting while places remain.
    changed_.notify_all();
    return true;
}

void EncoderTurns::finished() {
    std::lock_guard lock(mutex_);
    if (running_ > 0)
        --running_;
    changed_.notify_all();
}

void EncoderTurns::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

} // namespace mavora
