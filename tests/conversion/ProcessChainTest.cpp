#include "process/ILProcessChain.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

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
