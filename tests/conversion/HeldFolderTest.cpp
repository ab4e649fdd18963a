// The DVD folder of a run is the folder the run holds: a replaced disc stays whole until the
// new one is complete, and nothing is written through a link put in the folder's place.

#include "platform/ChildProcess.h"
#include "platform/MadeEntry.h"
#include "platform/Paths.h"
#include "tests/support/CliFixture.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace mavora;
using namespace mavora::test;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every file below `folder` with its bytes, by its path inside it; links as "-> target".
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    const FileHandle handle = openFolder(folder);
    for (const std::string& name : entryNames(handle.get())) {
        const std::string path = folder + "/" + name;
        struct stat facts {};
        lstat(path.c_str(), &facts);
        if (S_ISDIR(facts.st_mode)) {
            for (const auto& [inner, bytes] : snapshot(path))
                files[name + "/" + inner] = bytes;
        } else if (S_ISLNK(facts.st_mode)) {
            char target[4096] = {};
            files[name] = "-> " + std::string(target, readlink(path.c_str(), target, 4095));
        } else {
            files[name] = readFile(path);
        }
    }
    return files;
}

std::vector<std::string> sortedEntries(const std::string& folder) {
    std::vector<std::string> names = entryNames(openFolder(folder).get());
    std::sort(names.begin(), names.end());
    return names;
}

class HeldFolder : public CliFixture {
protected:
    std::optional<ChildProcess> startConvert(const std::vector<std::string>& arguments) const {
        std::vector<std::string> command = {binFolder() + "/mavora-cli", "convert"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return ChildProcess::start({command, environment(), true});
    }
    // A complete disc in work/dvd, made by a first run.
    std::map<std::string, std::string> makeOldDisc() const {
        const std::string first = media.file("first.mp4");
        makeVideo(first, "testsrc2=size=160x120:rate=25", 1);
        createDirectoryTree(home.file("work"));
        const RunResult made = cli({"convert", "--output", dvd(), first});
        EXPECT_EQ(made.status, 0) << made.output;
        return snapshot(dvd());
    }
    std::string dvd() const { return home.file("work/dvd"); }
};

// Ctrl-C, the encoder killed, and the video cut while it is read: the old disc stays as it
// was and nothing of the new one is left beside it.
TEST_F(HeldFolder, AReplacedDiscSurvivesAFailedOrCancelledRun) {
    const std::map<std::string, std::string> oldDisc = makeOldDisc();
    ASSERT_TRUE(oldDisc.count("VIDEO_TS/VIDEO_TS.IFO"));
    const std::string long30 = media.file("long.mp4");
    makeVideo(long30, "testsrc2=size=320x240:rate=25", 30);
    const std::string longBytes = readFile(long30);
    const struct {
        const char* name;
        std::function<void(ChildProcess&)> spoil;
        int status;
        const char* says;
    } cases[] = {
        {"Ctrl-C", [](ChildProcess& child) { kill(child.pid(), SIGINT); }, 130, "Cancelled."},
        {"encoder killed",
         [&](ChildProcess&) {
             // This test's video only, by its full path: other suites encode their own.
             for (const int pid : processesOf(toolsFolder() + "/ffmpeg", long30))
                 kill(pid, SIGKILL);
         },
         1, "ffmpeg"},
        {"video cut",
         [&](ChildProcess&) {
             ASSERT_EQ(truncate(long30.c_str(), static_cast<off_t>(longBytes.size() / 4)), 0);
         },
         1, "ended after"},
    };
    for (const auto& c : cases) {
        writeFile(long30, longBytes);
        auto child = startConvert({"--force", "--output", dvd(), long30});
        ASSERT_TRUE(child);
        std::string output;
        readOutputUntil(*child, "%]", output);
        c.spoil(*child);
        char buffer[4096];
        ssize_t count;
        while ((count = read(child->outputFd(), buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<size_t>(count));
        const auto status = child->waitFor(std::chrono::seconds(60));
        ASSERT_TRUE(status) << c.name << output;
        EXPECT_EQ(*status, c.status) << c.name << output;
        EXPECT_TRUE(contains(output, c.says)) << c.name << output;
        EXPECT_TRUE(snapshot(dvd()) == oldDisc) << c.name;
        EXPECT_EQ(sortedEntries(home.file("work")), std::vector<std::string>{"dvd"}) << c.name;
    }
    // The old disc still plays, and a run that succeeds replaces it with the new one.
    EXPECT_TRUE(readDvd(dvd()).readable);
    writeFile(long30, longBytes);
    const RunResult replaced = cli({"convert", "--force", "--output", dvd(), long30});
    ASSERT_EQ(replaced.status, 0) << replaced.output;
    EXPECT_NEAR(readDvd(dvd()).lengthSeconds, 30.0, 1.0);
    EXPECT_EQ(sortedEntries(home.file("work")), std::vector<std::string>{"dvd"});
}

// The output folder swapped for a link to the user's folder at many moments of the run, into
// a new folder and over an old disc: nothing is written into the user's folder, and a run
// that says it succeeded left its disc where it said, before the swap.
TEST_F(HeldFolder, NothingIsWrittenThroughALinkSwappedInForTheOutputFolder) {
    const std::string clip = media.file("clip.mp4");
    makeVideo(clip, "testsrc2=size=160x120:rate=25", 4);
    const std::string user = home.file("user");
    createDirectoryTree(user + "/VIDEO_TS");
    writeFile(user + "/VIDEO_TS/VTS_01_1.VOB", "mine!");
    const std::map<std::string, std::string> userFiles = snapshot(user);
    createDirectoryTree(home.file("work"));
    const std::map<std::string, std::string> oldDisc = makeOldDisc();

    struct Run {
        std::string folder;
        bool replace;
        int delayMs;
        std::optional<ChildProcess> child;
        std::string output;
    };
    std::vector<Run> runs;
    for (const bool replace : {false, true})
        for (const int delayMs : {0, 150, 300, 450, 600, 800, 1000, 1300, 1700, 2200}) {
            const std::string folder =
                home.file("work/out-" + std::to_string(replace) + "-" + std::to_string(delayMs));
            if (replace) {
                ASSERT_EQ(runProgram({"cp", "-a", dvd(), folder}).status, 0);
            }
            runs.push_back({folder, replace, delayMs, std::nullopt, {}});
        }
    // A few at a time, each swapped at its own moment after its start.
    constexpr size_t together = 4;
    for (size_t first = 0; first < runs.size(); first += together) {
        const size_t last = std::min(runs.size(), first + together);
        std::vector<std::thread> swappers;
        for (size_t i = first; i < last; ++i) {
            Run& run = runs[i];
            run.child = startConvert({"--force", "--output", run.folder, clip});
            ASSERT_TRUE(run.child);
            swappers.emplace_back([&run, &user] {
                std::this_thread::sleep_for(std::chrono::milliseconds(run.delayMs));
                rename(run.folder.c_str(), (run.folder + ".moved").c_str());
                symlink(user.c_str(), run.folder.c_str());
            });
        }
        for (std::thread& swapper : swappers)
            swapper.join();
        for (size_t i = first; i < last; ++i) {
            Run& run = runs[i];
            char buffer[4096];
            ssize_t count;
            while ((count = read(run.child->outputFd(), buffer, sizeof buffer)) > 0)
                run.output.append(buffer, static_cast<size_t>(count));
            const auto status = run.child->waitFor(std::chrono::seconds(60));
            const std::string name = run.folder + " after " + std::to_string(run.delayMs) + " ms";
            ASSERT_TRUE(status) << name;
            EXPECT_TRUE(snapshot(user) == userFiles) << name << run.output;
            if (*status == 0) {
                // Done before the swap: the folder moved aside is the finished disc.
                EXPECT_TRUE(readDvd(run.folder + ".moved").readable) << name << run.output;
                EXPECT_NEAR(readDvd(run.folder + ".moved").lengthSeconds, 4.0, 1.0) << name;
            } else {
                EXPECT_EQ(*status, 1) << name << run.output;
                EXPECT_FALSE(contains(run.output, "Convertion terminated")) << name << run.output;
                // An old disc moved aside during the run is as it was.
                if (run.replace && fileExists(run.folder + ".moved")) {
                    EXPECT_TRUE(snapshot(run.folder + ".moved") == oldDisc) << name << run.output;
                }
            }
        }
    }
    // No new folder of a failed run is left beside the others.
    for (const std::string& name : sortedEntries(home.file("work")))
        EXPECT_FALSE(contains(name, "mavora")) << name;
}

} // namespace
