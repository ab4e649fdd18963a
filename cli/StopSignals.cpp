#include "cli/StopSignals.h"

#include <csignal>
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

} // namespace mavora::cli
