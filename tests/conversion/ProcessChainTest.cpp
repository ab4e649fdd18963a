#include "process/EncoderTurns.h"
#include "process/ILProcessChain.h"
#include "tests/support/CommaLocale.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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
        std::vector<size_t> order;
        size_t running = 0;
        size_t mostRunning = 0;
        std::vector<std::thread> encoders;
        // Asked for in the wrong order: the turns still come in list order.
        for (size_t i = 5; i-- > 0;)
            encoders.emplace_back([&, i] {
                ASSERT_TRUE(turns.waitForTurn(i));
                {
                    std::lock_guard lock(mutex);
                    order.push_back(i);
                    mostRunning = std::max(mostRunning, ++running);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                {
                    std::lock_guard lock(mutex);
                    --running;
                }
                turns.finished();
            });
        for (std::thread& encoder : encoders)
            encoder.join();
        EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4})) << atOnce;
        EXPECT_EQ(mostRunning, atOnce);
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
