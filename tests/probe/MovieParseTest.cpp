// Reading the probe program's output, block by block, into a movie's facts and info lines.

#include "authoring/ILDVDAuthorMovie.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace mavora {
namespace {

using Lines = std::vector<std::string>;

// Hands the whole text to a fresh movie in one call, so its callers check line reading alone.
// Tests about block borders or reset call parseOutput themselves.
ILDVDAuthorMovie parsed(const std::string& output) {
    ILDVDAuthorMovie movie;
    movie.parseOutput(output);
    return movie;
}

TEST(MovieParse, SixInfoLinesSetTheFactsAndBecomeInfoLines) {
    const ILDVDAuthorMovie movie = parsed("ffmpeg info : videoWidth=720\r\n"
                                          "ffmpeg info : videoHeight=576\r\n"
                                          "ffmpeg info : videoAspectRatio=1.7778\r\n"
                                          "ffmpeg info : videoDuration=5400.04\r\n"
                                          "ffmpeg info : videoFrameRateNum=25\r\n"
                                          "ffmpeg info : videoFrameRateDen=1\r\n"
                                          "ffmpeg info : end\r\n");
    EXPECT_EQ(movie.videoWidth, 720);
    EXPECT_EQ(movie.videoHeight, 576);
    EXPECT_EQ(movie.videoAspectRatio, 1.7778f);
    // The expected number passes through float first: 5400.04f widened to double is
    // 5400.0400390625, which is not equal to the double 5400.04. The exact comparison therefore
    // holds only while the parser rounds to float before it stores the double.
    EXPECT_EQ(movie.videoDuration, static_cast<double>(5400.04f));
    EXPECT_EQ(movie.videoFrameRateNum, 25);
    EXPECT_EQ(movie.videoFrameRateDen, 1);
    // The lines carry the value as it was printed, so the duration stays 5400.04 here whatever
    // rounding the number got. The carriage returns are gone and the "end" line leaves no entry.
    EXPECT_EQ(movie.info,
              (Lines{"videoWidth 720", "videoHeight 576", "videoAspectRatio 1.7778",
                     "videoDuration 5400.04", "videoFrameRateNum 25", "videoFrameRateDen 1"}));
}

TEST(MovieParse, OnlyTheKnownLineFormsAreKept) {
    // Each rejected line misses a kept form by one detail: no '=', an unknown key, no blanks
    // around the colon, a blank before "Input", or two blanks instead of four before "Stream".
    const ILDVDAuthorMovie movie = parsed("ffmpeg info : no equals sign\n"
                                          "ffmpeg info : videoBitRate=4000\n"
                                          "ffmpeg info:videoWidth=99\n"
                                          "Input #0, avi, from 'a.avi':\n"
                                          " Input #1 with a blank in front\n"
                                          "  Duration: 00:01:30.00, start: 0.000000\n"
                                          "    Stream #0:0: Video: mpeg4\n"
                                          "  Stream #0:1: indented by two blanks only\n"
                                          "    Metadata:\n"
                                          "Output #0, dvd, to 'x':\n");
    EXPECT_EQ(movie.info,
              (Lines{"Input #0, avi, from 'a.avi':", "  Duration: 00:01:30.00, start: 0.000000",
                     "    Stream #0:0: Video: mpeg4"}));
    // The program's own duration line is shown, never read.
    EXPECT_EQ(movie.videoDuration, 0.0);
    // Still the start value, so the 99 behind the prefix without blanks was not taken as a fact
    // either.
    EXPECT_EQ(movie.videoWidth, 0);
    EXPECT_EQ(movie.videoAspectRatio, 1.0f);
}

TEST(MovieParse, ValuesReadAsFarAsTheyAreNumbers) {
    struct Case {
        std::string value;
        std::int32_t width;
    };
    // Leading blanks and a sign are accepted, and reading stops at the first character that is no
    // digit. Text without a number gives 0, and a value too large for 32 bits is held at the
    // maximum, 2147483647.
    for (const Case& c : std::vector<Case>{{"  640", 640},
                                           {"640px", 640},
                                           {"+640", 640},
                                           {"-2", -2},
                                           {"", 0},
                                           {"wide", 0},
                                           {"99999999999", 2147483647}}) {
        const ILDVDAuthorMovie movie = parsed("ffmpeg info : videoWidth=" + c.value + "\n");
        EXPECT_EQ(movie.videoWidth, c.width) << c.value;
        // The info line repeats the raw text even where the number read is 0; an empty value
        // leaves "videoWidth " with its trailing blank.
        EXPECT_EQ(movie.info, Lines{"videoWidth " + c.value});
    }
    // The blank is skipped and reading ends at the colon, which leaves 1.25.
    EXPECT_EQ(parsed("ffmpeg info : videoAspectRatio= 1.25:1\n").videoAspectRatio, 1.25f);
    EXPECT_EQ(parsed("ffmpeg info : videoDuration=N/A\n").videoDuration, 0.0);
    // The value runs to the end of the line, past further '=' signs.
    EXPECT_EQ(parsed("ffmpeg info : videoHeight=4=8\n").info, Lines{"videoHeight 4=8"});
}

TEST(MovieParse, AKeyThatComesTwiceKeepsItsLastValue) {
    const ILDVDAuthorMovie movie =
        parsed("ffmpeg info : videoWidth=320\nffmpeg info : videoWidth=640\n");
    EXPECT_EQ(movie.videoWidth, 640);
    // The fact is overwritten while the list grows, so info can hold two lines for one key.
    EXPECT_EQ(movie.info, (Lines{"videoWidth 320", "videoWidth 640"}));
}

TEST(MovieParse, LinesMayBreakAnywhereBetweenBlocks) {
    // A carriage return that ends one block and its line feed at the start of the next.
    ILDVDAuthorMovie split;
    split.parseOutput("ffmpeg info : videoWidth=720\r");
    split.parseOutput("\nffmpeg info : videoHeight=5");
    // The height arrives as "5" and "76". An unfinished line has to be held until its end comes,
    // or the height would be read as 5.
    split.parseOutput("76\r\n");
    EXPECT_EQ(split.info, (Lines{"videoWidth 720", "videoHeight 576"}));

    // The recorded output of a real probe, cut into blocks of every size, and with the
    // line ends of the original Windows build.
    std::string output =
        test::readFile(test::testSourceFolder() + "/probe/fixtures/describe-mpeg2-16x9.txt");
    ASSERT_FALSE(output.empty());
    const ILDVDAuthorMovie whole = parsed(output);
    EXPECT_EQ(whole.videoWidth, 720);
    EXPECT_EQ(whole.videoHeight, 576);
    EXPECT_EQ(whole.videoAspectRatio, 1.7777778f);
    EXPECT_EQ(whole.videoDuration, static_cast<double>(1.010022f));
    EXPECT_EQ(whole.videoFrameRateNum, 25);
    EXPECT_EQ(whole.videoFrameRateDen, 1);
    // The indexes below go up to 3, so a shorter list has to stop the test here.
    ASSERT_EQ(whole.info.size(), 10u);
    EXPECT_EQ(whole.info[0], "Input #0, mpeg, from 'clip.mpg':");
    EXPECT_TRUE(whole.info[2].starts_with("    Stream #0:0[0x1e0]: Video: mpeg2video"));
    EXPECT_TRUE(whole.info[3].starts_with("    Stream #0:1[0x1c0]: Audio: mp2"));

    std::string crlf;
    for (const char c : output)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& text : {output, crlf}) {
        // Size 1 puts a border between any two neighbouring bytes, including a carriage return and
        // its line feed. For the last block substr cuts the length to what is left.
        for (size_t block = 1; block <= 64; ++block) {
            ILDVDAuthorMovie movie;
            for (size_t at = 0; at < text.size(); at += block)
                movie.parseOutput(std::string_view(text).substr(at, block));
            ASSERT_EQ(movie.info, whole.info) << "blocks of " << block;
            ASSERT_EQ(movie.videoDuration, whole.videoDuration);
        }
    }
}

TEST(MovieParse, ResetRestoresTheFactsButKeepsPathAndInfo) {
    ILDVDAuthorMovie movie("/videos/a.mkv");
    movie.parseOutput("ffmpeg info : videoWidth=640\nffmpeg info : videoAspectRatio=2\n");
    movie.reset();
    EXPECT_EQ(movie.videoWidth, 0);
    EXPECT_EQ(movie.videoAspectRatio, 1.0f);
    EXPECT_EQ(movie.filePath(), "/videos/a.mkv");
    // reset leaves the lines in place, whereas a new probe of the same movie starts with an empty
    // list.
    EXPECT_EQ(movie.info.size(), 2u);

    const ILDVDAuthorMovie copy = movie;
    EXPECT_EQ(copy.info, movie.info);
    EXPECT_EQ(copy.filePath(), "/videos/a.mkv");
}

} // namespace
} // namespace mavora
