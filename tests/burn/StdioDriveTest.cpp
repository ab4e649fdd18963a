// libburn's pseudo-drive on a file ("stdio:PATH"): the real-drive writer of our cdrecord,
// run end to end on every test run, through the program, the burn job and mavora-cli.

#include "burning/ILCDRecord.h"
#include "burning/ILMedia.h"
#include "engine/Mavora.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/burn/BurnSupport.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace mavora {
namespace {

using test::readFile;
using test::RunResult;
using test::TempDir;
using test::writeFile;

// Checks one rule through three layers: a missing or empty file counts as a blank disc, and a file
// that already holds data is refused and kept. The first tests run the cdrecord program directly,
// the next drives the engine's burner objects in this process, and the last goes through the
// mavora-cli command line. The burn tests compare the finished image with the DVD folder it came
// from. Within a test the order of steps matters, because a successful write turns the target from
// blank to complete and the later steps rely on that.
class StdioDrive : public test::SharedDvdFolderTest<StdioDrive> {
public:
    static constexpr const char* folderName = "Summer";

protected:
    void SetUp() override { useOwnEnvironment(); }

    // Arguments are handed over as separate elements with no quoting added, so a path with blanks
    // or quotes has to be given as a single element.
    RunResult cdrecord(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {test::toolsFolder() + "/cdrecord"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return test::runProgram(command);
    }
    RunResult cli(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {test::binFolder() + "/mavora-cli"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return test::runProgram(command);
    }
    // Makes a track of whole 2048-byte sectors, so track(4) is 8192 bytes. The path is the same on
    // each call, so a new track replaces the one before it.
    std::string track(int sectors) {
        const std::string path = dir.file("track");
        writeFile(path, std::string(static_cast<size_t>(sectors) * 2048, 't'));
        return path;
    }
    // A missing file gives -1 and an empty one 0, so the two cannot be mistaken for each other in
    // a comparison.
    off_t sizeOf(const std::string& path) {
        struct stat facts {};
        return stat(path.c_str(), &facts) == 0 ? facts.st_size : -1;
    }
};

TEST_F(StdioDrive, TheProgramWritesAFileAsADisc) {
    // A file name with a blank and a quote is one address.
    const std::string file = dir.file("my \"disc\".img");
    const std::string device = "dev=stdio:" + file;
    const RunResult blank = cdrecord({"-v", "-minfo", device});
    ASSERT_EQ(blank.status, 0) << blank.output;
    EXPECT_TRUE(contains(blank.output, "Mounted media type:       DVD image (stdio file)\n"))
        << blank.output;
    EXPECT_TRUE(contains(blank.output, "disk status:              empty"));
    EXPECT_FALSE(fileExists(file)) << "looking makes no file";
    EXPECT_TRUE(contains(cdrecord({"-prcap", "-v", device}).output, "Write Speed:   NONE"));

    const RunResult run =
        cdrecord({"-tsize=600s", "-v", "speed=0", "gracetime=0", device, track(600)});
    ASSERT_EQ(run.status, 0) << run.output;
    // The track is 600 * 2048 = 1,228,800 bytes, a little over one MB, which the progress line
    // shows as a whole 1. The leading carriage return is part of the match, since progress is
    // redrawn on one line.
    EXPECT_TRUE(contains(run.output, "\rTrack 01:    1 of    1 MB written.")) << run.output;
    EXPECT_TRUE(contains(run.output, "\nFixating...\n"));
    EXPECT_EQ(readFile(file), std::string(600 * 2048, 't'));

    // Written once, like a DVD-R: the file holds data now and is not written again.
    EXPECT_TRUE(
        contains(cdrecord({"-minfo", device}).output, "disk status:              complete"));
    const RunResult again = cdrecord({"-tsize=4s", "gracetime=0", device, track(4)});
    EXPECT_NE(again.status, 0);
    EXPECT_TRUE(contains(again.output, "not blank")) << again.output;
    // The refused track had only 4 sectors, so a size still at 600 sectors shows that the file was
    // neither cut short nor overwritten.
    EXPECT_EQ(sizeOf(file), 600 * 2048);
}

TEST_F(StdioDrive, TakesTheSizeOfAnImageInAFileButNotFromAPipe) {
    const std::string iso = test::makeIsoImage(dir.file("small.iso"), dir.path());
    ASSERT_FALSE(iso.empty());
    const std::string file = dir.file("disc.img");
    const RunResult run =
        cdrecord({"-isosize", "gracetime=0", "dev=stdio:" + file, dir.file("small.iso")});
    ASSERT_EQ(run.status, 0) << run.output;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole images.
    EXPECT_TRUE(readFile(file) == iso);

    // libburn reads the track itself, so a pipe's start cannot be read ahead.
    const std::string other = dir.file("other.img");
    const RunResult piped = cdrecord({"-isosize", "gracetime=0", "dev=stdio:" + other, "-"});
    EXPECT_NE(piped.status, 0);
    EXPECT_TRUE(contains(piped.output, "-isosize needs the track in a file")) << piped.output;
    // The refusal has to come before the target is created, or a failed call would leave a file
    // behind.
    EXPECT_FALSE(fileExists(other));
}

TEST_F(StdioDrive, FailedWritesLeaveTheFileAsItWas) {
    const std::string fresh = dir.file("fresh.img"), empty = dir.file("empty.img");
    writeFile(empty, "");
    // Both kinds of blank target are tried: one that does not exist and one that exists with no
    // bytes. Each has to return to its own starting state.
    for (const std::string& file : {fresh, empty}) {
        const bool existed = fileExists(file);
        // The size announced is 40 sectors (81,920 bytes) but the track holds 10 (20,480 bytes),
        // so the input ends early and the write must fail.
        const RunResult run =
            cdrecord({"-tsize=40s", "gracetime=0", "dev=stdio:" + file, track(10)});
        EXPECT_NE(run.status, 0) << file;
        EXPECT_TRUE(contains(run.output, "cdrecord: ")) << run.output;
        EXPECT_EQ(fileExists(file), existed) << file << ": " << run.output;
        if (existed) {
            EXPECT_EQ(sizeOf(file), 0) << file;
        }
    }
    // What is no regular file is never taken for a disc.
    for (const std::string& address :
         {std::string("stdio:/dev/null"), "stdio:" + dir.path(), std::string("stdio:")}) {
        // A device node, a folder and an empty path each have to end with the program's own error
        // message.
        const RunResult run = cdrecord({"-minfo", "dev=" + address});
        EXPECT_NE(run.status, 0) << address;
        EXPECT_TRUE(startsWith(run.output, "cdrecord: ")) << run.output;
    }
}

TEST_F(StdioDrive, TheBurnJobWritesTheFolderThroughTheRelay) {
    const std::string file = dir.file("disc.img");
    ILCDRecord record(test::toolsFolder());
    record.discover();
    ASSERT_TRUE(record.addStdioDrive("stdio:" + file));
    ASSERT_TRUE(record.addStdioDrive("stdio:" + file)) << "listed once";
    ASSERT_EQ(record.burners.back().address, "stdio:" + file);
    // The second addStdioDrive call succeeded without adding an entry. The count of two also needs
    // discover() to have found no optical drive.
    EXPECT_EQ(record.burners.size(), 2u) << "the disc image writer and the file";
    EXPECT_TRUE(record.burners.back().speeds.empty()) << "libburn gives a file no speeds";
    EXPECT_FALSE(record.addStdioDrive("stdio:"));
    EXPECT_FALSE(record.addStdioDrive("1,0,0"));

    // A copy of the list entry; the media checks and both burns below use this one object.
    ILBurner drive = record.burners.back();
    const ILMedia media = inspectMedia(drive);
    EXPECT_TRUE(media.blank);
    EXPECT_TRUE(contains(media.type, "DVD"));
    EXPECT_GT(media.capacity, 0);

    test::JobEvents reports;
    // Clearing first keeps the first burn's result and lines out of the second's checks. The
    // reports are attached before the burn starts so that early events are not missed, and the
    // threaded runs are waited for before the file and the reports are examined.
    const auto burn = [&] {
        reports.clear();
        reports.attach(drive);
        drive.burnFolder(dvdFolder(), "Summer Stdio");
        ASSERT_TRUE(reports.waitFinished());
        ILCommandLineProcess::waitForThreadedRuns();
    };
    burn();
    ASSERT_EQ(reports.result, 1) << reports.reason;
    EXPECT_EQ(test::dvdReport(file), test::dvdReport(dvdFolder()));
    EXPECT_EQ(test::volumeId(file), "Summer Stdio");
    EXPECT_TRUE(test::readDvd(file).readable);
    // The position must be checked for being found first: with -1 here, the order check below
    // would accept a Fixating line wherever it stood.
    const int progress = reports.indexOf("[cdr] Track 01:");
    EXPECT_GE(progress, 0);
    EXPECT_GT(reports.indexOf("[cdr] Fixating..."), progress);

    // The file is a written disc now: the engine sees it so, and a second burn is refused.
    EXPECT_FALSE(inspectMedia(drive).blank);
    // Taken before the second burn, to show that the refusal leaves the image at its full length.
    const off_t written = sizeOf(file);
    burn();
    EXPECT_EQ(reports.result, 0);
    EXPECT_TRUE(contains(reports.reason, "not blank")) << reports.reason;
    EXPECT_EQ(sizeOf(file), written);
}

TEST_F(StdioDrive, MavoraCliBurnsAndConvertsOntoIt) {
    const std::string file = dir.file("burned.img");
    const RunResult burn =
        cli({"burn", "--verbose", "--device", "stdio:" + file, "--label", "From CLI", dvdFolder()});
    ASSERT_EQ(burn.status, 0) << burn.output;
    EXPECT_TRUE(contains(burn.output, "Writer: File " + file + " (stdio:" + file + ")"))
        << burn.output;
    EXPECT_TRUE(contains(burn.output, "[cdr] Mounted media type:       DVD image (stdio file)"));
    EXPECT_TRUE(contains(burn.output, "\n[100%] Fixating...\n")) << burn.output;
    EXPECT_TRUE(contains(burn.output, "\nBirn finished\n"));
    EXPECT_EQ(test::dvdReport(file), test::dvdReport(dvdFolder()));
    EXPECT_EQ(test::volumeId(file), "From CLI");

    // A file that holds data is refused before anything starts, and kept.
    const RunResult again = cli({"burn", "--device", "stdio:" + file, dvdFolder()});
    EXPECT_NE(again.status, 0);
    EXPECT_TRUE(contains(again.output, "no new or empty file")) << again.output;
    // No image builder output may appear, which shows the target is checked ahead of that step.
    EXPECT_FALSE(contains(again.output, "[mkfs]"));
    EXPECT_TRUE(test::readDvd(file).readable);
    // The folder "missing" is never created, so this is refused for its parent folder, not for the
    // file's contents.
    const RunResult nowhere =
        cli({"burn", "--device", "stdio:" + dir.file("missing/disc.img"), dvdFolder()});
    EXPECT_NE(nowhere.status, 0);
    EXPECT_TRUE(contains(nowhere.output, "missing/disc.img does not exist")) << nowhere.output;

    const std::string clip = dir.file("clip.mp4");
    test::makeVideo(clip, "testsrc2=size=160x120:rate=25", 2);
    const std::string converted = dir.file("converted.img");
    writeFile(converted, ""); // an empty file is a blank disc
    // The "--" ends the options, so the clip is read as an input and not as a value or switch.
    const RunResult convert = cli({"convert", "--output", dir.file("dvd"), "--burn", "--device",
                                   "stdio:" + converted, "--label", "Clip", "--", clip});
    ASSERT_EQ(convert.status, 0) << convert.output;
    // The conversion has to end before the burn does. If its line is absent, find gives npos, the
    // largest value, and the comparison fails.
    EXPECT_LT(convert.output.find("Convertion terminated"), convert.output.find("Birn finished"));
    // The disc is compared with the folder this conversion wrote, not with the shared DVD folder
    // used above.
    EXPECT_EQ(test::dvdReport(converted), test::dvdReport(dir.file("dvd")));
    EXPECT_EQ(test::volumeId(converted), "Clip");
}

} // namespace
} // namespace mavora
