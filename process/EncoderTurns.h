#pragma once
// The order in which the encoders of a conversion start: one after the other in list order,
// and at most so many at once. The next encoder starts as soon as a place is free, before
// the authoring program reaches its video, so that its start and the end of the one before
// overlap (its output waits in the relay's ahead buffer).

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace mavora {

class EncoderTurns {
public:
    explicit EncoderTurns(std::size_t atOnce) : atOnce_(atOnce > 0 ? atOnce : 1) {}

    // Blocks until every encoder before `index` has had its turn and fewer than `atOnce`
    // run. False once stop() was called: the encoder must not start.
    bool waitForTurn(std::size_t index);
    // An encoder that had its turn has ended (or could not start): its place is free.
    void finished();
    // Ends every wait now and later: the run is over.
    void stop();

private:
    const std::size_t atOnce_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;
    std::size_t running_ = 0;
    bool stopped_ = false;
};

} // namespace mavora
