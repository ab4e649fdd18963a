// The tools folder's ffmpeg: reading the older encoder's options, and its status lines.

#include "tools/ffmpeg/EncodeRequest.h"
#include "tools/ffmpeg/FieldDetection.h"
#include "tools/ffmpeg/StatsLine.h"

#include <algorithm>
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
              "scale=720:432,pad=720:576:0:72:black,fps=25"},
             {{"-s", "540x480", "-padleft", "90", "-padright", "90"},
              "scale=540:480,pad=720:480:90:0:black,fps=25"},
             {{"-s", "720x576", "-padtop", "0", "-padbottom", "0"}, "scale=720:576,fps=25"},
             {{"-padleft", "8", "-padright", "8"}, "pad=iw+16:ih+0:8:0:black,fps=25"},
             {{}, "fps=25"},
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
    const ParsedRequest parsed = parseEncodeRequest(
        {"-i",    "-my film.avi",    "-target",  "ntsc-dvd", "-b",         "4364k",      "-maxrate",
         "8000k", "-muxrate",        "10030800", "-ab",      "320k",       "-sws_flags", "bilinear",
         "-s",    "720x360",         "-padtop",  "60",       "-padbottom", "60",         "-aspect",
         "4:3",   "/run/mavora/fifo"});
    ASSERT_TRUE(parsed.request) << parsed.error;
    EXPECT_EQ(systemEncoderArguments(*parsed.request, "/usr/bin/ffmpeg"),
              (Arguments{"/usr/bin/ffmpeg",
                         "-nostdin",
                         "-y",
                         "-noautorotate",
                         "-i",
                         "./-my film.avi",
                         "-target",
                         "ntsc-dvd",
                         "-b:v",
                         "4364k",
                         "-maxrate:v",
                         "8000k",
                         "-sws_flags",
                         "bilinear",
                         "-vf",
                         "scale=720:360,pad=720:480:0:60:black,fps=30000/1001",
                         "-aspect",
                         "4:3",
                         "-rc_init_cplx",
                         "100",
                         "-muxrate",
                         "10030800",
                         "-b:a",
                         "320k",
                         "/run/mavora/fifo"}));
}

// An encode that shares the machine holds the decoder, the filters and the encoder to its
// share: -threads before the input is the decoder's, after it the encoder's.
TEST(EncodeTranslation, AThreadCountHoldsEveryStageOfTheEncode) {
    const ParsedRequest parsed =
        parseEncodeRequest({"-i", "a.avi", "-target", "pal-dvd", "-threads", "1", "/fifo"});
    ASSERT_TRUE(parsed.request) << parsed.error;
    const Arguments arguments = systemEncoderArguments(*parsed.request, "ffmpeg");
    const auto input = std::find(arguments.begin(), arguments.end(), "-i");
    ASSERT_NE(input, arguments.end());
    EXPECT_EQ(Arguments(arguments.begin(), input),
              (Arguments{"ffmpeg", "-nostdin", "-y", "-noautorotate", "-filter_threads", "1",
                         "-threads", "1"}));
    EXPECT_EQ(Arguments(arguments.end() - 3, arguments.end()),
              (Arguments{"-threads", "1", "/fifo"}));
    const ParsedRequest own = parseEncodeRequest({"-i", "a.avi", "/fifo"});
    ASSERT_TRUE(own.request);
    for (const std::string& argument : systemEncoderArguments(*own.request, "ffmpeg"))
        EXPECT_EQ(argument.find("threads"), std::string::npos);
}

TEST(EncodeTranslation, TurnedAndInterlacedSourcesGetTheirFilters) {
    struct Case {
        const char* what;
        const char* target;
        SourcePicture source;
        const char* filter;
        Arguments fieldOptions;
    };
    const Arguments interlacedTop = {"-flags", "+ilme+ildct", "-top", "1"};
    for (const Case& c : std::vector<Case>{
             {"progressive",
              "pal-dvd",
              {0, FieldOrder::progressive, 25},
              "scale=720:432,pad=720:576:0:72:black,fps=25",
              {}},
             {"turned clockwise",
              "pal-dvd",
              {90, FieldOrder::progressive, 30},
              "fps=25,transpose=clock,scale=720:432,pad=720:576:0:72:black",
              {}},
             {"turned back",
              "ntsc-dvd",
              {270, FieldOrder::progressive, 30},
              "transpose=cclock,scale=720:432,pad=720:576:0:72:black,fps=30000/1001",
              {}},
             {"upside down",
              "pal-dvd",
              {180, FieldOrder::progressive, 25},
              "hflip,vflip,scale=720:432,pad=720:576:0:72:black,fps=25",
              {}},
             {"576i top first",
              "pal-dvd",
              {0, FieldOrder::topFirst, 25},
              "scale=720:432:interl=1,pad=720:576:0:72:black,fps=25,setfield=tff",
              interlacedTop},
             {"480i bottom first",
              "ntsc-dvd",
              {0, FieldOrder::bottomFirst, 30000.0 / 1001},
              "scale=720:432:interl=1,pad=720:576:0:72:black,fps=30000/1001,setfield=bff",
              {"-flags", "+ilme+ildct", "-top", "0"}},
             {"1080i60 onto PAL",
              "pal-dvd",
              {0, FieldOrder::topFirst, 30000.0 / 1001},
              "bwdif=mode=send_field:parity=tff:deint=all,fps=25,scale=720:432,pad=720:576:0:72:"
              "black",
              {}},
             {"576i onto NTSC",
              "ntsc-dvd",
              {0, FieldOrder::bottomFirst, 25},
              "bwdif=mode=send_field:parity=bff:deint=all,fps=30000/1001,scale=720:432,pad=720:576:"
              "0:72:black",
              {}},
             {"turned fields",
              "pal-dvd",
              {90, FieldOrder::topFirst, 25},
              "bwdif=mode=send_field:parity=tff:deint=all,fps=25,transpose=clock,scale=720:432,"
              "pad=720:576:0:72:black",
              {}},
         }) {
        SCOPED_TRACE(c.what);
        const ParsedRequest parsed =
            parseEncodeRequest({"-i", "in.mp4", "-target", c.target, "-s", "720x432", "-padtop",
                                "72", "-padbottom", "72", "out"});
        ASSERT_TRUE(parsed.request) << parsed.error;
        EXPECT_EQ(videoFilter(*parsed.request, c.source), c.filter);
        const Arguments arguments = systemEncoderArguments(*parsed.request, "ffmpeg", c.source);
        const auto flags = std::find(arguments.begin(), arguments.end(), "-flags");
        EXPECT_EQ(Arguments(flags, flags == arguments.end() ? flags : flags + 4), c.fieldOptions);
    }
}

TEST(EncodeTranslation, QualityTuningPassesThroughWhenItIsAnEncoderOption) {
    const ParsedRequest parsed =
        parseEncodeRequest({"-i", "in.avi", "-target", "pal-dvd", "-trellis", "1", "-mbd", "rd",
                            "-dc", "10", "-bf", "2", "-intra_matrix", "8,16,19", "out"});
    ASSERT_TRUE(parsed.request) << parsed.error;
    const Arguments arguments = systemEncoderArguments(*parsed.request, "ffmpeg");
    const Arguments tail(arguments.end() - 11, arguments.end());
    EXPECT_EQ(tail, (Arguments{"-trellis", "1", "-mbd", "rd", "-dc", "10", "-bf", "2",
                               "-intra_matrix", "8,16,19", "./out"}));
    for (const Arguments& bad : std::vector<Arguments>{{"-trellis", "-1"},
                                                       {"-mbd", "rd;rm"},
                                                       {"-mbd", "RD x"},
                                                       {"-dc", "ten"},
                                                       {"-intra_matrix", "8 16"}}) {
        Arguments request = {"-i", "in.avi"};
        request.insert(request.end(), bad.begin(), bad.end());
        request.push_back("out");
        EXPECT_FALSE(parseEncodeRequest(request).request) << bad[0] << " " << bad[1];
    }
}

TEST(EncodeTranslation, ASourcePictureToldByTheCallerIsReadOrRefused) {
    struct Case {
        const char* text;
        bool valid;
        int rotation;
        FieldOrder fields;
        double rate;
    };
    const Case cases[] = {
        {"0:progressive:25/1", true, 0, FieldOrder::progressive, 25.0},
        {"90:tff:30000/1001", true, 90, FieldOrder::topFirst, 30000.0 / 1001},
        {"270:bff:50/1", true, 270, FieldOrder::bottomFirst, 50.0},
        {"180:unknown:0/0", true, 180, FieldOrder::unknown, 0.0},
        {"45:tff:25/1", false, 0, FieldOrder::unknown, 0.0},
        {"360:tff:25/1", false, 0, FieldOrder::unknown, 0.0},
        {"-90:tff:25/1", false, 0, FieldOrder::unknown, 0.0},
        {"90:top:25/1", false, 0, FieldOrder::unknown, 0.0},
        {"90:tff:25", false, 0, FieldOrder::unknown, 0.0},
        {"90:tff", false, 0, FieldOrder::unknown, 0.0},
        {"90:tff:25/1 -y", false, 0, FieldOrder::unknown, 0.0},
        {"", false, 0, FieldOrder::unknown, 0.0},
    };
    for (const Case& c : cases) {
        const auto source = readSourcePicture(c.text);
        ASSERT_EQ(source.has_value(), c.valid) << c.text;
        const ParsedRequest parsed =
            parseEncodeRequest({"-i", "in.mp4", "-source_picture", c.text, "out.mpg"});
        EXPECT_EQ(parsed.request.has_value(), c.valid || std::string(c.text).empty()) << c.text;
        if (!source)
            continue;
        EXPECT_EQ(source->rotation, c.rotation) << c.text;
        EXPECT_EQ(source->fieldOrder, c.fields) << c.text;
        EXPECT_DOUBLE_EQ(source->frameRate, c.rate) << c.text;
    }
}

TEST(FieldDetection, IdetsSummaryGivesTheFieldOrder) {
    struct Case {
        const char* output;
        FieldOrder order;
    };
    // Summaries as ffmpeg 5.1's idet prints them at the end of a run.
    for (const Case& c : std::vector<Case>{
             {"[Parsed_idet_0 @ 0x55] Single frame detection: TFF: 40 BFF: 0 Progressive: 2 "
              "Undetermined: 8\n[Parsed_idet_0 @ 0x55] Multi frame detection: TFF: 49 BFF: 0 "
              "Progressive: 0 Undetermined: 1\n",
              FieldOrder::topFirst},
             {"[Parsed_idet_0 @ 0x1] Multi frame detection: TFF:     0 BFF:    50 Progressive:     "
              "0 Undetermined:     0\n",
              FieldOrder::bottomFirst},
             {"[Parsed_idet_0 @ 0x1] Multi frame detection: TFF: 3 BFF: 1 Progressive: 96 "
              "Undetermined: 0\n",
              FieldOrder::progressive},
             {"[Parsed_idet_0 @ 0x1] Multi frame detection: TFF: 2 BFF: 0 Progressive: 0 "
              "Undetermined: 98\n",
              FieldOrder::progressive},
             {"in.avi: Invalid data found when processing input\n", FieldOrder::progressive},
         })
        EXPECT_EQ(readFieldDetection(c.output), c.order) << c.output;
}

// The kept streams in the disc's order: each mapped from the input, copied or encoded.
TEST(EncodeTranslation, EveryKeptStreamIsMappedWithWhatItBecomes) {
    const ParsedRequest parsed =
        parseEncodeRequest({"-i", "film.mkv", "-target", "pal-dvd", "-ab", "320k", "-streams",
                            "v1,a3=ac3:2:320000,a2=copy,s5=copy,s4=dvdsub:1920x1080", "/fifo"});
    ASSERT_TRUE(parsed.request) << parsed.error;
    const Arguments sound = {"-b:a",    "320k", "-map",   "0:3",    "-map",    "0:2",
                             "-map",    "0:5",  "-map",   "0:4",    "-c:a:0",  "ac3",
                             "-ac:a:0", "2",    "-b:a:0", "320000", "-ar:a:0", "48000",
                             "-c:a:1",  "copy", "-c:s:0", "copy",   "-c:s:1",  "dvdsub"};
    EXPECT_EQ(soundArguments(*parsed.request, 0), sound);
    // The same streams of another input, for the multiplex of a picture made in pieces.
    EXPECT_EQ(soundArguments(*parsed.request, 1)[3], "1:3");
    EXPECT_EQ(pictureMapArguments(*parsed.request, 0), (Arguments{"-map", "0:1"}));

    // In the whole command the picture is mapped after the input and the stream settings
    // follow the target's, which they override.
    const Arguments all = systemEncoderArguments(*parsed.request, "ffmpeg");
    const auto at = [&](const std::string& argument) {
        return std::find(all.begin(), all.end(), argument) - all.begin();
    };
    EXPECT_EQ(all[static_cast<size_t>(at("-i")) + 2], "-map");
    EXPECT_EQ(all[static_cast<size_t>(at("-i")) + 3], "0:1");
    EXPECT_LT(at("-target"), at("-c:a:0"));
    EXPECT_NE(std::search(all.begin(), all.end(), sound.begin(), sound.end()), all.end());

    // Without a list the encoder picks its own picture and sound, as before.
    const ParsedRequest plain = parseEncodeRequest({"-i", "film.mkv", "/fifo"});
    ASSERT_TRUE(plain.request);
    EXPECT_TRUE(soundArguments(*plain.request, 0).empty());
    EXPECT_EQ(soundArguments(*plain.request, 1), (Arguments{"-map", "1:a:0?"}));
    EXPECT_TRUE(pictureMapArguments(*plain.request, 0).empty());
    // A picture alone: no sound on the disc.
    const ParsedRequest silent = parseEncodeRequest({"-i", "film.mkv", "-streams", "v0", "/fifo"});
    ASSERT_TRUE(silent.request) << silent.error;
    EXPECT_TRUE(soundArguments(*silent.request, 1).empty());
    EXPECT_EQ(pictureMapArguments(*silent.request, 0), (Arguments{"-map", "0:0"}));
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
             {"-i", "a.avi", "-threads", "0", "out"},
             {"-i", "a.avi", "-threads", "65", "out"},
             {"-i", "a.avi", "-processors", "0", "out"},
             {"-i", "a.avi", "-processors", "4097", "out"},
             {"-i", "a.avi", "-processors", "4k", "out"},
             {"-i", "a.avi", "out1", "out2"},
             // Stream lists: a picture is needed, each kind within the DVD's limits, codecs
             // and rates the disc takes, nothing that could become another option.
             {"-i", "a.avi", "-streams", "", "out"},
             {"-i", "a.avi", "-streams", "a1=copy", "out"},
             {"-i", "a.avi", "-streams", "v0,v1", "out"},
             {"-i", "a.avi", "-streams", "v0,a1", "out"},
             {"-i", "a.avi", "-streams", "v0,a1=mp3:2:320000", "out"},
             {"-i", "a.avi", "-streams", "v0,a1=ac3:8:448000", "out"},
             {"-i", "a.avi", "-streams", "v0,a1=ac3:6:640000", "out"},
             {"-i", "a.avi", "-streams", "v0,a1=ac3:6:-448000", "out"},
             {"-i", "a.avi", "-streams", "v0,s1=srt", "out"},
             {"-i", "a.avi", "-streams", "v0,s1=dvdsub:0x0", "out"},
             {"-i", "a.avi", "-streams", "v0,x1=copy", "out"},
             {"-i", "a.avi", "-streams", "v0,a-1=copy", "out"},
             {"-i", "a.avi", "-streams", "v0,a1=copy -vf x", "out"},
             {"-i", "a.avi", "-streams", "v0,,a1=copy", "out"},
             {"-i", "a.avi", "-streams",
              "v0,a1=copy,a2=copy,a3=copy,a4=copy,a5=copy,a6=copy,a7=copy,a8=copy,a9=copy", "out"},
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
