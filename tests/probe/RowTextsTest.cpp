// The texts of a video's rows in the video list.

#include "authoring/MovieRowTexts.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace mavora {
namespace {

// Checks the exact strings built for a video's rows, from single numbers up to a whole
// ILDVDAuthorMovie. The first tests feed edge values to the functions for duration, ratio, size,
// frame rate and clock; the last fills a movie's fields and expects the same wording in its name,
// length and detail rows. Spaces count, including the one that ends each duration text.
TEST(RowTexts, DurationCountsWholeHoursMinutesAndSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{
             {3725.4, "Duration : 1 hour 2 minutes 5 seconds "},
             {60.0, "Duration : 0 hour 1 minute 0 second "},
             {7322.9, "Duration : 2 hours 2 minutes 2 seconds "},
             {3599.999, "Duration : 0 hour 59 minutes 59 seconds "},
             {5400.04, "Duration : 1 hour 30 minutes 0 second "},
             {0.0, "Duration : 0 hour 0 minute 0 second "},
             {-5.0, "Duration : 0 hour 0 minute 0 second "},
             {std::numeric_limits<double>::quiet_NaN(), "Duration : 0 hour 0 minute 0 second "},
         })
        EXPECT_EQ(durationRowText(c.seconds), c.text) << c.seconds;
    // A value beyond any film must not hang the list.
    EXPECT_TRUE(
        durationRowText(std::numeric_limits<double>::infinity()).starts_with("Duration : "));
}

TEST(RowTexts, AspectRatioShowsFourByThreeOnlyNearIt) {
    // One form: the common shapes named, every ratio with two decimals.
    EXPECT_EQ(aspectRatioRowText(1.3333f), "Input aspect ratio : 4:3 (1.33)");
    EXPECT_EQ(aspectRatioRowText(4.0f / 3.0f), "Input aspect ratio : 4:3 (1.33)");
    // 1.34 is less than 0.007 away from 4:3 and still goes unnamed, while 1.78, about 0.002 from
    // 16:9, is named. Any change to the tolerance has to stay between these two.
    EXPECT_EQ(aspectRatioRowText(1.34f), "Input aspect ratio : 1.34");
    EXPECT_EQ(aspectRatioRowText(1.78f), "Input aspect ratio : 16:9 (1.78)");
    EXPECT_EQ(aspectRatioRowText(16.0f / 9.0f), "Input aspect ratio : 16:9 (1.78)");
    EXPECT_EQ(aspectRatioRowText(2.35f), "Input aspect ratio : 2.35");
    EXPECT_EQ(aspectRatioRowText(1.0f), "Input aspect ratio : 1.00");
}

TEST(RowTexts, FormatAndFrameRate) {
    EXPECT_EQ(videoFormatRowText(720, 576), "Input video format : 720x576");
    EXPECT_EQ(frameRateRowText(30000, 1001), "Frame per second : 29.97");
    EXPECT_EQ(frameRateRowText(25, 1), "Frame per second : 25");
    // A zero denominator must not be divided by; the numerator is shown as the rate.
    EXPECT_EQ(frameRateRowText(25, 0), "Frame per second : 25");
    // 24000/1001 is 23.976, rounded to two decimals, whereas whole rates such as 50/2 drop the
    // decimals.
    EXPECT_EQ(frameRateRowText(24000, 1001), "Frame per second : 23.98");
    EXPECT_EQ(frameRateRowText(50, 2), "Frame per second : 25");
    // The quotient is 2147483648, one more than a 32-bit signed integer can hold, so the division
    // has to be done in a wider type.
    EXPECT_EQ(frameRateRowText(std::numeric_limits<std::int32_t>::min(), -1),
              "Frame per second : 2147483648");
}

TEST(RowTexts, ALengthReadsAsAClock) {
    // Hours appear only once there are any, and minutes are padded only behind them: 750 s gives
    // 12:30, 3725.4 s gives 1:02:05. A negative length reads as zero.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0:00"},       {5.9, "0:05"},         {750.0, "12:30"},
        {3725.4, "1:02:05"}, {36000.0, "10:00:00"}, {-3.0, "0:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(clockText(seconds), text) << seconds;
}

TEST(RowTexts, AMovieGivesItsNameAndFourDetailRows) {
    ILDVDAuthorMovie movie("/home/ann/Videos/Holiday 2024.mkv");
    movie.videoDuration = 95.5;
    movie.videoWidth = 1280;
    movie.videoHeight = 720;
    movie.videoAspectRatio = 16.0f / 9.0f;
    movie.videoFrameRateNum = 30000;
    movie.videoFrameRateDen = 1001;
    EXPECT_EQ(movieRowText(movie), "Holiday 2024.mkv");
    // A backslash is part of the name.
    EXPECT_EQ(movieRowText(ILDVDAuthorMovie("/v/my\\clip.mp4")), "my\\clip.mp4");
    EXPECT_EQ(movieRowWithLengthText(movie), "Holiday 2024.mkv  (1:35)");
    movie.videoDuration = 0.0; // unreadable: the name alone
    EXPECT_EQ(movieRowWithLengthText(movie), "Holiday 2024.mkv");
    // Restores the length cleared above, which the duration row below needs.
    movie.videoDuration = 95.5;
    EXPECT_EQ(movieDetailRowTexts(movie),
              (std::array<std::string, 4>{
                  "Duration : 0 hour 1 minute 35 seconds ", "Input video format : 1280x720",
                  "Input aspect ratio : 16:9 (1.78)", "Frame per second : 29.97"}));
}

} // namespace
} // namespace mavora
