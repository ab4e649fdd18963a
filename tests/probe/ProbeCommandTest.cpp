// mavora-cli probe: the video list's rows in a terminal.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace mavora {
namespace {

using test::TempDir;

// Runs the built mavora-cli as a separate process and checks the exit status and printed text of
// its probe command. The media files are generated in a temporary folder, their paths are passed
// as arguments, and the captured output is compared with the expected rows and messages. Status 0
// stands for a run in which every file was listed, 1 for a run in which a file was rejected, and 2
// for a wrong command line.
std::string cli() {
    return test::binFolder() + "/mavora-cli";
}

TEST(ProbeCommand, PrintsTheRowsOfEachVideoAndReportsTheInvalidOnes) {
    TempDir folder;
    const std::string pal = folder.file("pal clip.mkv");
    // The pixel shape decides the ratio row: 352/288 times 16/11 is 1.78, so 16:9 is expected,
    // although the frame size alone would give 1.22. The length of 3.4 s is cut to 3 seconds.
    test::makeVideo(pal, "testsrc2=size=352x288:rate=25", 3.4, true, {"-vf", "setsar=16/11"});
    const std::string ntsc = folder.file("-ntsc.mp4");
    // The filter shrinks the 160x120 source, so the row must show the encoded 64x48. 61.2 s checks
    // the carry into minutes and the singular "1 second". No sound is requested, hence no audio
    // row.
    test::makeVideo(ntsc, "testsrc2=size=160x120:rate=30000/1001", 61.2, false,
                    {"-vf", "scale=64:48"});
    // Sharing the video's base name is what makes this file its subtitle. With no language in the
    // name, the row says Undetermined.
    test::writeFile(folder.file("pal clip.srt"), "1\n00:00:01,000 --> 00:00:02,000\nHi\n");
    const std::string text = folder.file("readme.txt");
    test::writeFile(text, "hello\n");
    const std::string empty = folder.file("empty.mpg");
    test::writeFile(empty, "");

    // The "--" stands between the files: paths on both sides of it are probed, and it leaves no
    // trace in the output.
    const test::RunResult result =
        test::runProgram({cli(), "probe", pal, text, "--", ntsc, empty, folder.file("gone.avi")});
    // One rejected file is enough for status 1, even though two videos are listed in full.
    EXPECT_EQ(result.status, 1);
    const std::string invalid = ": Invalid video file format is not recognized by Mavora lite.\n";
    // The whole output is compared, so rows and messages must come in the order of the arguments.
    // Rows open with the bare file name, messages carry the full path, and a missing file gets its
    // own wording.
    EXPECT_EQ(result.output, "pal clip.mkv\n"
                             "  Duration : 0 hour 0 minute 3 seconds \n"
                             "  Input video format : 352x288\n"
                             "  Input aspect ratio : 16:9 (1.78)\n"
                             "  Frame per second : 25\n"
                             "  Audio 1 : Undetermined, Vorbis mono\n"
                             "  Subtitle 1 : Undetermined, text (pal clip.srt)\n"
                             "mavora-cli: " +
                                 text + invalid +
                                 "-ntsc.mp4\n"
                                 "  Duration : 0 hour 1 minute 1 second \n"
                                 "  Input video format : 64x48\n"
                                 "  Input aspect ratio : 4:3 (1.33)\n"
                                 "  Frame per second : 29.97\n"
                                 "mavora-cli: " +
                                 empty + invalid + "mavora-cli: " + folder.file("gone.avi") +
                                 ": No such file or directory\n");
}

// A film as people bring it: English 5.1 AC-3, French AAC flagged default, English SubRip
// inside, and named chapters of its own.
TEST(ProbeCommand, ListsEveryTrackAndTheFilesOwnChapters) {
    TempDir folder;
    test::writeFile(folder.file("en.srt"), "1\n00:00:00,500 --> 00:00:01,500\nHello\n");
    // Times are in milliseconds. The second chapter starts at 1500, shown as 0:01 because
    // fractions are cut, and has no title, so its time stands alone in the row.
    test::writeFile(folder.file("chapters.txt"),
                    ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\n"
                    "title=Opening\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\n");
    const std::string film = folder.file("film.mkv");
    // Inputs count from 0: picture, 5.1 sound, stereo sound, subtitles, chapters. The order of the
    // -map options fixes which track becomes Audio 1 and Audio 2. Clearing the disposition of the
    // first sound leaves only the French one marked as default.
    test::makeMedia({"-f",
                     "lavfi",
                     "-i",
                     "testsrc2=size=96x64:rate=25:d=3",
                     "-f",
                     "lavfi",
                     "-i",
                     "sine=f=440:d=3:r=48000,aformat=channel_layouts=5.1",
                     "-f",
                     "lavfi",
                     "-i",
                     "sine=f=660:d=3:r=48000,aformat=channel_layouts=stereo",
                     "-i",
                     folder.file("en.srt"),
                     "-i",
                     folder.file("chapters.txt"),
                     "-map",
                     "0",
                     "-map",
                     "1",
                     "-map",
                     "2",
                     "-map",
                     "3",
                     "-map_chapters",
                     "4",
                     "-c:v",
                     "mpeg2video",
                     "-c:a:0",
                     "ac3",
                     "-b:a:0",
                     "448k",
                     "-c:a:1",
                     "aac",
                     "-b:a:1",
                     "128k",
                     "-c:s",
                     "srt",
                     "-metadata:s:a:0",
                     "language=eng",
                     "-metadata:s:a:1",
                     "language=fre",
                     "-metadata:s:s:0",
                     "language=eng",
                     "-disposition:a:0",
                     "0",
                     "-disposition:a:1",
                     "default",
                     "-disposition:s:0",
                     "forced",
                     film});
    // The "de" between base name and extension gives the language, German. This file is numbered
    // after the subtitle inside the film.
    test::writeFile(folder.file("film.de.srt"), "1\n00:00:00,500 --> 00:00:01,500\nHallo\n");

    const test::RunResult result = test::runProgram({cli(), "probe", film});
    EXPECT_EQ(result.status, 0) << result.output;
    // One unbroken block is searched for, so an extra row between these would fail the test. That
    // also shows that en.srt, in the same folder but with another base name, is not listed.
    EXPECT_NE(result.output.find("  Frame per second : 25\n"
                                 "  Audio 1 : English, AC-3 5.1, 448 kbit/s\n"
                                 "  Audio 2 : French, AAC stereo (default)\n"
                                 "  Subtitle 1 : English, text (forced)\n"
                                 "  Subtitle 2 : German, text (film.de.srt)\n"
                                 "  Chapters : 2 (0:00 Opening, 0:01)\n"),
              std::string::npos)
        << result.output;
}

TEST(ProbeCommand, EveryKindOfUnreadableFileGetsTheInvalidMessage) {
    TempDir folder;
    const std::string good = folder.file("good.mp4");
    test::makeVideo(good, "testsrc2=size=96x64:rate=25", 2, true);
    const std::string contents = test::readFile(good);
    const std::string truncated = folder.file("truncated.mp4");
    // Half of a valid file still has the right extension and opening bytes, so neither is enough
    // for the file to be accepted.
    test::writeFile(truncated, contents.substr(0, contents.size() / 2));
    const std::string empty = folder.file("empty.mkv");
    test::writeFile(empty, "");
    const std::string text = folder.file("list.avi");
    test::writeFile(text, "1. milk\n2. bread\n");
    // This is a sound media file, but it has no picture, so it must be refused like the others.
    const std::string sound = folder.file("sound.mp3");
    test::makeVideo(sound, "sine=frequency=440:sample_rate=44100", 2, false);

    // Each file gets a run of its own; in a shared run, one bad file would set status 1 for all of
    // them.
    for (const std::string& path : {truncated, empty, text, sound}) {
        const test::RunResult result = test::runProgram({cli(), "probe", path});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "mavora-cli: " + path +
                                     ": Invalid video file format is not recognized by Mavora "
                                     "lite.\n");
    }
}

TEST(ProbeCommand, AllValidFilesExitWithZero) {
    TempDir folder;
    const std::string clip = folder.file("clip.avi");
    test::makeVideo(clip, "testsrc2=size=96x64:rate=24", 1, false);
    const test::RunResult result = test::runProgram({cli(), "probe", clip});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(result.output.starts_with("clip.avi\n  Duration : 0 hour 0 minute 1 second \n"));
}

TEST(ProbeCommand, FollowsTheUsualCommandLineConventions) {
    const test::RunResult help = test::runProgram({cli(), "probe", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.starts_with("Usage: mavora-cli probe")) << help.output;

    const test::RunResult version = test::runProgram({cli(), "probe", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string(MAVORA_VERSION_TEXT) + "\n");

    // The three cases are no file at all, an unknown option beside a file name, and "--" with
    // nothing after it. Only the first list spells out its type: the loop deduces the element type
    // from it, and bare braces suffice for the rest.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{cli(), "probe"},
                                                  {cli(), "probe", "--fast", "a.avi"},
                                                  {cli(), "probe", "--"}}) {
        const test::RunResult result = test::runProgram(wrong);
        // Status 2 keeps a wrong command line apart from status 1, which an unusable file gives.
        EXPECT_EQ(result.status, 2) << result.output;
        EXPECT_TRUE(result.output.starts_with("mavora-cli: probe: ")) << result.output;
    }
}

} // namespace
} // namespace mavora
