#pragma once
// How the command line hears of Ctrl-C, kill and a closed terminal.

#include <functional>

namespace mavora::cli {

// Blocks SIGINT, SIGTERM and SIGHUP in every thread started from now on and calls `onSignal`
// (on a thread of its own) when one of them arrives. Returns the signal handler's thread
// id holder; call once, early in main.
void handleStopSignals(std::function<void(int signal)> onSignal);

// Ends the program as `signal` would have, had nobody caught it.
[[noreturn]] void endBySignal(int signal);

// While one lives, the disc is being prepared and written, and a stop signal does not stop
// the run: a disc stopped half way through writing or blanking is lost (the window lets a
// burn that has begun run to its end too).
class DiscWorkUnderway {
public:
    DiscWorkUnderway();
    ~DiscWorkUnderway();
    DiscWorkUnderway(const DiscWorkUnderway&) = delete;
    DiscWorkUnderway& operator=(const DiscWorkUnderway&) = delete;

    // True when a stop signal that came now is to be let pass; the first one says why.
    static bool holdsStopSignal();
};

} // namespace mavora::cli
