#pragma once
// Helpers of the burn tests: a small DVD-Video folder made with the system's ffmpeg and
// dvdauthor, a suite that shares one, what a burn job reports, and what libdvdread and
// isoinfo read back from a folder or an image.

#include "burning/ILBurner.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace mavora::test {

// A PAL DVD-Video folder with one title of a few seconds of lavfi pictures and tone.
inline void makeDvdFolder(const std::string& folder, double seconds, const std::string& work) {
    const std::string movie = work + "/title.mpg";
    const RunResult encode = runProgram({"ffmpeg",
                                         "-nostdin",
                                         "-v",
                                         "error",
                                         "-y",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "testsrc2=size=176x144:rate=25",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "sine=frequency=440:sample_rate=48000",
                                         "-t",
                                         std::to_string(seconds),
                                         "-target",
                                         "pal-dvd",
                                         "-s",
                                         "352x288",
                                         "-b:v",
                                         "1500k",
                                         movie});
    ASSERT_EQ(encode.status, 0) << encode.output;
    const RunResult title =
        runProgram({"dvdauthor", "-o", folder, "-t", movie}, {"VIDEO_FORMAT=PAL"});
    ASSERT_EQ(title.status, 0) << title.output;
    const RunResult table = runProgram({"dvdauthor", "-o", folder, "-T"}, {"VIDEO_FORMAT=PAL"});
    ASSERT_EQ(table.status, 0) << table.output;
}

// A suite whose tests share one small DVD folder, named Suite::folderName and made once,
// while each test has a folder of its own (`dir`).
template <class Suite> class SharedDvdFolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shared = new TempDir;
        makeDvdFolder(shared->file(Suite::folderName), 3, shared->path());
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    static std::string dvdFolder() { return shared->file(Suite::folderName); }

    // The programs' state, settings and temporary files go into the test's folder, and no
    // setting of the disc image writer comes in from outside.
    void useOwnEnvironment() {
        environment.set("XDG_STATE_HOME", dir.file("state"));
        environment.set("XDG_CONFIG_HOME", dir.file("config"));
        environment.set("TMPDIR", dir.path());
        environment.unset("MAVORA_IMAGE");
        environment.unset("MAVORA_VIRTUAL_MEDIUM");
        environment.unset("MAVORA_VIRTUAL_CAPACITY");
    }

    static inline TempDir* shared = nullptr;
    TempDir dir;
    ScopedEnvironment environment;
};

// What a burn job reports, from whatever thread it reports it.
struct JobEvents {
    // Takes the drive's job reports from now on.
    void attach(ILBurner& drive) {
        drive.onJobLine = [this](std::string text) { line(std::move(text)); };
        drive.onJobFinished = [this](int ok, std::string text) { finished(ok, std::move(text)); };
    }
    // Forgets what came so far, for the next job.
    void clear() {
        std::lock_guard lock(mutex);
        lines.clear();
        finishedCount = 0;
        result = -1;
        reason.clear();
    }
    void line(std::string text) {
        std::lock_guard lock(mutex);
        lines.push_back(std::move(text));
    }
    void finished(int ok, std::string text) {
        std::lock_guard lock(mutex);
        ++finishedCount;
        result = ok;
        reason = std::move(text);
        changed.notify_all();
    }
    bool waitFinished(std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [this] { return finishedCount > 0; });
    }
    // Index of the first line that starts with `prefix`, or -1.
    int indexOf(const std::string& prefix) {
        std::lock_guard lock(mutex);
        for (size_t i = 0; i < lines.size(); ++i)
            if (startsWith(lines[i], prefix))
                return static_cast<int>(i);
        return -1;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    int finishedCount = 0;
    int result = -1;
    std::string reason;
};

// lsdvd's full report of a folder or an image, without the lines that name the source
// (device and volume title).
inline std::string dvdReport(const std::string& path) {
    const RunResult run = runProgram({"lsdvd", "-Ox", "-a", "-c", "-v", "-s", path});
    std::istringstream lines(
        run.output.substr(std::min(run.output.find("<?xml"), run.output.size())));
    std::string report, line;
    while (std::getline(lines, line))
        if (line.find("<device>") == std::string::npos && line.find("<title>") == std::string::npos)
            report += line + "\n";
    return report;
}

// A small ISO 9660 image made by genisoimage of a folder holding one file of `bytes` bytes;
// its whole content, empty when it could not be made.
inline std::string makeIsoImage(const std::string& image, const std::string& work,
                                size_t bytes = 300000) {
    const std::string folder = work + "/iso-content";
    createDirectoryTree(folder);
    writeFile(folder + "/notes.txt", std::string(bytes, 'n'));
    const RunResult build =
        runProgram({"genisoimage", "-quiet", "-V", "SMALL", "-o", image, folder});
    EXPECT_EQ(build.status, 0) << build.output;
    return build.status == 0 ? readFile(image) : std::string();
}

// The volume id of an ISO image, as isoinfo reads it.
inline std::string volumeId(const std::string& image) {
    const RunResult run = runProgram({"isoinfo", "-d", "-i", image});
    const std::string key = "Volume id: ";
    const size_t at = run.output.find(key);
    if (at == std::string::npos)
        return "(none)";
    return run.output.substr(at + key.size(), run.output.find('\n', at) - at - key.size());
}

} // namespace mavora::test
