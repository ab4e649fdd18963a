#pragma once
// How the command line hears of Ctrl-C, kill and a closed terminal.

#include <functional>

namespace mavora::cli {

// Blocks SIGINT, SIGTERM and SIGHUP in every thread started from now on and calls `onSignal`
// (on a thread of its own) when one of them arrives. Returns the signal handler's thread
// id holder; call once, early in main.
void handleStopSignals(std::function<void(int signal)> onSignal);

} // namespace mavora::cli
