/*
 * Estimates the time left in a job by assuming that the rest runs at the average speed since
 * start. Each report adds one extrapolation, and remainingSeconds gives the largest one kept, or 0
 * when stopped or without samples.
 */
#include "engine/ILTimeEstimer.h"

#include <algorithm>
#include <cmath>

namespace mavora {

void ILTimeEstimer::start() {
    samples_.clear();
    active_ = true;
    start_ = Clock::now();
}

void ILTimeEstimer::stop() {
    samples_.clear();
    active_ = false;
}

void ILTimeEstimer::addProgress(double fractionDone) {
    addProgressAt(fractionDone, Clock::now());
}

void ILTimeEstimer::addProgressAt(double x, Clock::time_point now) {
    if (!(x > 0.0))
        return;
    // The window: 16 samples up to 1/16 done, then 8, 4, 2, 1, and none past the end.
    int window = 16;
    // For x = 0.3 the window halves from 16 to 2 and stays there, as 1/2 is not below 0.3. Above
    // 1.0 it reaches 0, which ends the loop before the division and empties the samples.
    while (window > 0 && 1.0 / window < x)
        window /= 2;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // A quarter done after 60 s gives 0.75 * 60 / 0.25 = 180 s.
    samples_.push_back((1.0 - x) * elapsed / x);
    while (samples_.size() > static_cast<size_t>(window))
        samples_.erase(samples_.begin());
}

double ILTimeEstimer::remainingSeconds() const {
    if (samples_.empty() || !active_)
        return 0.0;
    double largest = samples_.front();
    for (const double sample : samples_)
        if (sample > largest)
            largest = sample;
    return largest;
}

std::string remainingTimeText(double r) {
    if (!(r > 0.0) || !std::isfinite(r))
        return {};
    r = std::min(r, 1e12); // beyond any real job; keeps the arithmetic in range
    // 3725 s becomes 1 hours 2 min 5 seconds; fractions are cut off.
    const long long hours = static_cast<long long>(r / 3600);
    const long long minutes = static_cast<long long>((r - hours * 3600.0) / 60);
    const long long seconds = static_cast<long long>(r - (hours * 3600.0 + minutes * 60.0));
    return "Remaining time : " + std::to_string(hours) + " hours " + std::to_string(minutes) +
           " min " + std::to_string(seconds) + " seconds";
}

} // namespace mavora
