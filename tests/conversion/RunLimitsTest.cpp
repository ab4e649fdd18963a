// The limits a conversion meets: a program that dies under it, a stop at any moment, a disc
// that cannot hold the videos, more videos than a title holds.

#include "authoring/ChapterPoints.h"
#include "authoring/EncoderParameters.h"
#include "authoring/ILDVDAuthor.h"
#include "authoring/SubtitleFile.h"
#include "authoring/SubtitleFont.h"
#include "authoring/SubtitleFontTrial.h"
#include "engine/DiscCheck.h"
#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "process/ILPipe.h"
#include "tests/support/CliFixture.h"
#include "tests/support/TestSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace mavora {
namespace {

using namespace mavora::test;

// Bytes of the regular files below `folder`.
std::int64_t bytesBelow(const std::string& folder) {
    const RunResult result = runProgram({"du", "-s", "-b", "--apparent-size", folder});
    return result.status == 0 ? std::stoll(result.output) : -1;
}

TEST(DiscForecast, ACompilationFitsASingleLayerDiscUpToAboutSixAndAHalfHours) {
    struct Case {
        double seconds;
        bool fits;
    };
    for (const Case& c :
         {Case{60, true}, Case{3600, true}, Case{3823, true}, Case{7200, true}, Case{20000, true},
          Case{23500, true}, Case{24500, false}, Case{32400, false}, Case{200000, false}}) {
        EXPECT_EQ(expectedFolderBytes(c.seconds) <= singleLayerDiscBytes, c.fits) << c.seconds;
        // Never below what the rates alone take.
        const double rates =
            static_cast<double>(videoBitRate(c.seconds) / 1024 * 1000 + 320000) / 8.0;
        EXPECT_GT(expectedBytesPerSecond(c.seconds), rates) << c.seconds;
    }
    const std::int64_t nineHours = expectedFolderBytes(32400);
    const DiscMessage message = compilationTooBigMessage(32400, nineHours, singleLayerDiscBytes);
    EXPECT_TRUE(contains(message.text, "The videos last 9 h 00 min")) << message.text;
    EXPECT_TRUE(contains(message.text, "more than the DVD holds (4.70 GB)")) << message.text;
    EXPECT_TRUE(contains(message.text, "dual-layer DVD")) << message.text;
    // What it says to remove is enough.
    const size_t at = message.text.find("Remove at least ");
    ASSERT_NE(at, std::string::npos);
    int hours = 0, minutes = 0;
    ASSERT_EQ(
        std::sscanf(message.text.c_str() + at, "Remove at least %d h %d min", &hours, &minutes), 2)
        << message.text;
    EXPECT_LE(expectedFolderBytes(32400 - hours * 3600 - minutes * 60), singleLayerDiscBytes);
    // Past a dual-layer disc, only less video helps.
    const std::int64_t huge = expectedFolderBytes(70000);
    EXPECT_FALSE(
        contains(compilationTooBigMessage(70000, huge, singleLayerDiscBytes).text, "dual-layer"));
}

// The forecast holds for what the run does: the encoder tool at the lowest rate the run asks
// for, then the authoring program, on ordinary pictures.
TEST(DiscForecast, HoldsForARealFolderAtTheLowestRate) {
    TempDir dir;
    const std::string clip = dir.file("clip.mp4");
    makeVideo(clip, "testsrc2=size=320x240:rate=25", 10);
    ILDVDAuthorMovie movie;
    movie.probe(clip, toolsFolder());
    ASSERT_GT(movie.videoDuration, 9.0);
    const double longTotal = 30000; // a compilation at the lowest rate
    ASSERT_EQ(videoBitRate(longTotal), minimumVideoRate);
    const std::string arguments =
        encoderArguments(movie, targetFormat(videoFormatPal, screen16x9),
                         videoBitRateText(videoBitRate(longTotal)), 0, dir.file("clip.mpg"));
    std::vector<std::string> encode = splitCommandLine(arguments);
    encode.insert(encode.begin(), toolsFolder() + "/ffmpeg");
    const RunResult encoded = runProgram(encode);
    ASSERT_EQ(encoded.status, 0) << encoded.output;
    writeFile(dir.file("project.xml"), ILDVDAuthor::projectDescription({dir.file("clip.mpg")}));
    const RunResult authored = runProgram(
        {toolsFolder() + "/dvdauthor", "-o", dir.file("dvd"), "-x", dir.file("project.xml")},
        {"VIDEO_FORMAT=PAL"});
    ASSERT_EQ(authored.status, 0) << authored.output;
    const std::int64_t bytes = bytesBelow(dir.file("dvd"));
    ASSERT_GT(bytes, 0);
    EXPECT_LE(static_cast<double>(bytes), movie.videoDuration * expectedBytesPerSecond(longTotal))
        << bytes << " bytes for " << movie.videoDuration << " s";
}

TEST(Titles, MoreThanNinetyNineVideosGoOnInFurtherTitles) {
    struct Case {
        size_t videos;
        std::vector<size_t> starts;
    };
    for (const Case& c :
         {Case{0, {0}}, Case{1, {0}}, Case{99, {0}}, Case{100, {0, 99}}, Case{120, {0, 99}},
          Case{199, {0, 99, 198}}, Case{9801, {}}, Case{9802, {}}}) {
        const std::vector<size_t> starts = titleStarts(c.videos);
        if (c.videos == 9801) {
            EXPECT_EQ(starts.size(), 99u);
            continue;
        }
        EXPECT_EQ(starts, c.starts) << c.videos;
    }
    // Every title keeps within 99 chapters, marks inside the videos included.
    const auto lists = titleChapterPoints(std::vector<double>(120, 600.0), 1);
    size_t first = 0, second = 0;
    for (size_t i = 0; i < lists.size(); ++i)
        (i < 99 ? first : second) += lists[i].size();
    EXPECT_EQ(first, 99u);
    EXPECT_EQ(second, 99u); // 21 starts and 78 marks
    const std::string description =
        ILDVDAuthor::projectDescription(std::vector<std::string>(100, "/r/a"));
    EXPECT_TRUE(contains(description, "<post>jump title 2;</post></pgc><pgc>")) << description;
    EXPECT_TRUE(contains(description, "<post>jump title 1;</post></pgc></titles>"));
}

class RunLimits : public CliFixture {
protected:
    std::optional<ChildProcess> startConvert(const std::vector<std::string>& files,
                                             std::vector<std::string> options = {}) const {
        std::vector<std::string> arguments = {binFolder() + "/mavora-cli", "convert", "--output",
                                              media.file("dvd")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("--");
        arguments.insert(arguments.end(), files.begin(), files.end());
        return ChildProcess::start({arguments, environment(), true});
    }
    // Reads the rest of the output and waits a while for the end.
    static std::optional<int> drain(ChildProcess& child, std::string& output) {
        char buffer[4096];
        ssize_t count;
        while ((count = read(child.outputFd(), buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<size_t>(count));
        return child.waitFor(std::chrono::seconds(30));
    }
    void expectNothingLeft(const std::string& what) const {
        EXPECT_EQ(processesMentioning(media.path()), 0) << what;
        EXPECT_EQ(runFoldersIn(home.path()), 0) << what;
        EXPECT_EQ(runProgram({"find", home.path(), "-type", "p"}).output, "") << what;
        EXPECT_FALSE(fileExists(media.file("dvd"))) << what;
    }
};

// The tools folder's encoder killed with SIGKILL: the system encoder it started goes with it,
// and the run fails at once, naming it, instead of waiting for an orphan to encode the rest.
TEST_F(RunLimits, AKilledEncoderEndsTheRunAtOnceNamingIt) {
    const std::string clip = media.file("long.mp4");
    // Ten minutes of small pictures: minutes of encoding for an orphan.
    makeVideo(clip, "testsrc2=size=160x120:rate=25", 600, true, {"-preset", "ultrafast"});
    auto child = startConvert({clip, clip});
    ASSERT_TRUE(child);
    std::string output;
    readOutputUntil(*child, "%]", output);
    const std::vector<int> tools = processesOf(toolsFolder() + "/ffmpeg", clip);
    ASSERT_FALSE(tools.empty()) << output;
    for (const int pid : tools)
        kill(pid, SIGKILL);
    const auto status = drain(*child, output);
    ASSERT_TRUE(status.has_value()) << "the run waited for the orphaned encoder\n" << output;
    EXPECT_EQ(*status, 1) << output;
    EXPECT_TRUE(contains(output, "ffmpeg was killed by signal 9, SIGKILL")) << output;
    EXPECT_FALSE(contains(output, "Convertion terminated")) << output;
    expectNothingLeft("after the kill");
}

// Ctrl-C ends the run whatever it is doing: the encoders starting, the first video being
// encoded, the second one encoded, right after an encoder died.
TEST_F(RunLimits, CtrlCEndsTheRunAtEveryMoment) {
    const std::string first = media.file("first.mp4");
    const std::string second = media.file("second.mp4");
    makeVideo(first, "testsrc2=size=160x120:rate=25", 8);
    makeVideo(second, "testsrc2=size=160x120:rate=25", 600, true, {"-preset", "ultrafast"});
    struct Moment {
        const char* name;
        const char* marker;
        bool killEncoderFirst;
    };
    for (const Moment& moment :
         {Moment{"encoders starting", "Encoder : Input #0", false},
          Moment{"first video", "video 1/2", false}, Moment{"second video", "video 2/2", false},
          Moment{"encoder just died", "video 2/2", true}}) {
        // --verbose shows the encoders' lines, the first moment's marker.
        auto child = startConvert({first, second}, {"--verbose"});
        ASSERT_TRUE(child);
        std::string output;
        readOutputUntil(*child, moment.marker, output);
        ASSERT_TRUE(contains(output, moment.marker)) << moment.name << output;
        if (moment.killEncoderFirst)
            for (const int pid : processesOf(toolsFolder() + "/ffmpeg", second))
                kill(pid, SIGKILL);
        const auto status = interruptAndDrain(*child, SIGINT, output);
        ASSERT_TRUE(status.has_value()) << moment.name << output;
        if (moment.killEncoderFirst)
            EXPECT_TRUE(*status == 130 || *status == 1) << *status << output;
        else
            EXPECT_EQ(*status, 130) << moment.name << output;
        expectNothingLeft(moment.name);
    }
}

// Nine hours of video cannot fit a DVD even at the lowest rate: refused before any encoder
// starts (it used to be found out after hours of encoding). The video is silent, so no
// sound is counted.
TEST_F(RunLimits, ACompilationThatCannotFitIsRefusedBeforeAnythingStarts) {
    const std::string clip = media.file("nine hours.mkv");
    makeVideo(clip, "color=c=blue:size=64x48:rate=1", 32400, false, {"-preset", "ultrafast"});
    auto child = startConvert({clip});
    ASSERT_TRUE(child);
    std::string output;
    const auto status = drain(*child, output);
    ASSERT_TRUE(status.has_value()) << "the run started encoding\n" << output;
    EXPECT_EQ(*status, 1) << output;
    EXPECT_TRUE(contains(output, "The videos last 9 h 00 min")) << output;
    EXPECT_TRUE(contains(output, "Remove at least 40 min")) << output;
    EXPECT_FALSE(contains(output, "Encoder :")) << output;
    expectNothingLeft("refused");
}

// 120 videos: a title of 99 chapters and one of 21, the first playing on into the second, as
// the authoring program makes the disc from the description and the disc reads back.
TEST(Titles, MoreVideosThanATitleHoldsMakeFurtherTitlesOnTheDisc) {
    TempDir dir;
    const RunResult encoded = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                          "testsrc2=size=160x120:rate=25:d=0.5", "-target",
                                          "pal-dvd", "-an", dir.file("clip.mpg")});
    ASSERT_EQ(encoded.status, 0) << encoded.output;
    std::vector<std::string> chapterLists;
    for (const auto& points : titleChapterPoints(std::vector<double>(120, 0.5), 5))
        chapterLists.push_back(chapterListText(points));
    writeFile(dir.file("project.xml"),
              ILDVDAuthor::projectDescription(std::vector<std::string>(120, dir.file("clip.mpg")),
                                              chapterLists));
    const RunResult authored = runProgram(
        {toolsFolder() + "/dvdauthor", "-o", dir.file("dvd"), "-x", dir.file("project.xml")},
        {"VIDEO_FORMAT=PAL"});
    ASSERT_EQ(authored.status, 0) << authored.output;
    const RunResult lsdvd = runProgram({"lsdvd", dir.file("dvd")});
    EXPECT_TRUE(contains(lsdvd.output, "Title: 01,")) << lsdvd.output;
    EXPECT_TRUE(contains(lsdvd.output, "Chapters: 99,")) << lsdvd.output;
    EXPECT_TRUE(contains(lsdvd.output, "Title: 02,")) << lsdvd.output;
    EXPECT_TRUE(contains(lsdvd.output, "Chapters: 21,")) << lsdvd.output;
    EXPECT_FALSE(contains(lsdvd.output, "Title: 03,")) << lsdvd.output;
}

// A setting of a terabyte for the ahead buffer never makes it take more than half of what
// the system has available (it used to allocate until std::bad_alloc ended the program).
TEST(AheadMemory, NeverMoreThanTheMachineCanGive) {
    std::size_t availableKilobytes = 0;
    std::istringstream meminfo(readFile("/proc/meminfo"));
    for (std::string line; std::getline(meminfo, line);)
        if (line.rfind("MemAvailable:", 0) == 0)
            availableKilobytes = std::stoull(line.substr(13));
    ASSERT_GT(availableKilobytes, 0u);
    const AheadBuffer buffer(std::size_t{1} << 40);
    EXPECT_LE(buffer.limit, availableKilobytes * 1024 / 2 + (std::size_t{64} << 20));
    EXPECT_GT(buffer.limit, 0u);
    EXPECT_EQ(AheadBuffer(std::size_t{4} << 20).limit, std::size_t{4} << 20); // small: as set
}

TEST(SubtitleCues, ThoseAfterTheVideosEndAreLeftOut) {
    const std::vector<SubtitleCue> cues = {{0.5, 1.5, "in"},
                                           {1.8, 3.0, "across the end"},
                                           {2.0, 2.5, "at the end"},
                                           {50.0, 51.0, "after"}};
    const std::vector<SubtitleCue> kept = cuesWithin(cues, 2.0);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].text, "across the end");
    EXPECT_EQ(kept[1].end, 2.0);
    EXPECT_EQ(cuesWithin(cues, 0.0).size(), cues.size()); // length unknown: all kept
}

// A subtitle file of 100,000 cues beside a two-second video: the run takes as long as the
// video needs, not the file (it used to write a 410 MB stream for hours of cues).
TEST_F(RunLimits, AHugeSubtitleFileCostsTimeForTheVideoOnly) {
    const std::string clip = media.file("clip.mp4");
    makeVideo(clip, "testsrc2=size=160x120:rate=25", 2);
    std::string srt = "1\n00:00:00,200 --> 00:00:01,500\nShown\n\n";
    for (int i = 0; i < 100000; ++i) {
        char cue[96];
        const int at = 10 + i;
        std::snprintf(cue, sizeof cue, "%d\n%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\nLate\n\n",
                      i + 2, at / 3600, at / 60 % 60, at % 60, at / 3600, at / 60 % 60, at % 60);
        srt += cue;
    }
    writeFile(media.file("clip.en.srt"), srt);
    auto child = startConvert({clip}, {"--chapters", "0"});
    ASSERT_TRUE(child);
    std::string output;
    const auto status = drain(*child, output);
    ASSERT_TRUE(status.has_value()) << "the run was still going\n" << output;
    EXPECT_EQ(*status, 0) << output;
    const DvdInfo dvd = readDvd(media.file("dvd"));
    EXPECT_EQ(dvd.subtitleLanguages, std::vector<std::string>{"en"}) << dvd.report;
    EXPECT_LT(bytesBelow(media.file("dvd")), 20 << 20);
}

TEST(SubtitleFonts, LettersOurFontLacksTakeAFontTheSubtitleProgramCanDraw) {
    const SubtitleFont latin = subtitleFont("Gr\xC3\xBC\xC3\x9F"
                                            "e, \xD0\x9C\xD0\xB8\xD1\x80!");
    EXPECT_EQ(latin.family, "DejaVu Sans");
    EXPECT_TRUE(latin.missing.empty()) << codePointsText(latin.missing);
    const std::string chinese = "\xE4\xBD\xA0\xE5\xA5\xBD ok";
    // A font with the Chinese letters is installed; one the program cannot draw is passed over.
    const SubtitleFont drawn = subtitleFont(chinese, [](const std::string&) { return true; });
    EXPECT_NE(drawn.family, "DejaVu Sans");
    EXPECT_TRUE(drawn.missing.empty()) << codePointsText(drawn.missing);
    const SubtitleFont refused = subtitleFont(chinese, [](const std::string&) { return false; });
    EXPECT_EQ(refused.family, "DejaVu Sans");
    EXPECT_EQ(codePointsText(refused.missing), "U+4F60 U+597D");
}

// The real subtitle program loads the fonts: ours and the Chinese one it draws, never the one
// it crashes on.
TEST(SubtitleFonts, ATrialRunTellsTheFontsTheSubtitleProgramCrashesOn) {
    TempDir folder;
    const SubtitleFontTrial trial(MAVORA_TEST_TOOLS_DIR "/spumux", folder.path(), true);
    EXPECT_TRUE(trial.draws("DejaVu Sans"));
    EXPECT_TRUE(trial.draws("WenQuanYi Micro Hei"));
    if (!fileExists("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"))
        GTEST_SKIP() << "Droid Sans Fallback is not installed";
    EXPECT_FALSE(trial.draws("Droid Sans Fallback"));
}

// Chinese subtitles are drawn, without a word; letters that no installed font has (Egyptian
// hieroglyphs) are no longer drawn as underscores in silence.
TEST_F(RunLimits, SubtitleLettersAreDrawnOrWarnedOf) {
    const std::string chinese = media.file("chinese.mp4");
    const std::string egyptian = media.file("egyptian.mp4");
    makeVideo(chinese, "testsrc2=size=160x120:rate=25", 2);
    makeVideo(egyptian, "testsrc2=size=160x120:rate=25", 2);
    writeFile(media.file("chinese.zh.srt"),
              "1\n00:00:00,200 --> 00:00:01,500\n\xE4\xBD\xA0\xE5\xA5\xBD\n");
    writeFile(media.file("egyptian.en.srt"),
              "1\n00:00:00,200 --> 00:00:01,500\nok \xF0\x93\x80\x80\n");
    auto child = startConvert({chinese, egyptian}, {"--chapters", "0", "--no-menu"});
    ASSERT_TRUE(child);
    std::string output;
    const auto status = drain(*child, output);
    ASSERT_TRUE(status.has_value()) << output;
    EXPECT_EQ(*status, 0) << output;
    EXPECT_FALSE(contains(output, "\"chinese.zh.srt\" (")) << output;
    EXPECT_TRUE(contains(output, "Warning : no installed font has every letter of the subtitle "
                                 "file \"egyptian.en.srt\" (U+13000)"))
        << output;
    const DvdInfo dvd = readDvd(media.file("dvd"));
    EXPECT_EQ(dvd.subtitleLanguages, (std::vector<std::string>{"zh", "en"})) << dvd.report;
}

} // namespace
} // namespace mavora
