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

    // True when a stop signal that came now is taken care of here: let pass while the disc
    // is being written (the first one says why), or turned into a stop of a burn whose
    // writing has not begun (BurnStopWindow).
    static bool holdsStopSignal();
};

// While one lives, a burn runs whose image may not yet reach the disc: a stop signal stops it
// through `stop` until `writing` is true; from then on the signal is let pass as
// DiscWorkUnderway does. Both are called on the signal thread.
class BurnStopWindow {
public:
    BurnStopWindow(std::function<bool()> writing, std::function<void()> stop);
    ~BurnStopWindow();
    BurnStopWindow(const BurnStopWindow&) = delete;
    BurnStopWindow& operator=(const BurnStopWindow&) = delete;
};

} // namespace mavora::cli
