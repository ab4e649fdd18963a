// The tools folder's ffmpeg: reading the older encoder's options, and its status lines.

#include "tools/ffmpeg/EncodeRequest.h"
#include "tools/ffmpeg/StatsLine.h"

#include <gtest/gtest.h>

namespace mavora::tool {
namespace {

using Arguments = std::vector<std::string>;

TEST(EncodeTranslation, BordersAndSizeBecomeOneScaleAndPadFilter) {
    struct Case {
        Arguments sizeOptions;
        const char* filter;
    };
    for (const Case& c : std::vector<Case>{
             {{"-s", "720x432", "-padtop", "72", "-padbottom", "72"},
              "scale=720:432,pad=720:576:0:72:black"},
             {{"-s", "540x480", "-padleft", "90", "-padright", "90"},
              "scale=540:480,pad=720:480:90:0:black"},
             {{"-s", "720x576", "-padtop", "0", "-padbottom", "0"}, "scale=720:576"},
             {{"-padleft", "8", "-padright", "8"}, "pad=iw+16:ih+0:8:0:black"},
             {{}, ""},
         }) {
        Arguments arguments = {"-i", "in.avi", "-target", "pal-dvd"};
        arguments.insert(arguments.end(), c.sizeOptions.begin(), c.sizeOptions.end());
        arguments.push_back("/tmp/fifo");
        const ParsedRequest parsed = parseEncodeRequest(arguments);
        ASSERT_TRUE(parsed.request) << parsed.error;
        EXPECT_EQ(videoFilter(*parsed.request), c.filter);
    }
}

TEST(EncodeTranslation, TheSystemEncoderGetsTodaysOptions) {
    const ParsedRequest parsed =
        parseEncodeRequest({"-i", "-my film.avi", "-target", "ntsc-dvd", "-b", "4364k", "-ab",
                            "320k", "-sws_flags", "bilinear", "-s", "720x360", "-padtop", "60",
                            "-padbottom", "60", "-aspect", "4:3", "/run/mavora/fifo"});
    ASSERT_TRUE(parsed.request) << parsed.error;
    EXPECT_EQ(
        systemEncoderArguments(*parsed.request, "/usr/bin/ffmpeg"),
        (Arguments{"/usr/bin/ffmpeg", "-nostdin", "-y", "-i", "./-my film.avi", "-target",
                   "ntsc-dvd", "-b:v", "4364k", "-b:a", "320k", "-sws_flags", "bilinear", "-vf",
                   "scale=720:360,pad=720:480:0:60:black", "-aspect", "4:3", "/run/mavora/fifo"}));
}

TEST(EncodeTranslation, CommandLinesItCannotCarryOutAreRefused) {
    for (const Arguments& arguments : std::vector<Arguments>{
             {"-i", "a.avi"},
             {"-target", "pal-dvd", "out"},
             {"-i", "a.avi", "-vcodec", "h264", "out"},
             {"-i", "a.avi", "out", "-s"},
             {"-i", "a.avi", "-s", "720", "out"},
             {"-i", "a.avi", "-s", "0x576", "out"},
             {"-i", "a.avi", "-padtop", "-8", "out"},
             {"-i", "a.avi", "-padtop", "8px", "out"},
             {"-i", "a.avi", "out1", "out2"},
         }) {
        const ParsedRequest parsed = parseEncodeRequest(arguments);
        EXPECT_FALSE(parsed.request) << ::testing::PrintToString(arguments);
        EXPECT_FALSE(parsed.error.empty());
    }
}

TEST(StatsLine, PositionsBecomeSecondsAndUnknownPositionsAreDropped) {
    struct Case {
        const char* line;
        std::optional<std::string> passed;
    };
    // Status lines as ffmpeg 5.1 prints them while encoding for a DVD.
    for (const Case& c : std::vector<Case>{
             {"frame=   52 fps=0.0 q=2.0 Lsize=     786kB time=00:00:02.01 bitrate=3196.8kbits/s "
              "dup=0 drop=8 speed=16.1x    ",
              "frame=   52 fps=0.0 q=2.0 Lsize=     786kB time=2.01 bitrate=3196.8kbits/s dup=0 "
              "drop=8 speed=16.1x    "},
             {"frame= 9 fps=0.0 q=0.0 size= 0kB time=01:02:03.50 bitrate=N/A",
              "frame= 9 fps=0.0 q=0.0 size= 0kB time=3723.50 bitrate=N/A"},
             {"size=     256kB time=00:00:10.00 bitrate= 209.7kbits/s speed=20x",
              "size=     256kB time=10.00 bitrate= 209.7kbits/s speed=20x"},
             {"frame=    0 fps=0.0 q=0.0 size=       0kB time=N/A bitrate=N/A speed=N/A", {}},
             {"frame=    1 fps=0.0 q=0.0 size=       0kB time=-577014:32:22.77 bitrate=N/A", {}},
             {"frame=    1 time=", {}},
             {"  Stream #0:0 -> #0:0 (h264 (native) -> mpeg2video (native))",
              "  Stream #0:0 -> #0:0 (h264 (native) -> mpeg2video (native))"},
             {"    title           : Showtime=8pm", "    title           : Showtime=8pm"},
         })
        EXPECT_EQ(rewriteStatsLine(c.line), c.passed) << c.line;
}

} // namespace
} // namespace mavora::tool
