/*
 * Records what the engine's callbacks deliver, each under the mutex that ends() also takes, so a
 * test can poll while another thread reports.
 */
#include "tests/support/RunReports.h"

namespace mavora::test {

// The slots keep a bare this: the RunReports must outlive their use.
void RunReports::attach(Mavora& engine) {
    engine.onConversionFinished = [this](bool success, std::string message) {
        std::lock_guard lock(mutex);
        ++finished;
        ok = success;
        text = message;
    };
    engine.onConversionCancelled = [this](std::string) {
        std::lock_guard lock(mutex);
        ++cancelled;
    };
    engine.onEncodeProgress = [this](double seconds) {
        std::lock_guard lock(mutex);
        progress.push_back(seconds);
    };
    engine.onEncoderLine = [this](std::string line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    };
}

} // namespace mavora::test
