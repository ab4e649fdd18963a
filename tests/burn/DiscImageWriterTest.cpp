// The disc writer program of the tools folder, run as the engine runs it, on its disc image
// writer.

#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "settings/MavoraSetting.h"
#include "tests/burn/BurnSupport.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace mavora {
namespace {

using test::readFile;
using test::RunResult;
using test::TempDir;
using test::writeFile;

// The address the scan lists for the disc image writer. The helpers pass it on both as "-dev=" and
// as "dev=", so both spellings have to be accepted.
constexpr const char* imageWriter = "1000,0,0";

// Each test gets its own folder, and each call of a helper starts a new process. What one run
// knows of an earlier one can therefore come only from files, which is how the tests tell whether
// a disc counts as written.
class DiscImageWriter : public ::testing::Test {
protected:
    // Runs the tool with the caller's environment entries followed by the state and config
    // folders, which lie inside the test's folder. Without these two entries, a run could pick up
    // or change files of the user who runs the tests.
    RunResult cdrecord(const std::vector<std::string>& arguments,
                       std::vector<std::string> environment = {}) {
        std::vector<std::string> command = {test::toolsFolder() + "/cdrecord"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        environment.push_back("XDG_STATE_HOME=" + dir.file("state"));
        environment.push_back("XDG_CONFIG_HOME=" + dir.file("config"));
        return test::runProgram(command, environment);
    }
    RunResult mediaInfo(const std::vector<std::string>& environment = {}) {
        return cdrecord({"-v", "-minfo", std::string("-dev=") + imageWriter}, environment);
    }
    // The "s" after the number makes the size a count of sectors, so 512 becomes "-tsize=512s".
    // `track` is passed on as it is, either a path or "-" for standard input.
    RunResult write(const std::string& track, int sectors,
                    std::vector<std::string> environment = {}) {
        return cdrecord({"-tsize=" + std::to_string(sectors) + "s", "-v", "speed=8", "gracetime=0",
                         std::string("dev=") + imageWriter, track},
                        environment);
    }
    // Makes an input file of whole 2048-byte sectors, so 600 sectors give 1228800 bytes. The name
    // is the same for each call, so a second call replaces the first track. The count must not be
    // negative, as the cast would turn it into a huge length.
    std::string track(int sectors, char fill = 'x') {
        const std::string path = dir.file("track");
        writeFile(path, std::string(static_cast<size_t>(sectors) * 2048, fill));
        return path;
    }

    TempDir dir;
};

TEST_F(DiscImageWriter, IsAlwaysListedByTheScan) {
    const RunResult scan = cdrecord({"-scanbus"});
    EXPECT_EQ(scan.status, 0);
    // The tabs on both sides of the address and the quoted fields are part of the contract, as the
    // scan parser of the engine rejects a line without them.
    EXPECT_TRUE(contains(scan.output, "\t1000,0,0\t  0) 'Disc' 'image writer' '0.6' Removable "
                                      "CD-ROM\n"))
        << scan.output;
}

TEST_F(DiscImageWriter, WritesExactlyTheTrackSizeAndTheDiscIsThenWritten) {
    const std::string image = dir.file("out.iso");
    // The input is 88 sectors longer than the announced 512, so a writer that copied to the end of
    // its input would fail the comparison below.
    const std::string input = track(600);
    const RunResult run = write(input, 512, {"MAVORA_IMAGE=" + image});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(image), std::string(512 * 2048, 'x')) << "reads -tsize sectors only";
    // 512 sectors of 2048 bytes are exactly 1 MB, hence "1 of    1". The carriage return in front
    // lets the progress text redraw itself on one line.
    EXPECT_TRUE(contains(run.output, "\rTrack 01:    1 of    1 MB written.")) << run.output;
    EXPECT_TRUE(contains(run.output, "\nFixating...\n"));
    EXPECT_TRUE(contains(run.output, "Last chance to quit"));
    // The data is collected under the ".part" name, which must be gone once the image has its
    // final name.
    EXPECT_FALSE(fileExists(image + ".part"));

    // The written DVD-R is no longer blank, in a later run too; it cannot be written again.
    EXPECT_TRUE(contains(mediaInfo({"MAVORA_IMAGE=" + image}).output,
                         "disk status:              complete"));
    // The second write is only 16 sectors long, so an image that had been overwritten would show
    // by its size.
    const RunResult again = write(input, 16, {"MAVORA_IMAGE=" + image});
    EXPECT_NE(again.status, 0);
    EXPECT_TRUE(contains(again.output, "not blank")) << again.output;
    EXPECT_EQ(readFile(image).size(), 512u * 2048) << "the image is kept";

    // Once its image is gone, the writer holds a fresh blank disc.
    ASSERT_EQ(unlink(image.c_str()), 0);
    EXPECT_TRUE(contains(mediaInfo().output, "disk status:              empty"));
}

TEST_F(DiscImageWriter, FailedWritesKeepNoImage) {
    const std::string image = dir.file("out.iso");
    // `trackSectors` is what the input holds and `sizeSectors` what the command line announces. A
    // negative `trackSectors` selects standard input in place of a file.
    struct Case {
        const char* what;
        int trackSectors;
        int sizeSectors;
        std::vector<std::string> environment;
        const char* message;
    } cases[] = {
        {"short input", 10, 20, {}, "Input ended early: 10 of 20 sectors were read."},
        {"full disc", 30, 30, {"MAVORA_VIRTUAL_CAPACITY=20"}, "will not fit"},
        {"no medium", 10, 10, {"MAVORA_VIRTUAL_MEDIUM=none"}, "No disk / Wrong disk!"},
        {"no size", 10, 0, {}, "Bad track size"},
        {"empty standard input", -1, 10, {}, "Input ended early: 0 of 10 sectors were read."},
    };
    // The cases share one image path, so each of them also starts from the state that the failures
    // before it left behind. Both the final and the temporary name are checked after each case.
    for (const Case& c : cases) {
        auto environment = c.environment;
        environment.push_back("MAVORA_IMAGE=" + image);
        const RunResult run =
            write(c.trackSectors < 0 ? "-" : track(c.trackSectors), c.sizeSectors, environment);
        EXPECT_NE(run.status, 0) << c.what;
        EXPECT_TRUE(contains(run.output, c.message)) << c.what << ": " << run.output;
        EXPECT_FALSE(fileExists(image)) << c.what;
        EXPECT_FALSE(fileExists(image + ".part")) << c.what;
    }
    // The failed writes left the disc blank.
    EXPECT_TRUE(contains(mediaInfo().output, "disk status:              empty"));
}

// -isosize: the size of the track is read from the ISO 9660 header at its start, as the
// burn job writes images.
TEST_F(DiscImageWriter, TakesTheTrackSizeFromTheImagesOwnHeader) {
    const std::string iso = test::makeIsoImage(dir.file("small.iso"), dir.path());
    ASSERT_FALSE(iso.empty());
    // The number of sectors the header should announce. An ISO 9660 image is made of 2048-byte
    // sectors, so the division leaves no remainder.
    const std::string sectors = std::to_string(iso.size() / 2048);
    const std::string image = dir.file("out.iso");
    const RunResult run = cdrecord({"-isosize", "-v", "speed=8", "gracetime=0",
                                    std::string("dev=") + imageWriter, dir.file("small.iso")},
                                   {"MAVORA_IMAGE=" + image});
    ASSERT_EQ(run.status, 0) << run.output;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary images into the test
    // log.
    EXPECT_TRUE(readFile(image) == iso) << "the image is the track, byte for byte";
    // The image is smaller than 1 MB and the counter shows whole megabytes rounded down, so 0 of 0
    // is right for a complete write. The sector count on the next line is the precise check.
    EXPECT_TRUE(contains(run.output, "\rTrack 01:    0 of    0 MB written.")) << run.output;
    EXPECT_TRUE(contains(run.output, "(" + sectors + " sectors)")) << run.output;
    EXPECT_EQ(test::volumeId(image), "SMALL");
}

TEST_F(DiscImageWriter, TracksWhoseSizeCannotBeReadOrDoesNotFitKeepNoImage) {
    const std::string iso = test::makeIsoImage(dir.file("small.iso"), dir.path());
    // The cases below cut the image at 10 and 30 sectors and limit the disc to 20. They mean what
    // they say only if the whole image is longer than that.
    ASSERT_GT(iso.size(), 40u * 2048);
    const std::string sectors = std::to_string(iso.size() / 2048);
    std::string damaged = iso;
    // ISO 9660 puts its volume descriptor in sector 16 and stores the volume size there twice,
    // little-endian at offset 80 and big-endian at offset 84. Byte 32852 is the highest byte of
    // the big-endian copy, so flipping its lowest bit makes the two copies differ by 16777216
    // sectors.
    damaged[16 * 2048 + 84] ^= 1; // the size's big-endian half disagrees with the other
    const std::string image = dir.file("out.iso");
    // The two cuts fail at different stages. After 10 sectors the descriptor in sector 16 is
    // missing, so no size can be read. After 30 sectors the size is known, but the data ends
    // before it is reached.
    struct Case {
        const char* what;
        std::string track;
        std::vector<std::string> environment;
        std::string message;
    } cases[] = {
        {"no image", std::string(40 * 2048, 'x'), {}, "is not an ISO 9660 image"},
        {"damaged header", damaged, {}, "is not an ISO 9660 image"},
        {"cut before its size", iso.substr(0, 10 * 2048), {}, "before the size of its ISO"},
        {"cut short", iso.substr(0, 30 * 2048), {}, "30 of " + sectors + " sectors were read"},
        {"larger than the disc", iso, {"MAVORA_VIRTUAL_CAPACITY=20"}, "will not fit"},
    };
    for (const Case& c : cases) {
        writeFile(dir.file("track"), c.track);
        auto environment = c.environment;
        environment.push_back("MAVORA_IMAGE=" + image);
        // There is no -tsize here, so the header is the only source of the size.
        const RunResult run = cdrecord(
            {"-isosize", "gracetime=0", std::string("dev=") + imageWriter, dir.file("track")},
            environment);
        EXPECT_NE(run.status, 0) << c.what;
        EXPECT_TRUE(contains(run.output, c.message)) << c.what << ": " << run.output;
        EXPECT_FALSE(fileExists(image)) << c.what;
        EXPECT_FALSE(fileExists(image + ".part")) << c.what;
    }
}

TEST_F(DiscImageWriter, StoppedWriteRemovesThePartialImage) {
    // A FIFO lets the test decide how much the writer gets and when its input ends, which a plain
    // file could not do.
    const std::string fifo = dir.file("fifo"), image = dir.file("out.iso");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ignoreBrokenPipes(); // should the writer end early, the feeder must not die of it
    // Set by the test thread and polled by the feeder, hence atomic.
    std::atomic<bool> stopped{false};
    // The feeder needs a thread of its own, because opening a FIFO for writing blocks until the
    // writer program opens it for reading.
    std::thread feeder([&] {
        // Feed a little, then hold the pipe open until the writer has been stopped.
        const int fd = open(fifo.c_str(), O_WRONLY);
        // 4 MB is 2048 of the 10000 announced sectors, so the writer is left waiting for more in
        // the middle of the track.
        const std::string data(4 << 20, 'y');
        // The leading "::" is needed, as the plain name would find the fixture's own write(). The
        // call returns only after the writer has taken all but the last pipeful.
        EXPECT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
        while (!stopped)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Closing earlier would end the input, and the write would then fail for being too short
        // and not because of the signal.
        close(fd);
    });
    // Started directly and not through cdrecord(), because the test has to read the output and
    // send a signal while the program is still running.
    auto child = ChildProcess::start(
        {{test::toolsFolder() + "/cdrecord", "-tsize=10000s", "dev=1000,0,0", fifo},
         {"MAVORA_IMAGE=" + image, "XDG_STATE_HOME=" + dir.file("state")},
         true});
    ASSERT_TRUE(child);
    // Wait until the write is under way (4 MB read), however slowly the program starts.
    std::string output;
    // Appends the child's output to `output` until `until` appears, the time is up or the output
    // ends. With a null `until`, it reads on to the end. Searching the collected text also finds a
    // phrase that was split between two reads.
    const auto readFor = [&](std::chrono::seconds limit, const char* until) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        while (!(until && contains(output, until)) && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{child->outputFd(), POLLIN, 0};
            // The wait is at most 100 ms, so the deadline is checked again even when the child
            // prints nothing.
            if (poll(&ready, 1, 100) <= 0)
                continue;
            const ssize_t count = read(child->outputFd(), buffer, sizeof buffer);
            if (count <= 0)
                return;
            output.append(buffer, static_cast<size_t>(count));
        }
    };
    // 10000 sectors are 20480000 bytes, or 19.5 MB, shown as 19. Seeing "4 of" proves that data
    // has arrived and that the partial file should exist.
    readFor(std::chrono::seconds(120), "4 of   19 MB written");
    EXPECT_TRUE(fileExists(image + ".part")) << output;
    kill(child->pid(), SIGTERM);
    // Reading to the end before wait() collects the farewell message and keeps the child from
    // blocking on a full pipe.
    readFor(std::chrono::seconds(120), nullptr);
    EXPECT_NE(child->wait(), 0);
    // Only now may the feeder let go of the pipe, since the child has ended. The flag must be set
    // before join(), or the feeder would loop for ever.
    stopped = true;
    feeder.join();
    EXPECT_TRUE(contains(output, "Stopped by a signal")) << output;
    EXPECT_FALSE(fileExists(image + ".part"));
    EXPECT_FALSE(fileExists(image));
}

TEST_F(DiscImageWriter, UsedDvdRwIsBlankedAndStaysBlank) {
    // The disc is the image file: blanking, the medium report and the write all name it.
    const std::string image = dir.file("a.iso");
    // The runs of this test share these two entries, so the state seen in one run is that of the
    // same disc in the next.
    const std::vector<std::string> rw = {"MAVORA_VIRTUAL_MEDIUM=dvd-rw-used",
                                         "MAVORA_IMAGE=" + image};
    const RunResult before = mediaInfo(rw);
    EXPECT_TRUE(contains(before.output, "Mounted media type:       DVD-RW sequential recording"));
    EXPECT_TRUE(contains(before.output, "Disk Is erasable"));
    EXPECT_TRUE(contains(before.output, "disk status:              complete"));
    EXPECT_NE(write(track(4), 4, rw).status, 0) << "a used DVD-RW is not written over";

    const auto begin = std::chrono::steady_clock::now();
    const RunResult blank = cdrecord({"gracetime=0", "blank=fast", "-force", "dev=1000,0,0"}, rw);
    EXPECT_EQ(blank.status, 0) << blank.output;
    // Only a lower limit is checked, so a slow machine cannot make this fail.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500))
        << "blanking takes a moment";
    EXPECT_TRUE(contains(blank.output, "Blanking: 100% done.")) << blank.output;
    EXPECT_TRUE(contains(mediaInfo(rw).output, "disk status:              empty"));
    ASSERT_EQ(write(track(4), 4, rw).status, 0);
    EXPECT_EQ(readFile(image), std::string(4 * 2048, 'x'));
    EXPECT_TRUE(contains(mediaInfo(rw).output, "disk status:              complete"));

    // The blanked disc is that image's: another image is another used DVD-RW.
    EXPECT_TRUE(contains(mediaInfo({rw[0], "MAVORA_IMAGE=" + dir.file("b.iso")}).output,
                         "disk status:              complete"));
}

TEST_F(DiscImageWriter, EveryNewImageFileIsANewBlankDisc) {
    // Run after run, each into a file of its own: none finds the disc written by another.
    for (const char* name : {"first.iso", "second.iso", "third.iso"}) {
        const std::vector<std::string> environment = {"MAVORA_IMAGE=" + dir.file(name)};
        EXPECT_TRUE(contains(mediaInfo(environment).output, "disk status:              empty"))
            << name;
        const RunResult run = write(track(2), 2, environment);
        EXPECT_EQ(run.status, 0) << name << ": " << run.output;
        EXPECT_TRUE(contains(mediaInfo(environment).output, "disk status:              complete"))
            << name;
    }
    // This path lies under the XDG_STATE_HOME that cdrecord() sets, so a state file written there
    // would be found.
    EXPECT_FALSE(fileExists(dir.file("state/pellund/Mavora/virtual-disc")))
        << "no state is kept outside the image";
}

TEST_F(DiscImageWriter, MediaKinds) {
    // An empty `speeds` list means that no speed is checked for that medium, not that none may be
    // reported.
    struct Case {
        const char* medium;
        const char* type;
        bool blankable;
        std::vector<std::string> speeds;
    } cases[] = {
        {"dvd-r", "DVD-R sequential recording", false, {"== 16x DVD", "== 8x DVD", "== 4x DVD"}},
        {"dvd+rw-used", "DVD+RW", true, {"== 8x DVD", "== 4x DVD"}},
        {"cd-r", "CD-R", false, {}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> environment = {std::string("MAVORA_VIRTUAL_MEDIUM=") +
                                                      c.medium};
        const RunResult info = mediaInfo(environment);
        EXPECT_TRUE(contains(info.output, std::string("Mounted media type:       ") + c.type))
            << info.output;
        const RunResult capabilities = cdrecord({"-prcap", "-v", "dev=1000,0,0"}, environment);
        for (const std::string& speed : c.speeds)
            EXPECT_TRUE(contains(capabilities.output, speed)) << capabilities.output;
        const RunResult blank =
            cdrecord({"gracetime=0", "blank=fast", "-force", "dev=1000,0,0"}, environment);
        // Comparing the two truth values checks both directions: a rewritable disc must blank, and
        // a write-once disc must refuse.
        EXPECT_EQ(blank.status == 0, c.blankable) << c.medium << ": " << blank.output;
    }
    // A used DVD+RW is written over without blanking.
    const std::string image = dir.file("plus.iso");
    EXPECT_EQ(
        write(track(4), 4, {"MAVORA_VIRTUAL_MEDIUM=dvd+rw-used", "MAVORA_IMAGE=" + image}).status,
        0);
    // The second track is filled with 'z', so the content read below can come only from the second
    // write.
    EXPECT_EQ(
        write(track(4, 'z'), 4, {"MAVORA_VIRTUAL_MEDIUM=dvd+rw-used", "MAVORA_IMAGE=" + image})
            .status,
        0);
    EXPECT_EQ(readFile(image), std::string(4 * 2048, 'z'));

    const RunResult unknown = mediaInfo({"MAVORA_VIRTUAL_MEDIUM=bluray"});
    EXPECT_NE(unknown.status, 0);
    EXPECT_TRUE(contains(unknown.output, "Unknown MAVORA_VIRTUAL_MEDIUM 'bluray'"));
    // The capacity is given and reported in sectors, so the number comes back unchanged.
    EXPECT_TRUE(contains(mediaInfo({"MAVORA_VIRTUAL_CAPACITY=1000"}).output,
                         "phys size:...             1000\n"));
}

TEST_F(DiscImageWriter, WritesOnlyIntoTheImageItIsGiven) {
    // The user's settings name a working folder; the writer does not read them, and without
    // an image file it writes nothing anywhere.
    MavoraSetting settings;
    settings.workingFolder = dir.file("work folder");
    createDirectoryTree(dir.file("config/pellund/Mavora"));
    // Saved below the XDG_CONFIG_HOME that cdrecord() hands over, where the writer would find it
    // if it looked.
    ASSERT_TRUE(settings.save(dir.file("config/pellund/Mavora/settings.ini")));
    const RunResult run = write(track(2), 2, {"MAVORA_IMAGE=", "MAVORA_SOURCE_FOLDER=/x/Holiday"});
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(contains(run.output, "No image file given")) << run.output;
    EXPECT_FALSE(fileExists(dir.file("work folder/Holiday.iso")));

    // A file of the user's under the temporary name is left alone: another name is taken.
    const std::string image = dir.file("taken.iso");
    writeFile(image + ".part", "the user's");
    const RunResult taken = write(track(2), 2, {"MAVORA_IMAGE=" + image});
    EXPECT_EQ(taken.status, 0) << taken.output;
    // Success alone would not be enough here: the file already there must also keep its content.
    EXPECT_EQ(readFile(image + ".part"), "the user's");
    EXPECT_TRUE(fileExists(image));
}

TEST_F(DiscImageWriter, BadArgumentsAreRefused) {
    // In turn: no device, an unknown device, a size without the "s", a size given twice, an
    // unknown option, and a track without any size.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"-prcap"},
                                               {"-minfo", "dev=9,9,9"},
                                               {"-tsize=12", "dev=1000,0,0", "/x"},
                                               {"-isosize", "-tsize=12s", "dev=1000,0,0", "/x"},
                                               {"-frobnicate", "dev=1000,0,0"},
                                               {"dev=1000,0,0", "/track"}}) {
        const RunResult run = cdrecord(arguments);
        EXPECT_NE(run.status, 0) << arguments.front();
        // The program's name in front marks the line as its own error, the form in which the
        // engine's verdict passes a reason on.
        EXPECT_TRUE(startsWith(run.output, "cdrecord: ")) << run.output;
    }
}

} // namespace
} // namespace mavora
