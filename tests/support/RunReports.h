#pragma once
// Collects what a conversion reports through the engine's slots, from whatever thread.

#include "engine/Mavora.h"

#include <mutex>
#include <string>
#include <vector>

namespace mavora::test {

struct RunReports {
    std::mutex mutex;
    int finished = 0;
    int cancelled = 0;
    bool ok = false;
    std::string text;
    std::vector<double> progress;
    std::vector<std::string> lines;

    // Fills the engine's conversion slots.
    void attach(Mavora& engine);
    // Runs that have ended, either way.
    int ends() {
        std::lock_guard lock(mutex);
        return finished + cancelled;
    }
};

} // namespace mavora::test
