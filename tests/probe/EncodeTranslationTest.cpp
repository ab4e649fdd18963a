// The tools folder's ffmpeg: reading the older encoder's options, and its status lines.

#include "platform/SubpicturePalette.h"
#include "tools/ffmpeg/EncodeRequest.h"
#include "tools/ffmpeg/FieldDetection.h"
#include "tools/ffmpeg/PiecePlan.h"
#include "tools/ffmpeg/StatsLine.h"
#include "tools/ffmpeg/SubtitleConverter.h"
#include "tools/ffmpeg/SubtitlePictures.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace mavora::tool {
namespace {

using Arguments = std::vector<std::string>;

// The pad filter's frame is worked out from the options: with 432 lines and borders of 72 and 72
// it is 432 + 72 + 72 = 576 high, and the picture starts at left:top, here 0:72. Borders of zero
// leave the pad filter out, and without a size the pad is written relative to the input (iw+16 for
// 8 + 8). The frame rate comes from the target, so it stands even when no size option is given.
TEST(EncodeTranslation, BordersAndSizeBecomeOneScaleAndPadFilter) {
    struct Case {
        // Spliced in between the target and the output name, so a row holds only what differs from
        // the other rows.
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
        // An ASSERT leaves the whole test at once, so a refused command line is reported with its
        // error and the empty request is never dereferenced below.
        ASSERT_TRUE(parsed.request) << parsed.error;
        EXPECT_EQ(videoFilter(*parsed.request), c.filter);
    }
}

// The whole command is compared, order included. The input name begins with a dash and must come
// out as ./-my film.avi, or ffmpeg would take it for an option. The old names gain a stream letter
// (-b becomes -b:v, -ab becomes -b:a), and the rates must stay behind -target, whose presets they
// override.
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
    // Splits the command at the input, because ffmpeg applies an option to the file that follows
    // it.
    const auto input = std::find(arguments.begin(), arguments.end(), "-i");
    ASSERT_NE(input, arguments.end());
    EXPECT_EQ(Arguments(arguments.begin(), input),
              (Arguments{"ffmpeg", "-nostdin", "-y", "-noautorotate", "-filter_threads", "1",
                         "-threads", "1"}));
    // The encoder's thread count stands just before the output, the last argument.
    EXPECT_EQ(Arguments(arguments.end() - 3, arguments.end()),
              (Arguments{"-threads", "1", "/fifo"}));
    const ParsedRequest own = parseEncodeRequest({"-i", "a.avi", "/fifo"});
    ASSERT_TRUE(own.request);
    // Searching for the bare word catches both -threads and -filter_threads: when the caller gives
    // no count, ffmpeg is left to choose for all stages.
    for (const std::string& argument : systemEncoderArguments(*own.request, "ffmpeg"))
        EXPECT_EQ(argument.find("threads"), std::string::npos);
}

// Two decisions are checked together. Fields are kept only where the source is unturned and
// already at the target's rate: then the scaler works field by field and the encoder gets the
// interlace flags. Otherwise bwdif makes one frame of each field, so 25 interlaced frames become
// 50, and fps picks from those. Where many frames are dropped (30 to 25, 50 to 25) fps comes
// before the turning and scaling, which then have fewer frames to work on; from 30 to 30000/1001
// it stays last.
TEST(EncodeTranslation, TurnedAndInterlacedSourcesGetTheirFilters) {
    struct Case {
        const char* what;
        const char* target;
        // Rotation in degrees, field order, and frames (not fields) per second.
        SourcePicture source;
        // The size options are the same for all rows, so the pad is 432 + 144 = 576 high even for
        // the ntsc-dvd rows: it follows the request and not the target.
        const char* filter;
        // Empty means that -flags must not appear at all, which is what a progressive or
        // deinterlaced picture needs.
        Arguments fieldOptions;
    };
    // The -top value has to agree with setfield in the filter: 1 goes with tff, 0 with bff.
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
        // Takes -flags with its value and the -top pair behind it. When -flags is absent both ends
        // of the range are the same, which gives the empty list that the progressive rows expect.
        EXPECT_EQ(Arguments(flags, flags == arguments.end() ? flags : flags + 4), c.fieldOptions);
    }
}

// A film asked to keep its pictures: onto NTSC at its own 23.976 (the relay adds the
// pulldown flags) in groups of 12, onto PAL played at 25 with its sound sped up. Anything
// that is not film, or onto the other standard, is encoded as without the option.
TEST(EncodeTranslation, FilmKeepsEachOfItsPicturesOnceWhenAsked) {
    // The picture and the sound must change speed by the same factor or they drift apart. From
    // 23.976 onto PAL the speed is 25 / (24000/1001) = 25025/24000 = 1.042708; the picture's times
    // are multiplied by the inverse, 24000/25025, while atempo takes the speed itself. Going from
    // 24 to 23.976 slows down instead: 1000/1001 = 0.999001. The change of times comes first in
    // the chain, before turning, scaling and fps.
    struct Case {
        const char* what;
        const char* film;
        const char* target;
        // One row flags a 24 fps film as top field first, and its filter still has no bwdif: when
        // the film option applies, the pictures are taken as whole.
        SourcePicture source;
        const char* filter;
        Arguments rateAndGroup; // -r after -target, -g last
        const char* sound;      // -af, empty for none
        // 1.0 both for film kept at its own rate and for rows where the option does not apply.
        double speed;
    };
    constexpr double film = 24000.0 / 1001;
    for (const Case& c : std::vector<Case>{
             {"23.976 onto NTSC",
              "pulldown",
              "ntsc-dvd",
              {0, FieldOrder::progressive, film},
              "scale=720:432,fps=24000/1001",
              {"-r", "24000/1001", "-g", "12"},
              "",
              1.0},
             {"24 onto NTSC, taken as 23.976",
              "pulldown",
              "ntsc-dvd",
              {0, FieldOrder::progressive, 24},
              "setpts=PTS*1001/1000,scale=720:432,fps=24000/1001",
              {"-r", "24000/1001", "-g", "12"},
              "asetpts=PTS/0.999001,atempo=0.999001,asetpts=PTS+10/1000/TB",
              1000.0 / 1001},
             {"23.976 onto PAL",
              "speedup",
              "pal-dvd",
              {0, FieldOrder::progressive, film},
              "setpts=PTS*24000/25025,scale=720:432,fps=25",
              {"-r", "25"},
              "asetpts=PTS/1.042708,atempo=1.042708,asetpts=PTS+10/1000/TB",
              25.0 / film},
             {"24 onto PAL, flagged interlaced",
              "speedup",
              "pal-dvd",
              {0, FieldOrder::topFirst, 24},
              "setpts=PTS*24/25,scale=720:432,fps=25",
              {"-r", "25"},
              "asetpts=PTS/1.041667,atempo=1.041667,asetpts=PTS+10/1000/TB",
              25.0 / 24},
             {"23.976 turned onto PAL",
              "speedup",
              "pal-dvd",
              {90, FieldOrder::progressive, film},
              "setpts=PTS*24000/25025,transpose=clock,scale=720:432,fps=25",
              {"-r", "25"},
              "asetpts=PTS/1.042708,atempo=1.042708,asetpts=PTS+10/1000/TB",
              25.0 / film},
             {"repeat onto PAL",
              "repeat",
              "pal-dvd",
              {0, FieldOrder::progressive, film},
              "scale=720:432,fps=25",
              {},
              "",
              1.0},
             {"pulldown asked onto PAL",
              "pulldown",
              "pal-dvd",
              {0, FieldOrder::progressive, film},
              "scale=720:432,fps=25",
              {},
              "",
              1.0},
             {"speed-up asked onto NTSC",
              "speedup",
              "ntsc-dvd",
              {0, FieldOrder::progressive, film},
              "scale=720:432,fps=30000/1001",
              {},
              "",
              1.0},
             {"25 is not film",
              "speedup",
              "pal-dvd",
              {0, FieldOrder::progressive, 25},
              "scale=720:432,fps=25",
              {},
              "",
              1.0},
             {"29.97 is not film",
              "pulldown",
              "ntsc-dvd",
              {0, FieldOrder::progressive, 30000.0 / 1001},
              "scale=720:432,fps=30000/1001",
              {},
              "",
              1.0},
         }) {
        SCOPED_TRACE(c.what);
        // The caller's own -g 18 is in each row, to show when a film's group length replaces it
        // and when it is left to hold.
        const ParsedRequest parsed =
            parseEncodeRequest({"-i", "in.mkv", "-target", c.target, "-s", "720x432", "-film",
                                c.film, "-g", "18", "out"});
        ASSERT_TRUE(parsed.request) << parsed.error;
        EXPECT_EQ(videoFilter(*parsed.request, c.source), c.filter);
        // The speed is compared as a number of its own, since the sound filter's text is rounded
        // to six decimals.
        EXPECT_DOUBLE_EQ(playbackSpeed(*parsed.request, c.source), c.speed);
        const Arguments arguments = systemEncoderArguments(*parsed.request, "ffmpeg", c.source);
        // Gives the argument after the named one, or an empty string when the name is missing or
        // is the last argument, so a row without a sound filter can expect "".
        const auto option = [&](const char* name) {
            const auto at = std::find(arguments.begin(), arguments.end(), name);
            return at == arguments.end() || at + 1 == arguments.end() ? std::string() : at[1];
        };
        Arguments rateAndGroup;
        // The -r is looked for only directly behind the target's value. Anywhere else it would not
        // be collected, and the row would fail.
        if (const auto target = std::find(arguments.begin(), arguments.end(), "-target");
            target + 2 < arguments.end() && target[2] == "-r")
            rateAndGroup = {"-r", target[3]};
        // The last -g holds: a film's groups of 12 come after the caller's tuning.
        const auto lastGroup = std::find(arguments.rbegin(), arguments.rend(), "-g");
        // In a reversed range the index -1 is the next argument in the command, so this reads the
        // value of the last -g. The check against rbegin keeps it from reading past the end when
        // -g is the last argument. A value of 18 is the caller's own and is not recorded, so those
        // rows expect no group here.
        if (lastGroup != arguments.rend() && lastGroup != arguments.rbegin() &&
            lastGroup[-1] != "18")
            rateAndGroup.insert(rateAndGroup.end(), {"-g", lastGroup[-1]});
        EXPECT_EQ(rateAndGroup, c.rateAndGroup);
        EXPECT_EQ(option("-af"), c.sound);
        // Filtered sound cannot be copied, so the speed that gives a filter must also demand
        // encoding, and a speed of 1.0 must do neither.
        EXPECT_EQ(soundMustBeEncoded(c.speed), !std::string(c.sound).empty());
    }
    // An unknown way of treating film is refused and not quietly ignored; so is the option with no
    // value behind it.
    EXPECT_FALSE(parseEncodeRequest({"-i", "a.mkv", "-film", "slow", "out"}).request);
    EXPECT_FALSE(parseEncodeRequest({"-i", "a.mkv", "out", "-film"}).request);
}

// Tuning options reach the encoder unchanged and in the caller's order, placed last before the
// output so that they hold over what comes earlier. Their values are checked first, because they
// are copied into another program's command line.
TEST(EncodeTranslation, QualityTuningPassesThroughWhenItIsAnEncoderOption) {
    const ParsedRequest parsed =
        parseEncodeRequest({"-i", "in.avi", "-target", "pal-dvd", "-trellis", "1", "-mbd", "rd",
                            "-dc", "10", "-bf", "2", "-intra_matrix", "8,16,19", "out"});
    ASSERT_TRUE(parsed.request) << parsed.error;
    const Arguments arguments = systemEncoderArguments(*parsed.request, "ffmpeg");
    // Five options with their values and the output make 11 arguments. The relative name out gains
    // a ./ just as an input name beginning with a dash does.
    const Arguments tail(arguments.end() - 11, arguments.end());
    EXPECT_EQ(tail, (Arguments{"-trellis", "1", "-mbd", "rd", "-dc", "10", "-bf", "2",
                               "-intra_matrix", "8,16,19", "./out"}));
    // One bad value to a row: a minus sign, a semicolon, a capital with a space, a word where a
    // number belongs, and a list parted by a space where commas are needed.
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

// The text has three parts, rotation:order:rate, with the rate as a fraction. 30000/1001 gives
// 29.97, and 0/0 is accepted as an unknown rate and read as 0.0. Only quarter turns from 0 to 270
// pass; a rate without its denominator, a missing part or anything trailing makes the whole text
// invalid.
TEST(EncodeTranslation, ASourcePictureToldByTheCallerIsReadOrRefused) {
    struct Case {
        const char* text;
        // For refused rows the remaining fields are only fillers and are not compared.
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
        // Empty text is where the two functions differ: readSourcePicture gives nothing, while the
        // command line is still accepted, as if the caller knew nothing about the source.
        EXPECT_EQ(parsed.request.has_value(), c.valid || std::string(c.text).empty()) << c.text;
        if (!source)
            continue;
        EXPECT_EQ(source->rotation, c.rotation) << c.text;
        EXPECT_EQ(source->fieldOrder, c.fields) << c.text;
        EXPECT_DOUBLE_EQ(source->frameRate, c.rate) << c.text;
    }
}

// The multi frame line is enough on its own, and its numbers may be padded with spaces. A field
// order needs more than a lead over the progressive count: with TFF 2, Progressive 0 and
// Undetermined 98 too little was decided, so the answer is progressive. Progressive is also the
// answer when ffmpeg failed and printed no summary, so that no field handling is applied on a
// guess.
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

// The kept streams in the disc's order: each mapped from the input, copied or encoded; the
// subtitles made for another picture come scaled from our converter's pipe and are copied.
TEST(EncodeTranslation, EveryKeptStreamIsMappedWithWhatItBecomes) {
    // The list is deliberately out of numerical order: a3 before a2, s5 before s4. The maps must
    // follow the list, since their order decides the order of the tracks in the output.
    const ParsedRequest parsed = parseEncodeRequest(
        {"-i", "film.mkv", "-target", "pal-dvd", "-ab", "320k", "-streams",
         "v1,a3=ac3:2:320000,a2=copy,s5=copy,s4=dvdsub:1920x1080,s6=dvdsub:720x576", "/fifo"});
    ASSERT_TRUE(parsed.request) << parsed.error;
    // Maps use the source's stream numbers, while the settings count the output's streams by kind:
    // source stream 3 is a:0 and stream 2 is a:1. The 1920x1080 subtitle does not fit PAL's
    // 720x576, so it is mapped as 1:0 from the converter's pipe and copied. The 720x576 one is
    // encoded by ffmpeg itself and needs the palette.
    const Arguments sound = {
        "-b:a",    "320k",  "-map",    "0:3",    "-map",         "0:2",
        "-map",    "0:5",   "-map",    "1:0",    "-map",         "0:6",
        "-c:a:0",  "ac3",   "-ac:a:0", "2",      "-b:a:0",       "320000",
        "-ar:a:0", "48000", "-c:a:1",  "copy",   "-c:s:0",       "copy",
        "-c:s:1",  "copy",  "-c:s:2",  "dvdsub", "-palette:s:2", subpicturePaletteText(',')};
    // The numbers after the request are the input that holds the source, the playback speed, and
    // the input that is the converter's pipe.
    EXPECT_EQ(soundArguments(*parsed.request, 0, 1.0, 1), sound);
    // The same streams of another input, for the multiplex of a picture made in pieces.
    EXPECT_EQ(soundArguments(*parsed.request, 1, 1.0, 2)[3], "1:3");
    // Element 9 is the fourth map: two arguments for -b:a, then pairs, so the map values stand at
    // 3, 5, 7 and 9. Only this one follows the pipe's input number.
    EXPECT_EQ(soundArguments(*parsed.request, 1, 1.0, 2)[9], "2:0");
    EXPECT_EQ(pictureMapArguments(*parsed.request, 0), (Arguments{"-map", "0:1"}));

    // In the whole command the picture is mapped after the inputs (the source, then the
    // converter's pipe on descriptor 3) and the stream settings follow the target's, which
    // they override.
    const Arguments all = systemEncoderArguments(*parsed.request, "ffmpeg");
    // Gives an argument's position, or the length of the command when it is missing.
    const auto at = [&](const std::string& argument) {
        return std::find(all.begin(), all.end(), argument) - all.begin();
    };
    // Skips -i and the file name; the six arguments after them must be the pipe as second input
    // and then the picture's map. Another input placed between would shift the pipe's number and
    // break the 1:0 map.
    const auto input = static_cast<size_t>(at("-i"));
    EXPECT_EQ(Arguments(all.begin() + input + 2, all.begin() + input + 8),
              (Arguments{"-f", "nut", "-i", "pipe:3", "-map", "0:1"}));
    // If -c:a:0 were missing its position would be the command's length and this would still pass;
    // the search for the whole sound list below is what proves that it is there.
    EXPECT_LT(at("-target"), at("-c:a:0"));
    EXPECT_NE(std::search(all.begin(), all.end(), sound.begin(), sound.end()), all.end());
    // Here the converter's stream is 2:0 and not 1:0, because two inputs come before the pipe.
    const Arguments multiplex = multiplexArguments(*parsed.request, "ffmpeg", {25, 1});
    EXPECT_NE(std::find(multiplex.begin(), multiplex.end(), "pipe:3"), multiplex.end());
    EXPECT_NE(std::find(multiplex.begin(), multiplex.end(), "2:0"), multiplex.end());

    // Without streams of another size there is no pipe.
    const ParsedRequest fitting = parseEncodeRequest(
        {"-i", "film.mkv", "-target", "pal-dvd", "-streams", "v1,s6=dvdsub:720x576", "/fifo"});
    ASSERT_TRUE(fitting.request);
    // The only subtitle already has PAL's 720x576 canvas, so ffmpeg converts it without help and
    // nothing may wait on descriptor 3.
    const Arguments plainCommand = systemEncoderArguments(*fitting.request, "ffmpeg");
    EXPECT_EQ(std::find(plainCommand.begin(), plainCommand.end(), "pipe:3"), plainCommand.end());

    // Without a list the encoder picks its own picture and sound, as before.
    const ParsedRequest plain = parseEncodeRequest({"-i", "film.mkv", "/fifo"});
    ASSERT_TRUE(plain.request);
    EXPECT_TRUE(soundArguments(*plain.request, 0).empty());
    // With the source as a second input the sound has to be mapped by name. The question mark
    // makes the map optional, so a source without sound is not an error for ffmpeg.
    EXPECT_EQ(soundArguments(*plain.request, 1), (Arguments{"-map", "1:a:0?"}));
    EXPECT_TRUE(pictureMapArguments(*plain.request, 0).empty());
    // A picture alone: no sound on the disc.
    const ParsedRequest silent = parseEncodeRequest({"-i", "film.mkv", "-streams", "v0", "/fifo"});
    ASSERT_TRUE(silent.request) << silent.error;
    // A list that names only a picture is different from no list: even the optional sound map is
    // left out.
    EXPECT_TRUE(soundArguments(*silent.request, 1).empty());
    EXPECT_EQ(pictureMapArguments(*silent.request, 0), (Arguments{"-map", "0:0"}));
}

// A film sped up onto PAL: every kept track gets the speed filter, and a track listed as
// copied is encoded instead (a filtered stream cannot be copied).
TEST(EncodeTranslation, EveryKeptTrackOfAFilmIsSpedUp) {
    // Contains one track of each sort: a copied one, one encoded with its own channels and rate,
    // and a subtitle to be copied.
    const ParsedRequest parsed =
        parseEncodeRequest({"-i", "film.mkv", "-target", "pal-dvd", "-film", "speedup", "-streams",
                            "v0,a1=copy,a2=ac3:6:448000,s3=copy", "/fifo"});
    ASSERT_TRUE(parsed.request) << parsed.error;
    const SourcePicture film{0, FieldOrder::progressive, 24000.0 / 1001};
    const double speed = playbackSpeed(*parsed.request, film);
    const std::string filter = speedSoundFilter(speed);
    // With an empty filter the comparisons below would prove nothing about the speed.
    ASSERT_FALSE(filter.empty());
    // The picture subtitles come from our converter, which brings them to the film's times.
    const Arguments sound = {"-map",        "0:1",    "-map",    "0:2",    "-map",        "1:0",
                             "-c:a:0",      "ac3",    "-b:a:0",  "448000", "-ar:a:0",     "48000",
                             "-filter:a:0", filter,   "-c:a:1",  "ac3",    "-ac:a:1",     "6",
                             "-b:a:1",      "448000", "-ar:a:1", "48000",  "-filter:a:1", filter,
                             "-c:s:0",      "copy"};
    EXPECT_EQ(soundArguments(*parsed.request, 0, speed, 1), sound);
    const Arguments all = systemEncoderArguments(*parsed.request, "ffmpeg", film);
    // At this speed the pipe is needed although no subtitle was listed for conversion.
    EXPECT_NE(std::find(all.begin(), all.end(), "pipe:3"), all.end());
    EXPECT_NE(std::search(all.begin(), all.end(), sound.begin(), sound.end()), all.end());
    // No filter over every stream, which a copied subtitle would refuse.
    EXPECT_EQ(std::find(all.begin(), all.end(), "-af"), all.end());
    // At the film's own speed the copy stays a copy.
    const Arguments own = soundArguments(*parsed.request, 0);
    EXPECT_EQ(std::find(own.begin(), own.end(), filter), own.end());
    const Arguments copied = {"-c:a:0", "copy"};
    // Searches for the pair as neighbours, since "copy" alone would also match the subtitle's
    // setting.
    EXPECT_NE(std::search(own.begin(), own.end(), copied.begin(), copied.end()), own.end());
}

TEST(EncodeTranslation, CommandLinesItCannotCarryOutAreRefused) {
    // The first rows lack an output, an input, a known option or a value; then come malformed and
    // out of range numbers. The thread and processor rows sit just outside their limits at both
    // ends: 0 and 65, 0 and 4097. The last row lists nine sound tracks, one more than the eight a
    // DVD title can hold.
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
        // The rows have no names, so the arguments are printed to tell which one was wrongly
        // accepted.
        EXPECT_FALSE(parsed.request) << ::testing::PrintToString(arguments);
        EXPECT_FALSE(parsed.error.empty());
    }
}

// Only the time value changes: 01:02:03.50 is 3600 + 120 + 3.50 = 3723.50, with its two decimals
// kept, and the text around it passes untouched down to the trailing spaces. Lines that are not
// status lines pass whole, even one where "time=" is the end of another word, as in Showtime=8pm.
TEST(StatsLine, PositionsBecomeSecondsAndUnknownPositionsAreDropped) {
    struct Case {
        const char* line;
        // Empty when the line is to be dropped: its position is N/A, negative or cut off, so there
        // is nothing to report.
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

// A film sped up onto PAL: the encoder's position is the disc's, ours the source's.
TEST(StatsLine, APositionOfASpedUpFilmIsTheSources) {
    // 10.00 seconds on the disc are 10 x 25/24 = 10.4167 seconds of the source, rounded to two
    // decimals. Only the position is converted; fps and speed stay as printed.
    EXPECT_EQ(rewriteStatsLine("frame= 250 fps=90 time=00:00:10.00 speed=3x", 25.0 / 24),
              "frame= 250 fps=90 time=10.42 speed=3x");
    EXPECT_EQ(rewriteStatsLine("frame= 250 fps=90 time=N/A speed=3x", 25.0 / 24), std::nullopt);
}

// Which converted streams our converter scales: those whose canvas is not the disc's frame,
// or not known (the decoder tells), and all of a sped-up film; the hidden command carries the
// conversion whole.
TEST(EncodeTranslation, PictureSubtitlesOfAnotherSizeGoToOurConverter) {
    struct Case {
        const char* target;
        const char* stream;
        bool ours;
        // Rows that leave it out play at the source's own speed.
        double speed = 1.0;
    };
    for (const Case& c : std::vector<Case>{
             {"pal-dvd", "s4=dvdsub:1920x1080", true},
             {"pal-dvd", "s4=dvdsub:720x576", false},
             {"pal-dvd", "s4=dvdsub", true},
             {"pal-dvd", "s4=copy", false},
             {"ntsc-dvd", "s4=dvdsub:720x576", true},
             {"ntsc-dvd", "s4=dvdsub:720x480", false},
             // A film sped up onto PAL: only ours brings the pictures to its times.
             {"pal-dvd", "s4=copy", true, 25.0 / (24000.0 / 1001)},
             {"pal-dvd", "s4=dvdsub:720x576", true, 25.0 / 24.0},
         }) {
        SCOPED_TRACE(std::string(c.target) + " " + c.stream);
        // The size and borders add up to 432 + 24 + 24 = 480 lines for both targets, yet a 720x576
        // canvas counts as fitting on PAL. The comparison is therefore with the target's frame and
        // not with the padded size.
        const ParsedRequest parsed = parseEncodeRequest(
            {"-i", "f.mkv", "-target", c.target, "-s", "720x432", "-padtop", "24", "-padbottom",
             "24", "-streams", std::string("v0,") + c.stream, "/fifo"});
        ASSERT_TRUE(parsed.request) << parsed.error;
        // The picture v0 is not among the streams, so the subtitle is the first entry.
        EXPECT_EQ(convertedByUs(parsed.request->streams[0], *parsed.request, c.speed), c.ours);
    }

    const ParsedRequest parsed = parseEncodeRequest(
        {"-i", "a, b.mkv", "-target", "ntsc-dvd", "-s", "720x360", "-padtop", "60", "-padbottom",
         "60", "-streams", "v0,s3=dvdsub:1920x1080,s5=dvdsub", "/fifo"});
    ASSERT_TRUE(parsed.request);
    const SubtitleConversion conversion = subtitleConversion(*parsed.request, 1.25);
    // The converter is the same program started again, so the conversion has to fit into plain
    // arguments: the frame, the picture's place as x,y,size, the speed with nine decimals, and the
    // streams. A stream without a known canvas is written 0x0. The file name is an argument of its
    // own, so its comma and space need no quoting.
    const Arguments command = converterArguments("/proc/self/exe", conversion);
    EXPECT_EQ(command, (Arguments{"/proc/self/exe", "-i", "a, b.mkv", "-subtitle_pictures",
                                  "720x480", "0,60,720x360", "1.250000000", "3=1920x1080,5=0x0"}));
    // The reader takes the arguments without the program's name. Writing out what was read must
    // give the same command again, which ties the two functions' formats together: change one and
    // the other must follow.
    const auto read = readConverterArguments(Arguments(command.begin() + 1, command.end()));
    ASSERT_TRUE(read);
    EXPECT_EQ(converterArguments("/proc/self/exe", *read), command);
    // Only the stream list is spoiled, so a refusal can come from nothing else: no height, no
    // stream number, an empty list, a trailing comma, a negative number.
    for (const char* bad : {"3=1920", "x=1920x1080", "", "3=1920x1080,", "-3=1x1"}) {
        Arguments wrong(command.begin() + 1, command.end());
        wrong.back() = bad;
        EXPECT_FALSE(readConverterArguments(wrong)) << bad;
    }
}

// The picture lands where the video's does: a 1920x1080 canvas letterboxed onto PAL, or
// pillarboxed onto a 4:3 picture; what falls off the frame is cut.
TEST(SubtitlePictures, ScaledOntoTheVideosPlaceAndClipped) {
    // Worked for the first row: x is 760 x 720/1920 = 285, y is 72 + 900 x 432/1080 = 432, and the
    // size is 400 x 0.375 = 150 by 100 x 0.4 = 40. Uneven edges go outward so that no part is
    // lost: on NTSC 33.3 lines become 34. In the last row the top, 533.3, becomes 533, and the
    // bottom is cut at 576, which leaves 43 lines.
    struct Case {
        PictureArea area;
        RgbaPicture picture; // on a 1920x1080 canvas
        int x, y, width, height;
    };
    // An opaque white picture; only its place and size matter here.
    const auto box = [](int x, int y, int width, int height) {
        return RgbaPicture{
            x, y, width, height,
            std::vector<std::uint32_t>(static_cast<size_t>(width) * height, 0xffffffff)};
    };
    for (const Case& c : std::vector<Case>{
             // 16:9 letterboxed on PAL: 720x432 at y 72; 400x100 at (760, 900).
             {pictureArea(720, 576, 720, 432, 0, 72, 0, 72), box(760, 900, 400, 100), 285, 432, 150,
              40},
             // The same on NTSC: 720x360 at y 60.
             {pictureArea(720, 480, 720, 360, 0, 60, 0, 60), box(760, 900, 400, 100), 285, 360, 150,
              34},
             // Pillarboxed: 540x576 at x 90.
             {pictureArea(720, 576, 540, 576, 90, 0, 90, 0), box(0, 0, 1920, 1080), 90, 0, 540,
              576},
             // Half of it below the frame's bottom: cut there.
             {pictureArea(720, 576, 720, 576, 0, 0, 0, 0), box(0, 1000, 100, 160), 0, 533, 38, 43},
         }) {
        const RgbaPicture scaled = scaleOntoFrame(c.picture, 1920, 1080, c.area);
        EXPECT_EQ((std::vector<int>{scaled.x, scaled.y, scaled.width, scaled.height}),
                  (std::vector<int>{c.x, c.y, c.width, c.height}));
        // The pixel buffer must shrink with the clipping, or its rows would no longer match the
        // width and height.
        EXPECT_EQ(scaled.pixels.size(), static_cast<size_t>(scaled.width) * scaled.height);
    }
    // Entirely off the frame: nothing.
    EXPECT_EQ(scaleOntoFrame(box(0, 0, 10, 10), 1920, 1080, {720, 576, 800, 0, 720, 576}).width, 0);
}

// Area averaging keeps the share of what a frame pixel covers: a one-pixel white line of a
// 1920-wide canvas is a faint line on 720, not lost nor a full one.
TEST(SubtitlePictures, EachPixelIsTheAverageOfWhatItCovers) {
    // Worked by cover: the second frame pixel spans canvas 2.67 to 5.33, that is 1/3 of a white
    // pixel and 7/3 of black, so 1/8 white, and 255/8 rounds to 0x20. The third spans 5.33 to 8,
    // with 2/3 of an opaque pixel out of 8/3, so its alpha is 255/4, rounded to 0x40.
    RgbaPicture picture{0,
                        0,
                        8,
                        1,
                        {0xffffffff, 0xffffffff, 0xffffffff, 0xff000000, 0xff000000, 0xff000000,
                         0x00000000, 0x00000000}};
    // 8 canvas pixels onto 3: each frame pixel covers 8/3 of them.
    const RgbaPicture scaled = scaleOntoFrame(picture, 8, 1, {3, 1, 0, 0, 3, 1});
    // Guards the three pixel reads below.
    ASSERT_EQ(scaled.width, 3);
    EXPECT_EQ(scaled.pixels[0], 0xffffffffu);          // white alone
    EXPECT_EQ(scaled.pixels[1], 0xff202020u);          // 1/8 white, 7/8 black (by area)
    EXPECT_EQ(scaled.pixels[2] >> 24, 0x40u);          // a quarter black, the rest nothing
    EXPECT_EQ(scaled.pixels[2] & 0xffffff, 0x000000u); // ... still black, not darkened white
}

// Text, outline, and shade: the three most used visible colours, alike entries counted as
// one; each pixel then takes the nearest of them or the background as drawn.
TEST(SubtitlePictures, ReducedToTheSubtitlesOwnThreeColours) {
    // The counts belong to the palette entries by position. Near white joins white, 300 + 200 =
    // 500, which puts it ahead of black with 400; counted apart, black would come first. Grey with
    // 100 takes the third place and yellow with 10 drops out. The transparent entry has the
    // highest count of all, 900, and is still passed over.
    const std::vector<std::uint32_t> palette = {0x00000000, 0xffffffff, 0xfffafafa, 0xff000000,
                                                0xffffff00, 0x40ffffff, 0xff808080};
    const std::vector<std::uint64_t> uses = {900, 300, 200, 400, 10, 50, 100};
    // White (300 + 200 of near white) before black; the faint entry is no colour of its own.
    EXPECT_EQ(chooseColours(palette, uses),
              (std::vector<std::uint32_t>{0xffffffff, 0xff000000, 0xff808080}));
    // With nothing visible enough the result is empty and not padded to three.
    EXPECT_TRUE(chooseColours({0x00000000, 0x10ffffff}, {10, 10}).empty());

    const RgbaPicture scaled{
        0, 0, 5, 1, {0x00000000, 0xfff0f0f0, 0xff101010, 0x20ffffff, 0xc0ffffff}};
    // The background is put in front as entry 0, so the chosen colours are numbered from 1. Alpha
    // is decided before colour: 0x20 falls to the background although its colour is white, while
    // 0xc0 becomes fully opaque white.
    const IndexedPicture reduced = reduceColours(scaled, {0xffffffff, 0xff000000, 0xff808080});
    EXPECT_EQ(reduced.palette,
              (std::vector<std::uint32_t>{0x00000000, 0xffffffff, 0xff000000, 0xff808080}));
    EXPECT_EQ(reduced.indices, (std::vector<std::uint8_t>{0, 1, 2, 0, 1}));
}

// A VobSub index's palette, as DVD subtitles in Matroska carry it; anything else is none.
TEST(SubtitlePictures, AVobSubPaletteIsReadFromItsIndex) {
    // The form that is accepted: exactly sixteen colours of six hex digits, parted by commas.
    const std::string sixteen = "000000, 0000ff, 00ff00, ff0000, ffff00, ff00ff, 00ffff, ffffff, "
                                "808000, 8080ff, 800080, 80ff80, 008080, ff8080, 555555, aaaaaa";
    const std::vector<std::uint32_t> palette =
        vobSubPalette("size: 720x576\npalette: " + sixteen + "\n");
    ASSERT_EQ(palette.size(), 16u);
    // Entries hold the colour alone, with no alpha in the top byte, unlike the palettes of the
    // pictures above.
    EXPECT_EQ(palette[7], 0xffffffu);
    EXPECT_EQ(palette[15], 0xaaaaaau);
    // No palette line, too few colours, one too many, and a last digit that is not hex. A palette
    // is taken whole or not at all, so a caller never gets a partly filled one.
    for (const std::string& none : std::vector<std::string>{
             "size: 720x576\n", "palette: 000000, ffffff\n", "palette: " + sixteen + ", 123456\n",
             "palette: " + sixteen.substr(0, sixteen.size() - 1) + "g\n"})
        EXPECT_TRUE(vobSubPalette(none).empty()) << none;
}

} // namespace
} // namespace mavora::tool
