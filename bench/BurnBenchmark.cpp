// Burning a DVD-Video folder into an image through the whole burn job (drive reset, size
// pass, image builder, relay, disc writer) against building the same image with
// genisoimage alone. Best of three runs each, side by side.
//
//   burn_benchmark [SECONDS] [WORK FOLDER]
//
// The DVD folder (SECONDS of PAL video, 90 by default) is made once in the work folder with
// the system's ffmpeg and dvdauthor and kept there for later runs.

#include "burning/ILCDRecord.h"
#include "burning/ILMkisofsSizeCommand.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "process/ILCommandLineProcess.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

using namespace mavora;
using Clock = std::chrono::steady_clock;

namespace {

int run(const std::vector<std::string>& arguments,
        const std::vector<std::string>& environment = {}) {
    auto child = ChildProcess::start({arguments, environment, false});
    return child ? child->wait() : -1;
}

bool makeDvdFolder(const std::string& folder, int seconds, const std::string& work) {
    if (isDirectory(folder + "/VIDEO_TS"))
        return true;
    std::fprintf(stderr, "Making a %d-second DVD folder in %s ...\n", seconds, folder.c_str());
    std::fflush(stdout);
    const std::string movie = work + "/bench-title.mpg";
    if (run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=size=720x576:rate=25", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=48000", "-t", std::to_string(seconds), "-target",
             "pal-dvd", movie}) != 0)
        return false;
    const bool made = run({"dvdauthor", "-o", folder, "-t", movie}, {"VIDEO_FORMAT=PAL"}) == 0 &&
                      run({"dvdauthor", "-o", folder, "-T"}, {"VIDEO_FORMAT=PAL"}) == 0;
    unlink(movie.c_str());
    return made;
}

// One burn through the engine into `image`; the time from the call to the end report.
double burnSeconds(const std::string& tools, const std::string& folder, const std::string& image) {
    unlink(image.c_str());
    setenv("MAVORA_IMAGE", image.c_str(), 1);
    ILCDRecord record(tools);
    record.discover();
    if (record.burners.empty())
        return -1;
    ILBurner drive = record.burners.back(); // the disc image writer
    std::mutex mutex;
    std::condition_variable ended;
    int result = -1;
    drive.writeSpeed = 16;
    drive.onJobFinished = [&](int ok, std::string reason) {
        std::lock_guard lock(mutex);
        result = ok;
        if (!ok)
            std::fprintf(stderr, "burn failed: %s\n", reason.c_str());
        ended.notify_all();
    };
    const auto begin = Clock::now();
    drive.burnFolder(folder, "BENCH");
    {
        std::unique_lock lock(mutex);
        ended.wait(lock, [&] { return result >= 0; });
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    ILCommandLineProcess::waitForThreadedRuns();
    return result == 1 ? seconds : -1;
}

double genisoimageSeconds(const std::string& folder, const std::string& image) {
    unlink(image.c_str());
    const auto begin = Clock::now();
    if (run({"genisoimage", "-quiet", "-V", "BENCH", "-dvd-video", "-o", image, folder}) != 0)
        return -1;
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

} // namespace

int main(int argc, char** argv) {
    ignoreBrokenPipes();
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 90;
    std::string work = argc > 2 ? argv[2] : "/tmp/mavora-burn-bench";
    createDirectoryTree(work);
    const std::string folder = work + "/dvd-" + std::to_string(seconds) + "s";
    if (!makeDvdFolder(folder, seconds, work)) {
        std::fprintf(stderr, "could not make the DVD folder\n");
        return 1;
    }
    // Our state and images stay in the work folder.
    setenv("XDG_STATE_HOME", (work + "/state").c_str(), 1);
    unsetenv("MAVORA_VIRTUAL_MEDIUM");
    unsetenv("MAVORA_VIRTUAL_CAPACITY");
    const std::string tools = defaultToolsFolder();
    const std::string burned = work + "/burned.iso", built = work + "/genisoimage.iso";

    std::vector<double> burns, builds;
    for (int round = 0; round < 3; ++round) {
        burns.push_back(burnSeconds(tools, folder, burned));
        builds.push_back(genisoimageSeconds(folder, built));
    }
    if (*std::min_element(burns.begin(), burns.end()) < 0 ||
        *std::min_element(builds.begin(), builds.end()) < 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    // The two images differ only in their time stamps; their sizes must agree.
    const bool same = std::filesystem::file_size(burned) == std::filesystem::file_size(built);
    const double burn = *std::min_element(burns.begin(), burns.end());
    const double build = *std::min_element(builds.begin(), builds.end());
    // The details go to standard error; standard output carries the figure line.
    std::fprintf(stderr, "DVD folder: %d s of video, %.1f MB\n", seconds,
                 static_cast<double>(folderSize(folder)) / 1e6);
    std::fprintf(stderr, "%-40s %8s %8s %8s %8s\n", "", "run 1", "run 2", "run 3", "best");
    std::fprintf(stderr, "%-40s %8.3f %8.3f %8.3f %8.3f\n", "burn job to an image (s)", burns[0],
                 burns[1], burns[2], burn);
    std::fprintf(stderr, "%-40s %8.3f %8.3f %8.3f %8.3f\n", "genisoimage alone (s)", builds[0],
                 builds[1], builds[2], build);
    const double ratio = burn / build;
    std::printf("burn to image: %.2f s through the burn job vs %.2f s with genisoimage alone for a "
                "%d-second DVD folder (best of 3); image sizes %s; goal <= 1.30x; ratio %.2fx "
                "(%s)\n",
                burn, build, seconds, same ? "agree" : "DIFFER", ratio,
                ratio <= 1.30 && same ? "met" : "missed");
    return 0;
}
