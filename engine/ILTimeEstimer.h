#pragma once
// Turns fraction-done reports into an estimate of the seconds still needed: one linear
// extrapolation per report, a window of the latest ones that shrinks as the job advances,
// and the most pessimistic of them as the answer.

#include <chrono>
#include <string>
#include <vector>

namespace mavora {

class ILTimeEstimer {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~ILTimeEstimer() = default;

    void start();
    void stop();
    // x is the fraction done (1.0 = finished). A fraction of 0 or less tells nothing about
    // the speed and adds no estimate.
    void addProgress(double fractionDone);
    // For tests: the same with a chosen moment.
    void addProgressAt(double fractionDone, Clock::time_point now);
    double remainingSeconds() const;

    bool active() const { return active_; }
    size_t sampleCount() const { return samples_.size(); }
    Clock::time_point startTime() const { return start_; }

private:
    Clock::time_point start_{};
    std::vector<double> samples_;
    bool active_ = false;
};

// "Remaining time : H hours M min S seconds", or empty when r is not above 0.
std::string remainingTimeText(double seconds);

} // namespace mavora
