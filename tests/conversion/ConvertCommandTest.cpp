// mavora-cli convert as a user runs it.

#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "tests/support/CliFixture.h"
#include "tests/support/TestSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace mavora;
using namespace mavora::test;

namespace {

// These tests run the real mavora-cli on short generated clips and judge it from outside: by its
// exit status, its printed text and the files it leaves. Clips and named discs go under `media`,
// while the settings, the log and the working folder are under `home`, so a settings file must be
// written before the run that is to read it. Most tests go through cli(), which returns once the
// run is over; the interrupt test starts the child itself because it has to signal it midway. The
// statuses expected are 0 for success, 1 for a refused video, 2 for wrong arguments and 130 for an
// interrupt.
class ConvertCommand : public CliFixture {};

} // namespace

TEST_F(ConvertCommand, MakesTheFolderAndLogsTheRun) {
    // The blanks and both kinds of quotes are deliberate: the encoder's arguments are built as one
    // string with the path in double quotes, so a quote left unescaped would end the path early.
    const std::string clip = media.file("holiday 'clip' \"1\".mp4");
    makeVideo(clip, "testsrc2=size=160x120:rate=25", 1);
    const RunResult result = cli({"convert", "--output", media.file("dvd"), "--", clip});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("Convertion terminated"), std::string::npos) << result.output;
    // The log checked below must hold this same encoder line, so its absence here shows that it
    // was kept from the terminal and not lost.
    EXPECT_EQ(result.output.find("[Enc] Output, dvd"), std::string::npos) << "only --verbose";
    EXPECT_TRUE(readDvd(media.file("dvd")).readable);

    const std::string log = readFile(home.file("state/pellund/Mavora/mavora-cli.log"));
    EXPECT_NE(log.find("Start new compilation"), std::string::npos) << log;
    EXPECT_NE(log.find("Output, dvd"), std::string::npos);

    // A second run into the same folder is refused, unless forced.
    const RunResult again = cli({"convert", "--output", media.file("dvd"), clip});
    EXPECT_NE(again.status, 0);
    // The refusal has to name the option that gets past it.
    EXPECT_NE(again.output.find("--force"), std::string::npos) << again.output;
    EXPECT_EQ(cli({"convert", "--force", "--output", media.file("dvd"), clip}).status, 0);
}

TEST_F(ConvertCommand, DefaultOutputIsTheWorkingFolderAndTheFirstTitle) {
    const std::string clip = media.file("first.mkv");
    makeVideo(clip, "testsrc2=size=160x120:rate=25", 1);
    createDirectoryTree(home.file("config/pellund/Mavora"));
    writeFile(home.file("config/pellund/Mavora/settings.ini"),
              "[Encoding]\r\nworkingFolder=" + home.file("work") + "\r\n");
    EXPECT_EQ(cli({"convert", clip}).status, 0);
    // Without --output the disc goes to the working folder plus the first video's name without its
    // extension, here first.mkv to work/first.
    EXPECT_TRUE(fileExists(home.file("work/first/VIDEO_TS/VIDEO_TS.IFO")));

    // Typed by hand: "~" is the home folder, and no folder named "~" appears here.
    writeFile(home.file("config/pellund/Mavora/settings.ini"),
              "[Encoding]\r\nworkingFolder=~/typed\r\n");
    EXPECT_EQ(cli({"convert", clip}).status, 0);
    EXPECT_TRUE(fileExists(home.file("typed/first/VIDEO_TS/VIDEO_TS.IFO")));
    // absolutePath resolves against the test's own working folder, which is where a "~" taken
    // literally would have been made.
    EXPECT_FALSE(fileExists(absolutePath("~")));
}

TEST_F(ConvertCommand, MenuFlagsOverrideTheSetting) {
    const std::string first = media.file("first.mp4");
    const std::string second = media.file("second.mp4");
    makeVideo(first, "testsrc2=size=160x120:rate=25", 1);
    makeVideo(second, "testsrc2=size=160x120:rate=25", 1);
    const std::string settings = home.file("config/pellund/Mavora/settings.ini");
    createDirectoryTree(directoryPart(settings));
    // Each pass gives the flag that contradicts the stored value: false runs with --menu and
    // expects a menu, true runs with --no-menu and expects none. A flag that was ignored would
    // fail both passes.
    for (const bool storedMenu : {false, true}) {
        writeFile(settings,
                  std::string("[Format]\r\nmenu=") + (storedMenu ? "true" : "false") + "\r\n");
        const std::string output = media.file(storedMenu ? "off" : "on");
        const RunResult result = cli(
            {"convert", storedMenu ? "--no-menu" : "--menu", "--output", output, first, second});
        // This must stop the test, since a failed run leaves no VIDEO_TS.VOB either and would pass
        // the --no-menu check below.
        ASSERT_EQ(result.status, 0) << result.output;
        // The menu's pages are the video manager's menu stream.
        EXPECT_EQ(fileExists(output + "/VIDEO_TS/VIDEO_TS.VOB"), !storedMenu);
    }
}

TEST_F(ConvertCommand, TitlesNameTheVideosOnTheMenuAndNothingElse) {
    // Two videos titled on the command line make the disc that files of those names make.
    const std::string a = media.file("a.mp4");
    makeVideo(a, "testsrc2=size=160x120:rate=25", 1);
    const std::string beach = media.file("\xc3\x89t\xc3\xa9 \xc3\xa0 la plage.mp4");
    const std::string christmas = media.file("No\xc3\xabl.mp4");
    for (const std::string& copy : {beach, christmas})
        ASSERT_EQ(runProgram({"/bin/cp", a, copy}).status, 0);
    // Decodes the first frame of the menu to raw grey bytes, so that discs are compared by the
    // picture shown and not by their stream files. The status is not looked at: a failed decode
    // shows up as empty or short output.
    const auto menuPicture = [](const std::string& folder) {
        return runProgram({"/usr/bin/ffmpeg", "-v", "error", "-i",
                           folder + "/VIDEO_TS/VIDEO_TS.VOB", "-frames:v", "1", "-f", "rawvideo",
                           "-pix_fmt", "gray", "-"})
            .output;
    };
    // Titles are numbered from 1 in the order of the videos. The same file is given twice, so only
    // the number can tell which title belongs to which.
    RunResult result = cli({"convert", "--title", "1=\xc3\x89t\xc3\xa9 \xc3\xa0 la plage",
                            "--title", "2=No\xc3\xabl", "--output", media.file("titled"), a, a});
    ASSERT_EQ(result.status, 0) << result.output;
    result = cli({"convert", "--output", media.file("named"), beach, christmas});
    ASSERT_EQ(result.status, 0) << result.output;
    // An empty title gives the file's name back: "a" and "a".
    result =
        cli({"convert", "--title", "2=", "--title", "1=", "--output", media.file("plain"), a, a});
    ASSERT_EQ(result.status, 0) << result.output;
    const std::string titled = menuPicture(media.file("titled"));
    // Two failed decodes would both be empty and compare equal, so the first picture must exist
    // before the comparison means anything.
    ASSERT_FALSE(titled.empty());
    EXPECT_TRUE(titled == menuPicture(media.file("named")));
    EXPECT_FALSE(titled == menuPicture(media.file("plain")));
    // The title's own stream must match byte for byte: a name changes the menu but not the encoded
    // video.
    EXPECT_EQ(readFile(media.file("titled/VIDEO_TS/VTS_01_1.VOB")),
              readFile(media.file("plain/VIDEO_TS/VTS_01_1.VOB")));

    // A title no installed font can draw is named.
    result = cli({"convert", "--title", "2=Clip \xf3\xb0\x80\x81", "--output",
                  media.file("undrawable"), a, a});
    // The missing letter is only a warning, so the run still succeeds. The bytes f3 b0 80 81 are
    // U+F0001, a private use code point with no standard glyph.
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("no installed font has every letter of the menu's name \"Clip "
                                 "\xf3\xb0\x80\x81\" (U+F0001)"),
              std::string::npos)
        << result.output;

    // With two videos only 1 and 2 are valid numbers: 3 is past the end, 0 is before the start,
    // "Title" has no "=" and "x" is no number.
    for (const char* wrong : {"3=Third", "0=None", "Title", "x=Title"}) {
        result = cli({"convert", "--title", wrong, a, a});
        EXPECT_EQ(result.status, 2) << wrong << result.output;
        EXPECT_NE(result.output.find("--title"), std::string::npos) << result.output;
    }
}

// The good video comes first on purpose: if each video were checked only when its turn came, the
// first would already be encoding when notes.txt was refused.
TEST_F(ConvertCommand, RefusesInvalidVideosBeforeEncodingAnything) {
    const std::string good = media.file("good.mp4");
    makeVideo(good, "testsrc2=size=160x120:rate=25", 1);
    writeFile(media.file("notes.txt"), "not a video");
    const RunResult result =
        cli({"convert", "--output", media.file("never"), good, media.file("notes.txt")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("notes.txt: Invalid video file format is not recognized by "
                                 "Mavora lite."),
              std::string::npos)
        << result.output;
    EXPECT_FALSE(fileExists(media.file("never")));
}

// No a.mp4 is ever made, so status 2 instead of 1 also shows that the arguments are judged before
// the video is looked at.
TEST_F(ConvertCommand, WrongArgumentsAreUsageErrors) {
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"convert"},
                                               {"convert", "--standard", "secam", "a.mp4"},
                                               {"convert", "--bogus"},
                                               {"convert", "--output"},
                                               {"convert", "--chapters", "31", "a.mp4"},
                                               {"convert", "--chapters", "-1", "a.mp4"},
                                               {"convert", "--chapters", "5m", "a.mp4"},
                                               {"convert", "--chapters"},
                                               {"convert", "--film", "pulldown", "a.mp4"},
                                               {"convert", "--film"}}) {
        const RunResult result = cli(arguments);
        EXPECT_EQ(result.status, 2) << arguments.back() << result.output;
        EXPECT_NE(result.output.find("mavora-cli:"), std::string::npos);
    }
    // Help that was asked for is a success, although no video is given; "convert" alone is an
    // error.
    EXPECT_EQ(cli({"convert", "--help"}).status, 0);
}

// The subtitle file is never passed as an argument: clip.en.srt is found by its name beside
// clip.mp4. Its length of 6 is spelled out because the text holds zero bytes, and without it the
// string would end after three.
TEST_F(ConvertCommand, ABrokenSubtitleFileIsNamedAndTheVideoConvertedWithoutIt) {
    const std::string clip = media.file("clip.mp4");
    makeVideo(clip, "testsrc2=size=160x120:rate=25", 1);
    // UTF-16, which is no SubRip text we read.
    writeFile(media.file("clip.en.srt"), std::string("\xFF\xFE\x31\x00\x0A\x00", 6));
    const RunResult result =
        cli({"convert", "--chapters", "0", "--output", media.file("dvd"), clip});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("Warning : the subtitle file \"clip.en.srt\" is broken (it is "
                                 "not a text file); \"clip.mp4\" is converted without it."),
              std::string::npos)
        << result.output;
    const DvdInfo dvd = readDvd(media.file("dvd"));
    EXPECT_TRUE(dvd.readable) << dvd.report;
    EXPECT_TRUE(dvd.subtitleLanguages.empty()) << dvd.report;
}

TEST_F(ConvertCommand, InterruptCancelsCleanly) {
    const std::string clip = media.file("long.mp4");
    // Thirty seconds of video keep the encoder busy well after the first progress line, so the
    // signal lands in a running conversion.
    makeVideo(clip, "testsrc2=size=320x240:rate=25", 30);
    std::vector<std::string> environment = this->environment();
    auto child = ChildProcess::start(
        {{binFolder() + "/mavora-cli", "convert", "--output", media.file("dvd"), clip},
         environment,
         true});
    ASSERT_TRUE(child);
    // Wait for the first progress line, then interrupt as Ctrl-C would.
    std::string output;
    readOutputUntil(*child, "%]", output);
    const auto status = interruptAndDrain(*child, SIGINT, output);
    ASSERT_TRUE(status.has_value()) << output;
    // 130 is the shell's convention for a program ended by SIGINT, 128 + 2.
    EXPECT_EQ(*status, 130) << output;
    EXPECT_NE(output.find("Cancelled."), std::string::npos) << output;
    // No FIFO folder is left behind.
    EXPECT_EQ(runProgram({"find", home.path(), "-name", "mavora-run-*"}).output, "");
}
