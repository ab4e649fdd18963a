/*
 * Checks where ILLog puts its file, what reaches the disk, and how it explains a log that cannot
 * be written. The fixture points the environment at a temporary folder, and the path follows from
 * that when a log is constructed. The first tests cover creating, appending and writing text
 * unchanged. The later ones block the path in several ways or fill the disk, and then read
 * problem() or listen on onProblem.
 */
#include "authoring/ILLog.h"

#include "platform/Paths.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavora {
namespace {

using test::readFile;

// googletest builds a new fixture for every test, so each one starts with an empty home and leaves
// nothing for the next.
class LogTest : public testing::Test {
protected:
    void SetUp() override {
        // Both variables have to be set before a test constructs its log, or the log would land in
        // the real user's folders.
        environment.set("HOME", home.path());
        environment.set("XDG_STATE_HOME", home.file("state"));
    }

    // Declared before folder, whose initialiser calls home.file; members are initialised in the
    // order of declaration.
    test::TempDir home;
    test::ScopedEnvironment environment;
    const std::string folder = home.file("state/pellund/Mavora");
};

TEST_F(LogTest, TheFirstStartCreatesTheFolderAndAnEmptyFile) {
    ILLog log("pellund/Mavora", "mavora");
    EXPECT_TRUE(log.isOpen());
    EXPECT_EQ(log.path(), folder + "/mavora.log");
    EXPECT_EQ(logFilePath("pellund/Mavora", "mavora"), log.path());
    EXPECT_TRUE(fileExists(log.path()));
    EXPECT_EQ(readFile(log.path()), "");
}

TEST_F(LogTest, TheStateFolderDefaultsToTheOneBelowHome) {
    environment.unset("XDG_STATE_HOME");
    ILLog log("pellund/Mavora", "mavora");
    // Without XDG_STATE_HOME the base is .local/state below HOME, the default of the XDG base
    // directory rules.
    EXPECT_EQ(log.path(), home.file(".local/state/pellund/Mavora/mavora.log"));
    EXPECT_TRUE(fileExists(log.path()));
}

TEST_F(LogTest, EachLineIsOnDiskAsSoonAsItIsWritten) {
    ILLog log("pellund/Mavora", "mavora");
    log.write("first");
    // Read while the log is still open, so a line held in a buffer until closing would be missed
    // here.
    EXPECT_EQ(readFile(log.path()), "first\n");
    log.write("[cdr] Track 01:   1 of 100 MB written");
    EXPECT_EQ(readFile(log.path()), "first\n[cdr] Track 01:   1 of 100 MB written\n");
}

TEST_F(LogTest, LaterStartsAppend) {
    {
        // The inner block closes the first log before the second opens the same file, as with two
        // runs in a row.
        ILLog log("pellund/Mavora", "mavora");
        log.write("run one");
    }
    ILLog log("pellund/Mavora", "mavora");
    log.write("run two");
    EXPECT_EQ(readFile(log.path()), "run one\nrun two\n");
}

TEST_F(LogTest, TextIsWrittenAsItStands) {
    ILLog log("pellund/Mavora", "mavora");
    // The percent signs would change or crash if the text were used as a printf format. The
    // explicit length 8 keeps the NUL inside the string; the written line then ends before it, as
    // "cut". An empty text still gives a line end.
    const std::string lines[] = {"100% done %s %n %%", "Vid\xC3\xA9o \xE2\x82\xAC", "",
                                 std::string("cut\0here", 8)};
    for (const std::string& line : lines)
        log.write(line);
    EXPECT_EQ(readFile(log.path()), "100% done %s %n %%\nVid\xC3\xA9o \xE2\x82\xAC\n\ncut\n");
}

TEST_F(LogTest, EachProgramHasItsOwnFile) {
    ILLog mavora("pellund/Mavora", "mavora");
    ILLog other("pellund/Mavora", "other");
    other.write("from other");
    EXPECT_EQ(other.path(), folder + "/other.log");
    EXPECT_EQ(readFile(mavora.path()), "");
    EXPECT_EQ(readFile(other.path()), "from other\n");
    // Without a title the running program's name is used.
    EXPECT_EQ(ILLog("pellund/Mavora").path(), folder + "/foundation_tests.log");
}

// Lines are dropped, and the log says why, naming the place that is wrong.
TEST_F(LogTest, ALogThatCannotBeOpenedSaysWhy) {
    // A regular file takes the place of the state folder, so nothing below it can be created. The
    // message must name this path as the cause, not just the log file further down.
    test::writeFile(home.file("state"), "a file where the folder should be");
    ILLog log("pellund/Mavora", "mavora");
    EXPECT_FALSE(log.isOpen());
    log.write("dropped");
    EXPECT_EQ(readFile(home.file("state")), "a file where the folder should be");
    EXPECT_EQ(log.problem(), "The run log " + home.file("state/pellund/Mavora/mavora.log") +
                                 " cannot be written: " + home.file("state") +
                                 " is not a folder; this run is not logged.");

    test::TempDir other;
    environment.set("XDG_STATE_HOME", other.path());
    // This log opens normally and thereby creates the folders and the file that the next step
    // removes to put a folder of the same name there.
    EXPECT_EQ(ILLog("pellund/Mavora", "mavora").problem(), "");
    ASSERT_EQ(unlink(other.file("pellund/Mavora/mavora.log").c_str()), 0);
    createDirectoryTree(other.file("pellund/Mavora/mavora.log"));
    EXPECT_NE(ILLog("pellund/Mavora", "mavora").problem().find("cannot be written: "),
              std::string::npos);
}

// What stands in the log's place is named, with the way out; the run goes on unlogged.
TEST_F(LogTest, ALogInTheWayOfAFileSaysWhatItIs) {
    const std::string path = folder + "/mavora.log";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* told;
    };
    for (const Case& c : {
             Case{"folder", [&] { createDirectoryTree(path); }, "it is a folder, not a file"},
             Case{"FIFO", [&] { mkfifo(path.c_str(), 0600); }, "it is a FIFO"},
             Case{"/dev/full", [&] { symlink("/dev/full", path.c_str()); },
                  "it is a device, not a file"},
         }) {
        // mkfifo and symlink do not create parent folders. From the second round on the folder is
        // already there, and the call must accept that.
        createDirectoryTree(folder);
        c.make();
        const ILLog log("pellund/Mavora", "mavora");
        EXPECT_FALSE(log.isOpen()) << c.what;
        EXPECT_NE(log.problem().find(c.told), std::string::npos) << log.problem();
        EXPECT_NE(log.problem().find("set XDG_STATE_HOME"), std::string::npos) << log.problem();
        // rmdir removes the folder but fails on the FIFO and the link, which unlink then takes
        // away; for the link that leaves /dev/full itself alone. The next round needs the path
        // free.
        if (rmdir(path.c_str()) != 0)
            unlink(path.c_str());
    }
}

// A log on a disk that fills up during the run: the first line lost is told, once.
TEST_F(LogTest, ALogThatStopsBeingWrittenTellsOnce) {
    createDirectoryTree(folder);
    // Mounting needs privileges that an ordinary user lacks, so the test is skipped there instead
    // of failing.
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
    {
        // The log lives in its own block so that its file is closed before the folder is
        // unmounted.
        ILLog log("pellund/Mavora", "mavora");
        ASSERT_TRUE(log.isOpen()) << log.problem();
        std::vector<std::string> told;
        log.onProblem = [&](const std::string& problem) { told.push_back(problem); };
        // A hundred lines of 1001 bytes come to about 100 KB against 16 KB of space, so many
        // writes fail after the first one; still only one message may arrive.
        for (int line = 0; line < 100; ++line)
            log.write(std::string(1000, 'x'));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("No space left on device"), std::string::npos) << told[0];
        EXPECT_EQ(log.problem(), told[0]);
    }
    umount2(folder.c_str(), MNT_DETACH);
}

} // namespace
} // namespace mavora
