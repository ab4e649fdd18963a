/*
 * Turns the stop signals into a flag that the write loops test between blocking calls.
 */
#include "StopSignals.h"

namespace cdrecord {

volatile std::sig_atomic_t stopRequested = 0;

namespace {

constexpr int stopSignals[] = {SIGTERM, SIGINT, SIGHUP};

void requestStop(int) {
    stopRequested = 1;
}

} // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART a blocked read or open fails with EINTR, so the caller gets to test the
    // flag.
    action.sa_flags = 0;
    for (const int signal : stopSignals)
        sigaction(signal, &action, nullptr);
}

sigset_t blockStopSignals() {
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    for (const int signal : stopSignals)
        sigaddset(&blocked, signal);
    sigprocmask(SIG_BLOCK, &blocked, &previous);
    // Taken out even if they were blocked before the call, or the wait would never see them.
    for (const int signal : stopSignals)
        sigdelset(&previous, signal);
    return previous;
}

} // namespace cdrecord
