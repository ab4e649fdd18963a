// Phone and camcorder clips converted by mavora-cli and read back from the disc: turned
// pictures come out upright in their displayed shape, fields keep their order (or are made
// whole when the rate differs), and 16:9 titles are letterbox-only; and the disc keeps the
// DVD-Video rules that standalone players hold it to, with margin where players stutter.

#include "authoring/EncoderParameters.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <dirent.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace mavora {
namespace {

using test::RunResult;
using test::TempDir;

class DiscPicture : public ::testing::Test {
protected:
    // Converts one clip into a DVD folder and returns the path of its title's VOB.
    std::string convert(const std::string& clip, const std::vector<std::string>& options = {}) {
        std::vector<std::string> arguments = {test::binFolder() + "/mavora-cli", "convert",
                                              "--force", "--output", home.file("dvd")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"--", clip});
        std::vector<std::string> environment = {"XDG_STATE_HOME=" + home.file("state"),
                                                "XDG_CONFIG_HOME=" + home.file("config"),
                                                "HOME=" + home.path(), "TMPDIR=" + home.path()};
        // Pieces of one group (0.6 s on PAL), so that even a clip of a second is joined.
        if (inPieces)
            environment.insert(environment.end(),
                               {"MAVORA_PIECE_SECONDS=0.2", "MAVORA_PROCESSORS=4"});
        const std::string log = home.file("state/pellund/Mavora/mavora-cli.log");
        unlink(log.c_str());
        const RunResult result = test::runProgram(arguments, environment);
        EXPECT_EQ(result.status, 0) << result.output;
        // A program stream's time stamps may jump: it is encoded whole.
        const bool cuttable = !clip.ends_with(".mpg");
        EXPECT_EQ(test::readFile(log).find(" pieces, ") != std::string::npos, inPieces && cuttable)
            << test::readFile(log);
        return home.file("dvd/VIDEO_TS/VTS_01_1.VOB");
    }

    // Encoded whole, or in pieces side by side joined into one stream.
    bool inPieces = false;

    // One grey picture of `path` at `seconds`, `width` x `height` after `filter`.
    std::vector<unsigned char> greyPicture(const std::string& path, const std::string& filter,
                                           int width, int height, const char* seconds = "0.5") {
        const std::string raw = home.file("picture.grey");
        const RunResult result = test::runProgram(
            {"ffmpeg", "-nostdin", "-v", "error", "-y", "-ss", seconds, "-i", path, "-frames:v",
             "1", "-vf", filter + (filter.empty() ? "" : ",") + "format=gray", "-f", "rawvideo",
             raw});
        EXPECT_EQ(result.status, 0) << result.output;
        const std::string bytes = test::readFile(raw);
        EXPECT_EQ(bytes.size(), static_cast<size_t>(width * height));
        return {bytes.begin(), bytes.end()};
    }

    std::map<std::string, std::string> videoFacts(const std::string& path) {
        const RunResult result =
            test::runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                              "stream=width,height,display_aspect_ratio", "-of",
                              "default=noprint_wrappers=1", path});
        std::map<std::string, std::string> facts;
        std::istringstream lines(result.output);
        for (std::string line; std::getline(lines, line);)
            if (const size_t equals = line.find('='); equals != std::string::npos)
                facts[line.substr(0, equals)] = line.substr(equals + 1);
        return facts;
    }

    TempDir home;
};

// Each case twice: encoded whole, then in pieces.
template <typename Case>
std::vector<std::pair<Case, bool>> wholeAndInPieces(const std::vector<Case>& cases) {
    std::vector<std::pair<Case, bool>> both;
    for (const bool pieces : {false, true})
        for (const Case& c : cases)
            both.emplace_back(c, pieces);
    return both;
}

// A white picture with a black top-left quarter: each turn puts the quarter elsewhere.
const char* const cornerPattern =
    "color=c=white:size=320x180:rate=25,drawbox=x=0:y=0:w=160:h=90:color=black:t=fill";

// The picture's active area: the rows and columns that hold anything brighter than black.
struct Area {
    int left = 0, top = 0, width = 0, height = 0;
};
Area activeArea(const std::vector<unsigned char>& picture, int width, int height) {
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (picture[static_cast<size_t>(y * width + x)] > 60) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

TEST_F(DiscPicture, TurnedClipsAreUprightInTheirDisplayedShape) {
    struct Case {
        int rotation;       // the clip's rotation tag
        double shownAspect; // width / height as players show the clip
        const char* discAspect;
    };
    for (const auto& [c, pieces] :
         wholeAndInPieces(std::vector<Case>{{90, 180.0 / 320.0, "4:3"},
                                            {270, 180.0 / 320.0, "4:3"},
                                            {180, 320.0 / 180.0, "16:9"},
                                            {0, 320.0 / 180.0, "16:9"}})) {
        SCOPED_TRACE("rotation " + std::to_string(c.rotation) + (pieces ? " in pieces" : " whole"));
        inPieces = pieces;
        const std::string stored = home.file("stored.mp4");
        test::makeVideo(stored, cornerPattern, 1, true, {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
        const std::string clip = home.file("phone " + std::to_string(c.rotation) + ".mp4");
        const RunResult tagged =
            test::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", stored, "-c", "copy",
                              "-metadata:s:v:0", "rotate=" + std::to_string(c.rotation), clip});
        ASSERT_EQ(tagged.status, 0) << tagged.output;

        const std::string vob = convert(clip);
        const auto facts = videoFacts(vob);
        ASSERT_EQ(facts.at("width"), "720");
        ASSERT_EQ(facts.at("height"), "576");
        EXPECT_EQ(facts.at("display_aspect_ratio"), c.discAspect);

        // The shape of the active picture as the television shows it.
        const auto picture = greyPicture(vob, "", 720, 576);
        const Area area = activeArea(picture, 720, 576);
        ASSERT_GT(area.width, 0);
        const double frameAspect = std::string(c.discAspect) == "4:3" ? 4.0 / 3.0 : 16.0 / 9.0;
        const double shown = area.width * frameAspect * 576.0 / (720.0 * area.height);
        EXPECT_NEAR(shown, c.shownAspect, 0.03 * c.shownAspect)
            << area.left << "," << area.top << " " << area.width << "x" << area.height;

        // The four quarters of the active picture against those of the clip as players
        // show it (ffmpeg turns it by its tag).
        const std::string crop = "crop=" + std::to_string(area.width) + ":" +
                                 std::to_string(area.height) + ":" + std::to_string(area.left) +
                                 ":" + std::to_string(area.top);
        const auto disc = greyPicture(vob, crop + ",scale=2:2:flags=area", 2, 2);
        const auto shownClip = greyPicture(clip, "scale=2:2:flags=area", 2, 2);
        for (size_t quarter = 0; quarter < 4; ++quarter)
            EXPECT_NEAR(disc[quarter], shownClip[quarter], 40) << "quarter " << quarter;
    }
}

// The picture area of the disc's first frames as the encoder's cropdetect finds it: "WxH".
std::string pictureArea(const std::string& vob) {
    const RunResult result =
        test::runProgram({"ffmpeg", "-nostdin", "-hide_banner", "-i", vob, "-frames:v", "10", "-vf",
                          "cropdetect=limit=24:round=2:reset=0", "-an", "-f", "null", "-"});
    const size_t at = result.output.rfind(" crop=");
    if (at == std::string::npos)
        return "none: " + result.output;
    const std::string crop = result.output.substr(at + 6, result.output.find('\n', at) - at - 6);
    const size_t second = crop.find(':', crop.find(':') + 1);
    return crop.substr(0, second).replace(crop.find(':'), 1, "x");
}

// Pixels of every shape on discs of both shapes: the picture keeps the shape it is shown in
// (letterboxed or pillarboxed as needed), and a picture made for a DVD frame fills it.
TEST_F(DiscPicture, EveryPixelShapeKeepsItsDisplayedShape) {
    struct Case {
        const char* name;
        const char* source; // white, so that only the borders are black
        std::vector<std::string> options;
        const char* standard;
        const char* shape;
        const char* area;
    };
    const std::vector<std::string> mpeg2 = {"-c:v", "mpeg2video", "-b:v", "2M"};
    const std::vector<Case> cases = {
        {"hdv.m2t",
         "color=c=white:size=1440x1080:rate=25,setsar=4/3",
         {"-c:v", "mpeg2video", "-f", "mpegts"},
         "pal",
         "4:3",
         "720x432"},
        {"hdv wide.m2t",
         "color=c=white:size=1440x1080:rate=25,setsar=4/3",
         {"-c:v", "mpeg2video", "-f", "mpegts"},
         "pal",
         "16:9",
         "720x576"},
        {"dv ntsc.avi",
         "color=c=white:size=720x480:rate=30000/1001,setsar=10/11",
         {"-c:v", "dvvideo", "-pix_fmt", "yuv411p"},
         "ntsc",
         "4:3",
         "720x480"},
        {"dv ntsc on wide.avi",
         "color=c=white:size=720x480:rate=30000/1001,setsar=10/11",
         {"-c:v", "dvvideo", "-pix_fmt", "yuv411p"},
         "ntsc",
         "16:9",
         "556x480"},
        {"anamorphic.mkv",
         "color=c=white:size=720x576:rate=25,setsar=64/45",
         {"-c:v", "ffv1"},
         "pal",
         "4:3",
         "720x432"},
        {"other disc.vob",
         "color=c=white:size=720x480:rate=30000/1001",
         {"-c:v", "mpeg2video", "-aspect", "4:3", "-f", "vob"},
         "ntsc",
         "4:3",
         "720x480"},
        {"square.mp4",
         "color=c=white:size=640x480:rate=25",
         {"-c:v", "libx264"},
         "pal",
         "16:9",
         "540x576"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string clip = home.file(c.name);
        test::makeVideo(clip, c.source, 1, true, c.options);
        const std::string vob = convert(clip, {"--standard", c.standard, "--shape", c.shape});
        EXPECT_EQ(pictureArea(vob), c.area);
        EXPECT_EQ(videoFacts(vob).at("display_aspect_ratio"), c.shape);
    }
}

// Pictures whose two fields were taken 1/50 s apart, flagged in the stream or not.
std::vector<std::string> interlacedOptions(const char* order, bool flagged) {
    const bool top = std::string(order) == "tff";
    std::vector<std::string> options = {"-vf", std::string("tinterlace=") +
                                                   (top ? "interleave_top" : "interleave_bottom") +
                                                   ",setfield=" + (flagged ? order : "prog")};
    if (flagged)
        options.insert(options.end(),
                       {"-c:v", "mpeg2video", "-flags", "+ilme+ildct", "-top", top ? "1" : "0"});
    else
        options.insert(options.end(), {"-c:v", "ffv1"});
    return options;
}

// idet's verdict on the disc's pictures: "tff", "bff" or "progressive".
std::string idetVerdict(const std::string& path) {
    const RunResult result = test::runProgram({"ffmpeg", "-nostdin", "-hide_banner", "-i", path,
                                               "-vf", "idet", "-an", "-f", "null", "-"});
    const size_t at = result.output.rfind("Multi frame detection:");
    if (at == std::string::npos)
        return "none";
    std::istringstream line(result.output.substr(at + 22));
    std::map<std::string, long> counts;
    std::string label;
    long count = 0;
    while (line >> label >> count && label != "Undetermined:")
        counts[label] = count;
    if (counts["Progressive:"] >= counts["TFF:"] + counts["BFF:"])
        return "progressive";
    return counts["TFF:"] >= counts["BFF:"] ? "tff" : "bff";
}

// What the disc's stream says of its pictures: "tff", "bff", "progressive" or "mixed".
std::string fieldFlags(const std::string& path) {
    const RunResult result =
        test::runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "frame=interlaced_frame,top_field_first", "-of", "csv=p=0", path});
    std::map<std::string, int> kinds;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("1,1"))
            ++kinds["tff"];
        else if (line.starts_with("1,0"))
            ++kinds["bff"];
        else if (line.starts_with("0,"))
            ++kinds["progressive"];
    }
    return kinds.size() == 1 ? kinds.begin()->first : "mixed";
}

TEST_F(DiscPicture, FieldsKeepTheirOrderAtTheDiscsRateAndAreMadeWholeOtherwise) {
    struct Case {
        const char* name;
        const char* source;
        std::vector<std::string> options;
        const char* standard;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"dv top first.mpg", "testsrc2=size=352x288:rate=50", interlacedOptions("tff", true),
         "auto", "tff"},
        {"dv bottom first.mpg", "testsrc2=size=352x288:rate=50", interlacedOptions("bff", true),
         "auto", "bff"},
        {"unflagged bottom first.avi", "testsrc2=size=352x288:rate=50",
         interlacedOptions("bff", false), "auto", "bff"},
        {"ntsc fields onto pal.mpg", "testsrc2=size=352x240:rate=60000/1001",
         interlacedOptions("tff", true), "pal", "progressive"},
        {"progressive.mp4", "testsrc2=size=352x288:rate=25", {}, "auto", "progressive"},
    };
    for (const auto& [c, pieces] : wholeAndInPieces(cases)) {
        SCOPED_TRACE(std::string(c.name) + (pieces ? " in pieces" : " whole"));
        inPieces = pieces;
        const std::string clip = home.file(c.name);
        test::makeVideo(clip, c.source, 1, true, c.options);
        const std::string vob = convert(clip, {"--standard", c.standard});
        EXPECT_EQ(fieldFlags(vob), c.expected);
        EXPECT_EQ(idetVerdict(vob), c.expected);
    }
}

TEST_F(DiscPicture, WideTitlesAreLetterboxOnlyAndNarrowOnesUnchanged) {
    for (const auto& [shape, permitted] :
         std::vector<std::pair<std::string, std::string>>{{"16:9", "Letterbox"}, {"4:3", "?"}}) {
        SCOPED_TRACE(shape);
        const std::string clip = home.file("clip.mp4");
        test::makeVideo(clip, "testsrc2=size=160x90:rate=25", 1);
        convert(clip, {"--shape", shape});
        const test::DvdInfo disc = test::readDvd(home.file("dvd"));
        EXPECT_NE(disc.report.find("DF: " + permitted), std::string::npos) << disc.report;
    }
}

// `count` bits of `bytes` from bit `skip` after byte `at`, most significant first; 0 past
// the end.
std::uint32_t readBits(const std::string& bytes, size_t at, int skip, int count) {
    std::uint32_t value = 0;
    for (int bit = skip; bit < skip + count; ++bit) {
        const size_t index = at + static_cast<size_t>(bit / 8);
        const int byte = index < bytes.size() ? static_cast<unsigned char>(bytes[index]) : 0;
        value = (value << 1) | static_cast<std::uint32_t>((byte >> (7 - bit % 8)) & 1);
    }
    return value;
}

// What an MPEG-2 video stream says of itself in its start codes.
struct VideoStreamFacts {
    std::vector<int> picturesPerGroup;
    int groupsWithoutSequenceHeader = 0;
    std::set<std::int64_t> bufferBits; // the sequence headers' decoder buffer size
    std::set<std::int64_t> peakRates;  // their bit rate, bits/s
};
VideoStreamFacts readVideoStream(const std::string& stream) {
    VideoStreamFacts facts;
    bool sequenceHeader = false;
    std::uint32_t rate = 0, buffer = 0;
    for (size_t at = stream.find(std::string("\0\0\1", 3)); at != std::string::npos;
         at = stream.find(std::string("\0\0\1", 3), at + 3)) {
        const size_t body = at + 4;
        switch (static_cast<unsigned char>(at + 3 < stream.size() ? stream[at + 3] : 0xff)) {
        case 0xb3: // sequence header: 12+12+4+4 bits of picture, then rate, marker, buffer
            sequenceHeader = true;
            rate = readBits(stream, body, 32, 18);
            buffer = readBits(stream, body, 51, 10);
            break;
        case 0xb5: // the sequence extension carries the high bits of both
            if (readBits(stream, body, 0, 4) == 1) {
                rate |= readBits(stream, body, 19, 12) << 18;
                buffer |= readBits(stream, body, 32, 8) << 10;
                facts.peakRates.insert(std::int64_t{rate} * 400);
                facts.bufferBits.insert(std::int64_t{buffer} * 16384);
            }
            break;
        case 0xb8: // group of pictures
            facts.groupsWithoutSequenceHeader += sequenceHeader ? 0 : 1;
            sequenceHeader = false;
            facts.picturesPerGroup.push_back(0);
            break;
        case 0x00: // picture
            if (!facts.picturesPerGroup.empty())
                ++facts.picturesPerGroup.back();
            break;
        default:
            break;
        }
    }
    return facts;
}

// What the 2 KB packs of a title's VOB files say: the system clock of each pack, the
// multiplex rates they declare, and the navigation packs (a system header, then the PCI
// and DSI packets; the DSI gives the pack's own sector and the last sector of its unit).
struct NavPack {
    std::uint32_t sector = 0, ownSector = 0, lastOfUnit = 0;
};
struct PackFacts {
    int packs = 0, notPacks = 0;
    std::vector<double> clock;        // seconds
    std::set<std::uint32_t> muxRates; // in 50 bytes/s
    std::vector<NavPack> navPacks;
    size_t unitsOpeningWithSequenceHeader = 0; // their first video, that is
};
PackFacts readPacks(const std::string& vobs) {
    PackFacts facts;
    bool unitOpened = false;
    for (size_t at = 0; at + 2048 <= vobs.size(); at += 2048, ++facts.packs) {
        const std::string pack = vobs.substr(at, 2048);
        if (pack.compare(0, 4, std::string("\0\0\1\xba", 4)) != 0) {
            ++facts.notPacks;
            continue;
        }
        const std::uint64_t base = (std::uint64_t{readBits(pack, 4, 2, 3)} << 30) |
                                   (std::uint64_t{readBits(pack, 4, 6, 15)} << 15) |
                                   readBits(pack, 4, 22, 15);
        facts.clock.push_back(static_cast<double>(base * 300 + readBits(pack, 4, 38, 9)) / 27e6);
        facts.muxRates.insert(readBits(pack, 10, 0, 22));
        const bool nav = pack.compare(14, 4, std::string("\0\0\1\xbb", 4)) == 0 &&
                         pack.compare(38, 4, std::string("\0\0\1\xbf", 4)) == 0 && pack[44] == 0 &&
                         pack.compare(1024, 4, std::string("\0\0\1\xbf", 4)) == 0 &&
                         pack[1030] == 1;
        if (nav) {
            facts.navPacks.push_back({static_cast<std::uint32_t>(facts.packs),
                                      readBits(pack, 1035, 0, 32), readBits(pack, 1039, 0, 32)});
            unitOpened = true;
        }
        // The unit's first video packet: after the pack header and its stuffing, the PES
        // header, whose own length is in its ninth byte.
        const size_t packet = 14 + (static_cast<unsigned char>(pack[13]) & 7);
        if (unitOpened && pack.compare(packet, 4, std::string("\0\0\1\xe0", 4)) == 0) {
            const size_t payload = packet + 9 + static_cast<unsigned char>(pack[packet + 8]);
            if (pack.compare(payload, 4, std::string("\0\0\1\xb3", 4)) == 0)
                ++facts.unitsOpeningWithSequenceHeader;
            unitOpened = false;
        }
    }
    return facts;
}

// The most bits delivered within any second: from each item to the first one at least a
// second later, the bits in between over the time in between.
double peakRate(const std::vector<double>& times, const std::vector<double>& bits) {
    double peak = 0;
    size_t end = 0;
    double sum = 0;
    for (size_t start = 0; start < times.size(); ++start) {
        while (end < times.size() && times[end] < times[start] + 1.0)
            sum += bits[end++];
        if (end == times.size())
            break;
        peak = std::max(peak, sum / (times[end] - times[start]));
        sum -= bits[start];
    }
    return peak;
}

// The video's bits by decoding time, from the disc's packets.
double peakVideoRate(const std::string& vob) {
    const RunResult result =
        test::runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "packet=dts_time,size", "-of", "csv=p=0", vob});
    std::vector<double> times, bits;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        double time = 0, size = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf", &time, &size) == 2) {
            times.push_back(time);
            bits.push_back(size * 8);
        }
    }
    return peakRate(times, bits);
}

TEST_F(DiscPicture, DiscsKeepTheDvdRulesWithMargin) {
    struct Case {
        const char* standard;
        const char* source; // square pixels of a 16:9 picture, at the disc's rate
        int longestGroup;   // pictures
        std::set<std::string> audioCodecs;
        int audioTracks = 1; // 5.1 sound tracks beside the first one's stereo
        std::int64_t videoPeak = 8000000;
    };
    // A calm picture that cuts to full-frame noise: the encoder has its buffer full when the
    // noise begins and spends all of it.
    const std::string noise = ",noise=alls=100:allf=t+u:enable='gte(t,2)'";
    const std::vector<Case> cases = {
        {"pal", "color=c=0x707070:size=1024x576:rate=25", 15, {"mp2", "ac3"}},
        {"ntsc", "color=c=0x707070:size=864x480:rate=30000/1001", 18, {"ac3"}},
        // Every stream on: eight 5.1 tracks take their room from the picture.
        {"pal", "color=c=0x707070:size=1024x576:rate=25", 15, {"ac3"}, 8, 4472000},
    };
    constexpr double seconds = 4;
    for (const auto& [c, pieces] : wholeAndInPieces(cases)) {
        SCOPED_TRACE(std::string(c.standard) + ", " + std::to_string(c.audioTracks) + " tracks" +
                     (pieces ? " in pieces" : " whole"));
        inPieces = pieces;
        const std::string clip = home.file(std::string("calm to noise ") + c.standard +
                                           std::to_string(c.audioTracks) + ".mkv");
        if (c.audioTracks == 1) {
            test::makeVideo(clip, c.source + noise, seconds, true,
                            {"-c:v", "ffv1", "-pix_fmt", "yuv420p", "-c:a", "flac"});
        } else {
            std::vector<std::string> arguments = {"-f", "lavfi", "-i", c.source + noise};
            for (int track = 0; track < c.audioTracks; ++track)
                arguments.insert(arguments.end(), {"-f", "lavfi", "-i",
                                                   "sine=f=" + std::to_string(300 + 100 * track) +
                                                       ":r=48000,aformat=channel_layouts=5.1"});
            for (int input = 0; input <= c.audioTracks; ++input)
                arguments.insert(arguments.end(), {"-map", std::to_string(input)});
            arguments.insert(arguments.end(), {"-t", std::to_string(seconds), "-c:v", "ffv1",
                                               "-pix_fmt", "yuv420p", "-c:a", "flac", clip});
            test::makeMedia(arguments);
        }
        const std::string vob = convert(clip, {"--standard", c.standard});

        // Every group of pictures opens with a sequence header, holds at most the pictures
        // of 0.6 s, and the headers give the disc's 224 KiB buffer and our ceiling.
        const std::string stream = home.file("video.m2v");
        const RunResult copied =
            test::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", vob, "-map", "0:v",
                              "-c", "copy", "-f", "mpeg2video", stream});
        ASSERT_EQ(copied.status, 0) << copied.output;
        const VideoStreamFacts video = readVideoStream(test::readFile(stream));
        ASSERT_GE(video.picturesPerGroup.size(), 5u);
        EXPECT_EQ(video.groupsWithoutSequenceHeader, 0);
        EXPECT_LE(*std::max_element(video.picturesPerGroup.begin(), video.picturesPerGroup.end()),
                  c.longestGroup);
        EXPECT_EQ(video.bufferBits, std::set<std::int64_t>{224 * 1024 * 8});
        EXPECT_EQ(video.peakRates, std::set<std::int64_t>{c.videoPeak});

        // Players decode at most 9.8 Mbit/s of video in any second: the noise reaches our
        // ceiling and stays well under theirs.
        const double videoPeak = peakVideoRate(vob);
        // The encoder spends its buffer (224 KiB) on top of the peak at most once.
        EXPECT_GT(videoPeak, static_cast<double>(c.videoPeak));
        EXPECT_LT(videoPeak, std::min(9.5e6, static_cast<double>(c.videoPeak) + 224 * 1024 * 8));

        // Sound at 48 kHz, AC-3 on NTSC discs.
        const RunResult audio =
            test::runProgram({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                              "stream=codec_name,sample_rate", "-of", "csv=p=0", vob});
        std::istringstream audioLines(audio.output);
        int audioStreams = 0;
        for (std::string line; std::getline(audioLines, line); ++audioStreams) {
            const size_t comma = line.find(',');
            EXPECT_TRUE(c.audioCodecs.contains(line.substr(0, comma))) << line;
            EXPECT_EQ(line.substr(comma + 1), "48000");
        }
        EXPECT_EQ(audioStreams, c.audioTracks) << audio.output;

        // The VOB files: whole 2 KB packs, each under 1 GB; the packs leave at most at the
        // 10.08 Mbit/s a player reads, and every unit of the title opens with a navigation
        // pack that knows its place and the next one's, then a sequence header.
        std::string vobs;
        std::int64_t folderBytes = 0;
        const std::string folder = home.file("dvd/VIDEO_TS");
        std::vector<std::string> names;
        DIR* listing = opendir(folder.c_str());
        ASSERT_NE(listing, nullptr);
        while (const dirent* entry = readdir(listing))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        closedir(listing);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string bytes = test::readFile(folder + "/" + name);
            folderBytes += static_cast<std::int64_t>(bytes.size());
            if (name.starts_with("VTS_01_") && name.ends_with(".VOB") && name != "VTS_01_0.VOB") {
                EXPECT_LT(bytes.size(), size_t{1} << 30) << name;
                EXPECT_EQ(bytes.size() % 2048, 0u) << name;
                vobs += bytes;
            }
        }
        const PackFacts packs = readPacks(vobs);
        EXPECT_EQ(packs.notPacks, 0);
        ASSERT_FALSE(packs.muxRates.empty());
        EXPECT_LE(*packs.muxRates.rbegin(), 25200u) << "in 50 bytes/s";
        EXPECT_LE(peakRate(packs.clock, std::vector<double>(packs.clock.size(), 2048.0 * 8)),
                  10.08e6);
        ASSERT_FALSE(packs.navPacks.empty());
        EXPECT_EQ(packs.navPacks.front().sector, 0u);
        // Units of 0.4 to 1 s, each opening with a sequence header.
        EXPECT_GE(packs.navPacks.size(), static_cast<size_t>(seconds));
        EXPECT_LE(packs.navPacks.size(), static_cast<size_t>(seconds / 0.4) + 1);
        EXPECT_EQ(packs.unitsOpeningWithSequenceHeader, packs.navPacks.size());
        for (size_t i = 0; i < packs.navPacks.size(); ++i) {
            const NavPack& nav = packs.navPacks[i];
            const std::uint32_t next = i + 1 < packs.navPacks.size()
                                           ? packs.navPacks[i + 1].sector
                                           : static_cast<std::uint32_t>(packs.packs);
            EXPECT_EQ(nav.ownSector, nav.sector);
            EXPECT_EQ(nav.sector + nav.lastOfUnit + 1, next) << "unit " << i;
        }

        // At the ceiling the folder keeps within what the disc check reckoned for it.
        EXPECT_LE(folderBytes,
                  expectedFolderBytes(seconds, c.audioTracks == 1 ? defaultAudioBitRate
                                                                  : c.audioTracks * 448000));
    }
}

} // namespace
} // namespace mavora
