#pragma once
// SIGTERM, SIGINT and SIGHUP during a write: both writers stop, clean up and report, rather
// than die with a half-written disc or image.

#include <csignal>

namespace cdrecord {

// Set once a stop signal has come.
extern volatile std::sig_atomic_t stopRequested;

// From now on the stop signals set stopRequested; blocking calls return with EINTR on them
// instead of going on.
void catchStopSignals();

// Blocks the stop signals; returns the mask to wait with (ppoll), under which they come
// through, so that one can never slip in just before a blocking call.
sigset_t blockStopSignals();

} // namespace cdrecord
