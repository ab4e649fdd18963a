/*
 * Receives stop signals on a thread of its own, tells whether disc work holds one back, and can
 * end the process by one. DiscWorkUnderway objects count work that must run to its end, while a
 * BurnStopWindow covers a burn that can be stopped as long as its writing function returns false.
 * Both act through shared state while they live, and holdsStopSignal looks at the count first.
 */
#include "cli/StopSignals.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace mavora::cli {

void handleStopSignals(std::function<void(int signal)> onSignal) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP); // a closed terminal or a dropped ssh session
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, onSignal = std::move(onSignal)] {
        while (true) {
            int received = 0;
            if (sigwait(&signals, &received) == 0)
                onSignal(received);
        }
    }).detach();
}

void endBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // A blocked signal would stay pending after raise, so it is unblocked here, once the default
    // action is in place.
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    // Reached only if the signal did not end the process; SIGINT, number 2, gives status 130, as a
    // shell reports it.
    std::_Exit(128 + signal);
}

namespace {
std::atomic<int> discWork{0};
std::atomic<bool> discWorkNoted{false};

struct BurnWindow {
    std::function<bool()> writing;
    std::function<void()> stop;
};
std::mutex burnWindowMutex;
std::optional<BurnWindow> burnWindow;

void noteDiscWork() {
    // exchange returns the old value, so the notice is printed once however many signals arrive.
    if (!discWorkNoted.exchange(true))
        std::fprintf(stderr, "\nmavora-cli: The disc is being written and the burn runs to its "
                             "end: a disc stopped half way would be lost.\n");
}
} // namespace

BurnStopWindow::BurnStopWindow(std::function<bool()> writing, std::function<void()> stop) {
    std::lock_guard lock(burnWindowMutex);
    // There is one slot: a second window would replace the first, and the end of either empties
    // it, so windows must not overlap.
    burnWindow = BurnWindow{std::move(writing), std::move(stop)};
}

BurnStopWindow::~BurnStopWindow() {
    std::lock_guard lock(burnWindowMutex);
    burnWindow.reset();
}

DiscWorkUnderway::DiscWorkUnderway() {
    ++discWork;
}

DiscWorkUnderway::~DiscWorkUnderway() {
    --discWork;
}

bool DiscWorkUnderway::holdsStopSignal() {
    if (discWork > 0) {
        noteDiscWork();
        return true;
    }
    // Held while writing() and stop() run, so the window's destructor waits for them; neither may
    // create or destroy a window itself.
    std::lock_guard lock(burnWindowMutex);
    if (!burnWindow)
        return false;
    if (burnWindow->writing())
        noteDiscWork();
    else
        burnWindow->stop();
    return true;
}

} // namespace mavora::cli
