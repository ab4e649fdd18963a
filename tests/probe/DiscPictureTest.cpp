// Phone and camcorder clips converted by mavora-cli and read back from the disc: turned
// pictures come out upright in their displayed shape, fields keep their order (or are made
// whole when the rate differs), and 16:9 titles are letterbox-only.

#include "tests/support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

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
        const RunResult result =
            test::runProgram(arguments, {"XDG_STATE_HOME=" + home.file("state"),
                                         "XDG_CONFIG_HOME=" + home.file("config"),
                                         "HOME=" + home.path(), "TMPDIR=" + home.path()});
        EXPECT_EQ(result.status, 0) << result.output;
        return home.file("dvd/VIDEO_TS/VTS_01_1.VOB");
    }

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
    for (const Case& c : std::vector<Case>{{90, 180.0 / 320.0, "4:3"},
                                           {270, 180.0 / 320.0, "4:3"},
                                           {180, 320.0 / 180.0, "16:9"},
                                           {0, 320.0 / 180.0, "16:9"}}) {
        SCOPED_TRACE("rotation " + std::to_string(c.rotation));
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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

} // namespace
} // namespace mavora
