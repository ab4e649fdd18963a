/*
 * Checks the estimate of the time a job has left, and its text, against reports at chosen moments.
 * The fixture starts an estimator before each test, and report() places a fraction at an offset
 * from that start, so results are exact: elapsed * (1 - x) / x. The estimator keeps a window of
 * recent reports that narrows as the fraction grows, and tells the largest estimate in it.
 * remainingTimeText() then turns seconds into words, or into nothing when there is no usable
 * number.
 */
#include "engine/ILTimeEstimer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace mavora {
namespace {

using namespace std::chrono_literals;

class TimeEstimerTest : public testing::Test {
protected:
    void SetUp() override { estimer.start(); }
    // Reports fraction x done `elapsed` after the start.
    void report(double x, std::chrono::duration<double> elapsed) {
        // Counting from startTime() keeps the real clock out: 0.25 done after 10 s gives 10 * 0.75
        // / 0.25 = 30 s.
        estimer.addProgressAt(
            x, estimer.startTime() +
                   std::chrono::duration_cast<ILTimeEstimer::Clock::duration>(elapsed));
    }

    ILTimeEstimer estimer;
};

TEST_F(TimeEstimerTest, NothingToTellBeforeTheFirstReportOrAfterStop) {
    ILTimeEstimer fresh;
    EXPECT_FALSE(fresh.active());
    EXPECT_EQ(fresh.remainingSeconds(), 0.0);
    EXPECT_TRUE(estimer.active());
    EXPECT_EQ(estimer.remainingSeconds(), 0.0);
    report(0.25, 10s);
    EXPECT_DOUBLE_EQ(estimer.remainingSeconds(), 30.0);
    estimer.stop();
    EXPECT_FALSE(estimer.active());
    EXPECT_EQ(estimer.remainingSeconds(), 0.0);
    EXPECT_EQ(estimer.sampleCount(), 0u);
}

TEST_F(TimeEstimerTest, ExtrapolatesLinearly) {
    report(0.5, 60s);
    EXPECT_DOUBLE_EQ(estimer.remainingSeconds(), 60.0);
    report(0.8, 100s);
    EXPECT_DOUBLE_EQ(estimer.remainingSeconds(), 25.0);
    report(1.0, 120s);
    EXPECT_DOUBLE_EQ(estimer.remainingSeconds(), 0.0);
}

TEST_F(TimeEstimerTest, TheWindowShrinksAsTheJobAdvances) {
    // The sizes fit the largest power of two not above 1 / x, at most 16: 0.07 gives 14.3, so 8.
    // The bounds belong to the larger window, as 0.125 still has 8 and 0.5 still has 2.
    const std::pair<double, size_t> cases[] = {{0.01, 16}, {0.0625, 16}, {0.07, 8}, {0.125, 8},
                                               {0.2, 4},   {0.25, 4},    {0.3, 2},  {0.5, 2},
                                               {0.51, 1},  {1.0, 1},     {1.01, 0}};
    for (const auto& [x, window] : cases) {
        estimer.start();
        // Twenty reports exceed the largest window, so the count shows the limit and not the
        // number of reports.
        for (int i = 1; i <= 20; ++i)
            report(x, std::chrono::seconds(i));
        EXPECT_EQ(estimer.sampleCount(), window) << x;
    }
}

TEST_F(TimeEstimerTest, GivesTheMostPessimisticRecentEstimate) {
    // Early on the worst of the window counts, however fast the latest report was.
    report(0.05, 100s); // 1900 s left
    report(0.06, 10s);  // fast: 156.7 s left
    EXPECT_DOUBLE_EQ(estimer.remainingSeconds(), 1900.0);
    // Past the half-way point only the latest report counts.
    report(0.6, 60s);
    EXPECT_DOUBLE_EQ(estimer.remainingSeconds(), 40.0);
    // Nothing older holds the estimate here: it rises to 300 * 0.25 / 0.75 = 100, then falls to 90
    // * 0.1 / 0.9 = 10.
    report(0.75, 300s);
    EXPECT_DOUBLE_EQ(estimer.remainingSeconds(), 100.0);
    report(0.9, 90s);
    EXPECT_DOUBLE_EQ(estimer.remainingSeconds(), 10.0);
}

TEST_F(TimeEstimerTest, AFractionAboveOneEmptiesTheWindow) {
    report(0.5, 10s);
    // The window for 1.2 has no room at all, so the sample of 0.5 goes too.
    report(1.2, 12s);
    EXPECT_EQ(estimer.sampleCount(), 0u);
    EXPECT_EQ(estimer.remainingSeconds(), 0.0);
}

TEST_F(TimeEstimerTest, AFractionThatTellsNothingAddsNoEstimate) {
    report(0.5, 10s);
    // Zero would divide by zero and a negative fraction would give a negative time. NaN fails
    // every ordered comparison, so a test for x <= 0 alone lets it through.
    for (const double x : {0.0, -0.1, std::nan("")})
        report(x, 20s);
    EXPECT_EQ(estimer.sampleCount(), 1u);
    EXPECT_DOUBLE_EQ(estimer.remainingSeconds(), 10.0);
    ILTimeEstimer onlyZero;
    onlyZero.start();
    onlyZero.addProgress(0.0);
    EXPECT_EQ(onlyZero.remainingSeconds(), 0.0);
    EXPECT_EQ(remainingTimeText(onlyZero.remainingSeconds()), "");
}

TEST_F(TimeEstimerTest, RealClockReports) {
    // The elapsed time is unknown here, so just its sign and finiteness can be checked.
    estimer.addProgress(0.5);
    EXPECT_EQ(estimer.sampleCount(), 1u);
    EXPECT_GE(estimer.remainingSeconds(), 0.0);
    EXPECT_TRUE(std::isfinite(estimer.remainingSeconds()));
}

TEST(RemainingTimeTextTest, Texts) {
    const double infinity = std::numeric_limits<double>::infinity();
    // Fractions of a second are cut, not rounded: 3725.9 is 3600 + 120 + 5. A positive time below
    // one second still gets a text, while zero, negative, infinite and NaN give none.
    const std::pair<double, std::string> cases[] = {
        {3725.9, "Remaining time : 1 hours 2 min 5 seconds"},
        {65, "Remaining time : 0 hours 1 min 5 seconds"},
        {1, "Remaining time : 0 hours 0 min 1 seconds"},
        {0.4, "Remaining time : 0 hours 0 min 0 seconds"},
        {3600, "Remaining time : 1 hours 0 min 0 seconds"},
        {359999.99, "Remaining time : 99 hours 59 min 59 seconds"},
        {0, ""},
        {-5, ""},
        {infinity, ""},
        {std::nan(""), ""}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(remainingTimeText(seconds), text) << seconds;
    // 1e300 fits no integer type, so a plain conversion would be undefined; what the text says is
    // left open.
    EXPECT_FALSE(remainingTimeText(1e300).empty());
}

} // namespace
} // namespace mavora
