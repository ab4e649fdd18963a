#include "authoring/ILProcessChain.h"
#include "process/EncoderTurns.h"
#include "tests/support/CommaLocale.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace mavora;

TEST(ParseTime, ReadsSecondsAfterTimeEquals) {
    struct Case {
        const char* line;
        double seconds;
    };
    const Case cases[] = {
        {"frame=  25 fps=0.0 q=2.0 size=  1kB time=10.00 bitrate=1.0kbits/s", 10.0},
        {"time=12.48", 12.48},
        {"time=", 0.0},                      // nothing after it: progress 0
        {"size= 1kB time=N/A bitrate", 0.0}, // not a number: progress 0
        {"time=00:00:10.00 bitrate", 0.0},   // a clock reading stops at the colon
        {"Stream #0:0: Video: mpeg2video", -1.0},
        {"", -1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(parseTime(c.line), c.seconds) << c.line;
}

// The wizard runs in the user's locale; the encoder writes a point whatever it is.
TEST(ParseTime, ReadsADecimalPointUnderADecimalCommaLocale) {
    const test::CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma (de_DE.UTF-8) can be set up here";
    EXPECT_DOUBLE_EQ(parseTime("frame=  25 fps=0.0 q=2.0 size=  1kB time=12.50 bitrate"), 12.5);
    EXPECT_DOUBLE_EQ(parseTime("time=0.04"), 0.04);
}

TEST(EncoderTurns, StartInListOrderAndAtMostSoManyAtOnce) {
    for (const size_t atOnce : {size_t{1}, size_t{2}}) {
        EncoderTurns turns(atOnce);
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<size_t> order;
        size_t running = 0;
        size_t mostRunning = 0;
        const size_t encoderCount = 5;
        const auto encoder = [&](size_t i) {
            ASSERT_TRUE(turns.waitForTurn(i));
            {
                // Each keeps its turn until as many have run at once as may (or none is
                // left to come), so that the most at once is reached however the threads
                // are scheduled.
                std::unique_lock lock(mutex);
                order.push_back(i);
                mostRunning = std::max(mostRunning, ++running);
                changed.notify_all();
                EXPECT_TRUE(changed.wait_for(
                    lock, std::chrono::seconds(60),
                    [&] { return mostRunning >= atOnce || order.size() == encoderCount; }))
                    << "encoder " << i << " waited for a companion that never came";
                --running;
            }
            turns.finished();
        };
        // The later encoders ask first: none of them starts before the first one has.
        std::vector<std::thread> encoders;
        for (size_t i = 4; i > 0; --i)
            encoders.emplace_back(encoder, i);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        {
            std::lock_guard lock(mutex);
            EXPECT_TRUE(order.empty()) << atOnce;
        }
        encoders.emplace_back(encoder, 0);
        for (std::thread& thread : encoders)
            thread.join();
        EXPECT_EQ(mostRunning, atOnce);
        // One at a time the order is exact; two at once, a pair may note its start in
        // either order, but no encoder starts before the one two places earlier.
        ASSERT_EQ(order.size(), encoderCount);
        for (size_t position = 0; position < order.size(); ++position)
            EXPECT_LE(order[position], position + atOnce - 1) << atOnce;
    }
}

TEST(EncoderTurns, AStopEndsEveryWaitNowAndLater) {
    EncoderTurns turns(1);
    ASSERT_TRUE(turns.waitForTurn(0));
    std::atomic<int> refused{0};
    std::thread waiting([&] { refused += turns.waitForTurn(1) ? 0 : 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    turns.stop();
    waiting.join();
    EXPECT_FALSE(turns.waitForTurn(2));
    EXPECT_EQ(refused, 1);
}
