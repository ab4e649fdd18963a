// A burn takes the whole folder or fails: the image builder (genisoimage) leaves out what it
// cannot take with a warning and a happy exit, and a disc without its VOB is no disc. Every
// wait of a burn ends, and a stop signal stops a burn until its image reaches the writer.

#include "burning/ImageContents.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "tests/burn/BurnSupport.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace mavora {
namespace {

using test::RunResult;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Lines genisoimage 1.1.11 printed for `genisoimage -dvd-video -o x.iso d`: with a VOB that
// is a link (to a real file, and to nothing), and run as nobody on a VOB of mode 000.
TEST(ImageBuilderOutput, LinesThatSayAFileWasLeftOutNameItAndWhy) {
    const struct {
        const char* line;
        const char* file;
        const char* why;
    } cases[] = {
        {"genisoimage: Symlink d/VIDEO_TS/VTS_01_1.VOB ignored - continuing.",
         "d/VIDEO_TS/VTS_01_1.VOB", "it is a link"},
        {"genisoimage: Permission denied. File u/VIDEO_TS/VTS_01_1.VOB is not readable - "
         "ignoring",
         "u/VIDEO_TS/VTS_01_1.VOB", "it is not readable (Permission denied)"},
        {"genisoimage: No such file or directory. Unable to stat file d/VIDEO_TS/a b.VOB - "
         "ignoring and continuing.",
         "d/VIDEO_TS/a b.VOB", "it cannot be looked at (No such file or directory)"},
        {"genisoimage: Unknown file type (unallocated) d/VIDEO_TS/VTS_01_2.VOB - ignoring and "
         "continuing.",
         "d/VIDEO_TS/VTS_01_2.VOB", "it is not a regular file"},
    };
    for (const auto& c : cases) {
        const auto dropped = droppedFile(c.line);
        ASSERT_TRUE(dropped) << c.line;
        EXPECT_EQ(dropped->file, c.file);
        EXPECT_EQ(dropped->why, c.why);
    }
    for (const char* line : {"I: -input-charset not specified, using utf-8 (detected in locale "
                             "settings)",
                             "The pad was 26 for file VIDEO_TS.IFO", "471 extents written (0 MB)",
                             "genisoimage: Permission denied. Cannot open '/root/.mkisofsrc'."})
        EXPECT_FALSE(droppedFile(line)) << line;
}

class WholeImage : public test::SharedDvdFolderTest<WholeImage> {
public:
    static constexpr const char* folderName = "Trip";

protected:
    std::vector<std::string> environment(const std::string& home) const {
        return {"XDG_STATE_HOME=" + home + "/state", "XDG_CONFIG_HOME=" + home + "/config",
                "HOME=" + home, "TMPDIR=" + home, "MAVORA_IMAGE="};
    }
    // A copy of the shared folder in `parent`, to spoil.
    std::string copyOfTheFolder(const std::string& parent, const std::string& name) const {
        const std::string copy = parent + "/" + name;
        EXPECT_EQ(test::runProgram({"cp", "-a", dvdFolder(), copy}).status, 0);
        return copy;
    }
};

// A VOB that is a link, a dangling link or a FIFO: refused before the disc is touched, named.
TEST_F(WholeImage, AFolderWithAFileTheImageWouldLackIsRefusedNamingIt) {
    const struct {
        const char* name;
        std::function<void(const std::string& vob)> spoil;
        const char* why;
    } cases[] = {
        {"dangling",
         [](const std::string& vob) {
             ASSERT_EQ(unlink(vob.c_str()), 0);
             ASSERT_EQ(symlink("/nonexistent/VTS_01_1.VOB", vob.c_str()), 0);
         },
         " is a link that leads nowhere"},
        {"linked",
         [this](const std::string& vob) {
             ASSERT_EQ(rename(vob.c_str(), dir.file("real.VOB").c_str()), 0);
             ASSERT_EQ(symlink(dir.file("real.VOB").c_str(), vob.c_str()), 0);
         },
         " is a link, and the image builder takes no links"},
        {"fifo",
         [](const std::string& vob) {
             ASSERT_EQ(unlink(vob.c_str()), 0);
             ASSERT_EQ(mkfifo(vob.c_str(), 0644), 0);
         },
         " is not a regular file"},
    };
    for (const auto& c : cases) {
        const std::string folder = copyOfTheFolder(dir.path(), c.name);
        const std::string vob = folder + "/VIDEO_TS/VTS_01_1.VOB";
        c.spoil(vob);
        const std::string image = dir.file(std::string(c.name) + ".iso");
        const RunResult run =
            test::runProgram({test::binFolder() + "/mavora-cli", "burn", "--iso", image, folder},
                             environment(dir.path()));
        EXPECT_EQ(run.status, 1) << c.name << run.output;
        EXPECT_TRUE(contains(run.output, vob + c.why)) << c.name << run.output;
        EXPECT_FALSE(contains(run.output, "Birn finished")) << run.output;
        EXPECT_FALSE(fileExists(image)) << c.name;
    }
}

// The case as an ordinary user meets it: a VOB that user may not read.
TEST_F(WholeImage, AVobTheUserCannotReadFailsTheBurn) {
    // As root every file is readable: the burn then runs as nobody, in a folder nobody can
    // reach and write.
    const bool asNobody = geteuid() == 0;
    if (asNobody && access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running as root without setpriv to become another user";
    char pattern[] = "/tmp/mavora-nobody-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string place = pattern;
    ASSERT_EQ(chmod(place.c_str(), 0777), 0);
    const std::string folder = copyOfTheFolder(place, "Trip");
    const std::string vob = folder + "/VIDEO_TS/VTS_01_1.VOB";
    ASSERT_EQ(chmod(vob.c_str(), 0), 0);
    std::vector<std::string> command = {test::binFolder() + "/mavora-cli", "burn", "--iso",
                                        place + "/trip.iso", folder};
    if (asNobody)
        command.insert(command.begin(),
                       {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    const RunResult run = test::runProgram(command, environment(place));
    test::runProgram({"rm", "-rf", place});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(contains(run.output, vob + " cannot be read: Permission denied")) << run.output;
    EXPECT_FALSE(contains(run.output, "Birn finished")) << run.output;
}

// An installation whose image builder is the given script, beside the real disc writer.
std::string installationWithImageBuilder(const std::string& top, const std::string& script) {
    createDirectoryTree(top + "/bin");
    createDirectoryTree(top + "/libexec/mavora");
    EXPECT_EQ(test::runProgram({"cp", test::binFolder() + "/mavora-cli", top + "/bin/"}).status, 0);
    EXPECT_EQ(symlink((test::toolsFolder() + "/cdrecord").c_str(),
                      (top + "/libexec/mavora/cdrecord").c_str()),
              0);
    test::writeFile(top + "/libexec/mavora/mkisofs", "#!/bin/sh\n" + script + "\n");
    EXPECT_EQ(chmod((top + "/libexec/mavora/mkisofs").c_str(), 0755), 0);
    return top + "/bin/mavora-cli";
}

// Image builders that end well without writing, that never write, and that say they left a
// file out (the real builder, after the line genisoimage prints for an unreadable VOB): each
// burn ends, with its reason, and a stop signal stops the one that would wait.
TEST_F(WholeImage, EveryWaitOfABurnEndsWithItsReason) {
    const struct {
        const char* name;
        std::string script;
        int signal;
        int status;
        std::string says;
    } cases[] = {
        {"exits at once", "exit 0", 0, 1, "mkisofs ended without writing the image"},
        {"never writes", "sleep 600", SIGINT, 130,
         "The burn was stopped before anything was written."},
        {"leaves a file out",
         "for folder; do :; done\necho \"genisoimage: Permission denied. File "
         "$folder/VIDEO_TS/VTS_01_1.VOB is not readable - ignoring\" >&2\n"
         "exec /usr/bin/genisoimage \"$@\"",
         0, 1,
         "The image builder left " + dvdFolder() +
             "/VIDEO_TS/VTS_01_1.VOB out of the disc: it is not readable (Permission denied)."},
    };
    for (const auto& c : cases) {
        const std::string top = dir.file(std::string("install ") + c.name);
        const std::string program = installationWithImageBuilder(top, c.script);
        const std::string image = dir.file(std::string(c.name) + ".iso");
        auto child = ChildProcess::start(
            {{program, "burn", "--iso", image, dvdFolder()}, environment(dir.path()), true});
        ASSERT_TRUE(child);
        std::string output;
        if (c.signal) {
            const std::string builder = top + "/libexec/mavora/mkisofs";
            for (int i = 0; i < 600 && test::processesMentioning(builder) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            kill(child->pid(), c.signal);
        }
        char buffer[4096];
        ssize_t count;
        while ((count = read(child->outputFd(), buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<size_t>(count));
        const auto status = child->waitFor(std::chrono::seconds(60));
        if (!status)
            kill(child->pid(), SIGKILL);
        ASSERT_TRUE(status) << c.name << ": the burn waited for ever: " << output;
        EXPECT_EQ(*status, c.status) << c.name << output;
        EXPECT_TRUE(contains(output, c.says)) << c.name << output;
        EXPECT_FALSE(contains(output, "The disc is being written")) << c.name << output;
        EXPECT_FALSE(fileExists(image)) << c.name;
        EXPECT_EQ(test::processesMentioning(top), 0) << c.name;
    }
}

// The burn's pipe folder swapped for a link to the user's folder while the image builder is
// about to write: the image goes where the burn made its pipe, never into the user's folder,
// and the burn ends truthfully.
TEST_F(WholeImage, TheImageBuilderWritesOnlyIntoTheFolderTheBurnHolds) {
    const std::string program = installationWithImageBuilder(
        dir.file("install"), "sleep 1\nexec /usr/bin/genisoimage \"$@\"");
    const std::string user = dir.file("user");
    createDirectoryTree(user);
    const std::string image = dir.file("swapped.iso");
    // --verbose: the writer's own "Starting to write" line is the moment looked for.
    auto child = ChildProcess::start({{program, "burn", "--verbose", "--iso", image, dvdFolder()},
                                      environment(dir.path()),
                                      true});
    ASSERT_TRUE(child);
    // Once the writer has opened its end of the relay, found among its open files.
    std::string output;
    test::readOutputUntil(*child, "Starting to write", output);
    std::string runFolder;
    for (int i = 0; i < 2000 && runFolder.empty(); ++i) {
        for (const int pid : test::processesOf(dir.file("install/libexec/mavora/cdrecord"), "")) {
            const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
            for (const std::string& fd : entryNames(openFolder(fds).get())) {
                char target[4096] = {};
                const std::string link = fds + "/" + fd;
                const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
                const std::string opened(target, length > 0 ? static_cast<size_t>(length) : 0);
                if (opened.rfind(dir.file("mavora-run-"), 0) == 0)
                    runFolder = directoryPart(opened);
            }
        }
        if (runFolder.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(runFolder.empty()) << output;
    runFolder = withoutTrailingSeparator(runFolder);
    ASSERT_EQ(rename(runFolder.c_str(), dir.file("moved").c_str()), 0);
    ASSERT_EQ(symlink(user.c_str(), runFolder.c_str()), 0);
    char buffer[4096];
    ssize_t count;
    while ((count = read(child->outputFd(), buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(count));
    const auto status = child->waitFor(std::chrono::seconds(60));
    if (!status)
        kill(child->pid(), SIGKILL);
    ASSERT_TRUE(status) << output;
    EXPECT_TRUE(entryNames(openFolder(user).get()).empty()) << output;
    EXPECT_EQ(*status, 0) << output;
    EXPECT_EQ(test::dvdReport(image), test::dvdReport(dvdFolder()));
    unlink(runFolder.c_str());
}

// The folder of the image file (the disc image writer's, a stdio: drive's) swapped for a link
// to the user's folder once the burn has begun: the writer makes its file only in the folder
// the burn opened.
TEST_F(WholeImage, TheWriterMakesItsFileOnlyInTheFolderTheBurnOpened) {
    const std::string program = installationWithImageBuilder(
        dir.file("install"), "sleep 1\nexec /usr/bin/genisoimage \"$@\"");
    const std::string user = dir.file("user");
    createDirectoryTree(user);
    const std::string builder = dir.file("install/libexec/mavora/mkisofs");
    for (const bool stdio : {false, true})
        for (int round = 0; round < 3; ++round) {
            const std::string name = (stdio ? "stdio-" : "iso-") + std::to_string(round);
            const std::string folder = dir.file(name);
            createDirectoryTree(folder);
            const std::string file = folder + "/disc.iso";
            std::vector<std::string> command = {program, "burn"};
            command.insert(command.end(), {stdio ? "--device" : "--iso",
                                           stdio ? "stdio:" + file : file, dvdFolder()});
            auto child = ChildProcess::start({command, environment(dir.path()), true});
            ASSERT_TRUE(child);
            for (int i = 0; i < 2000 && test::processesMentioning(builder) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_EQ(rename(folder.c_str(), (folder + ".moved").c_str()), 0);
            ASSERT_EQ(symlink(user.c_str(), folder.c_str()), 0);
            std::string output;
            char buffer[4096];
            ssize_t count;
            while ((count = read(child->outputFd(), buffer, sizeof buffer)) > 0)
                output.append(buffer, static_cast<size_t>(count));
            const auto status = child->waitFor(std::chrono::seconds(60));
            ASSERT_TRUE(status) << name << output;
            EXPECT_TRUE(entryNames(openFolder(user).get()).empty()) << name << output;
            EXPECT_EQ(*status, 0) << name << output;
            EXPECT_EQ(test::dvdReport(folder + ".moved/disc.iso"), test::dvdReport(dvdFolder()))
                << name;
        }
}

} // namespace
} // namespace mavora
