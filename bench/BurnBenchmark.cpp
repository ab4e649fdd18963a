// Burning a DVD-Video folder into an image through the whole burn job (drive reset, size
// pass, image builder, relay, disc writer) against building the same image with
// genisoimage alone. Best of five runs each, side by side, for two folders: a 90-second
// one and a full-size one of about 1 GB in a dozen chapters.
//
//   burn_benchmark [WORK FOLDER]
//
// The DVD folders are made once in the work folder with the system's ffmpeg and dvdauthor
// and kept there for later runs.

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

// A DVD folder of one title: `chapters` copies of a clip of `seconds` seconds of PAL video
// at `kbits` kbit/s (constant, so that the size is known beforehand).
bool makeDvdFolder(const std::string& folder, int seconds, int chapters, int kbits,
                   const std::string& work) {
    if (isDirectory(folder + "/VIDEO_TS"))
        return true;
    std::fprintf(stderr, "Making a DVD folder of %d x %d s in %s ...\n", chapters, seconds,
                 folder.c_str());
    const std::string movie = work + "/bench-title.mpg";
    const std::string rate = std::to_string(kbits) + "k";
    if (run({"ffmpeg",
             "-nostdin",
             "-v",
             "error",
             "-y",
             "-f",
             "lavfi",
             "-i",
             "testsrc2=size=720x576:rate=25",
             "-f",
             "lavfi",
             "-i",
             "sine=frequency=440:sample_rate=48000",
             "-t",
             std::to_string(seconds),
             "-target",
             "pal-dvd",
             "-b:v",
             rate,
             "-minrate",
             rate,
             "-maxrate",
             rate,
             movie}) != 0)
        return false;
    // dvdauthor takes a file once per title however often it is named: each chapter gets a
    // link of its own.
    std::vector<std::string> author = {"dvdauthor", "-o", folder, "-t"}, links;
    for (int chapter = 1; chapter <= chapters; ++chapter) {
        links.push_back(work + "/bench-chapter-" + std::to_string(chapter) + ".mpg");
        unlink(links.back().c_str());
        if (symlink(movie.c_str(), links.back().c_str()) != 0)
            return false;
        author.push_back(links.back());
    }
    const bool made = run(author, {"VIDEO_FORMAT=PAL"}) == 0 &&
                      run({"dvdauthor", "-o", folder, "-T"}, {"VIDEO_FORMAT=PAL"}) == 0;
    for (const std::string& link : links)
        unlink(link.c_str());
    unlink(movie.c_str());
    return made;
}

// One burn through the engine into `image`; the time from the call to the end report.
double burnSeconds(const std::string& tools, const std::string& folder, const std::string& image) {
    unlink(image.c_str());
    ILCDRecord record(tools);
    record.discover();
    if (record.burners.empty())
        return -1;
    ILBurner drive = record.burners.back(); // the disc image writer
    drive.imageFile = image;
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

constexpr int rounds = 5;

struct Case {
    const char* name;
    int seconds;
    int chapters;
    int kbits;
    double goal; // the most the burn job may take, as a multiple of genisoimage alone
};

// Measures one case and prints its figure line; false when a run failed.
bool measure(const Case& c, const std::string& work, const std::string& tools) {
    const std::string folder = work + "/dvd-" + c.name;
    if (!makeDvdFolder(folder, c.seconds, c.chapters, c.kbits, work)) {
        std::fprintf(stderr, "could not make the DVD folder %s\n", folder.c_str());
        return false;
    }
    const std::string burned = work + "/burned.iso", built = work + "/genisoimage.iso";
    std::vector<double> burns, builds;
    // Each run starts with no image left and nothing of the last run still to be written
    // back, so that neither side pays for the other's writing.
    const auto settle = [&] {
        unlink(burned.c_str());
        unlink(built.c_str());
        sync();
    };
    std::error_code ignored; // a failed burn leaves no image to keep; it is reported below
    for (int round = 0; round < rounds; ++round) {
        settle();
        burns.push_back(burnSeconds(tools, folder, burned));
        if (round + 1 == rounds)
            std::filesystem::rename(burned, burned + ".kept", ignored); // for the size check below
        settle();
        builds.push_back(genisoimageSeconds(folder, built));
    }
    std::filesystem::rename(burned + ".kept", burned, ignored);
    if (*std::min_element(burns.begin(), burns.end()) < 0 ||
        *std::min_element(builds.begin(), builds.end()) < 0) {
        std::fprintf(stderr, "a run failed\n");
        return false;
    }
    // The two images differ only in their time stamps; their sizes must agree.
    const bool same = std::filesystem::file_size(burned) == std::filesystem::file_size(built);
    const double burn = *std::min_element(burns.begin(), burns.end());
    const double build = *std::min_element(builds.begin(), builds.end());
    const double megabytes = static_cast<double>(folderSize(folder)) / 1e6;
    unlink(burned.c_str());
    unlink(built.c_str());
    // The details go to standard error; standard output carries the figure line.
    std::fprintf(stderr, "DVD folder: %d chapter(s) of %d s, %.1f MB\n", c.chapters, c.seconds,
                 megabytes);
    const auto printRow = [](const char* what, const std::vector<double>& figures, double best) {
        std::fprintf(stderr, "%-32s", what);
        for (const double figure : figures)
            std::fprintf(stderr, " %7.3f", figure);
        std::fprintf(stderr, "   best %7.3f\n", best);
    };
    printRow("burn job to an image (s)", burns, burn);
    printRow("genisoimage alone (s)", builds, build);
    const double ratio = burn / build;
    std::printf("burn to image (%s, %.0f MB): %.2f s through the burn job vs %.2f s with "
                "genisoimage alone (best of %d); image sizes %s; goal <= %.2fx; ratio %.2fx (%s)\n",
                c.name, megabytes, burn, build, rounds, same ? "agree" : "DIFFER", c.goal, ratio,
                ratio <= c.goal && same ? "met" : "missed");
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    ignoreBrokenPipes();
    const std::string work = argc > 1 ? argv[1] : "/tmp/mavora-burn-bench";
    createDirectoryTree(work);
    setenv("XDG_STATE_HOME", (work + "/state").c_str(), 1);
    unsetenv("MAVORA_VIRTUAL_MEDIUM");
    unsetenv("MAVORA_VIRTUAL_CAPACITY");
    const std::string tools = defaultToolsFolder();
    const Case cases[] = {
        {"90s", 90, 1, 6000, 1.30},
        // A full-size disc: about 1 GB in twelve chapters.
        {"1GB", 90, 12, 8000, 1.10},
    };
    bool ok = true;
    for (const Case& c : cases)
        ok = measure(c, work, tools) && ok;
    return ok ? 0 : 1;
}
