// Conversions with the real encoder and authoring program, read back with libdvdread.

#include "engine/Mavora.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace mavora;
using namespace mavora::test;

namespace {

// Run folders left in the temporary folder of the test.
int runFolders() {
    return runFoldersIn(std::getenv("TMPDIR"));
}

class Conversion : public EngineFixture {
protected:
    Conversion() : EngineFixture("conversion-test") {}

    std::string video(const std::string& name, const std::string& source, double seconds = 2,
                      const std::vector<std::string>& extra = {}) {
        const std::string path = media.file(name);
        makeVideo(path, source, seconds, true, extra);
        return path;
    }

    // Runs a conversion to its end and returns what libdvdread reads of the folder.
    DvdInfo convert(const std::string& output) {
        EngineFixture::convert(output);
        return readDvd(output);
    }
};

const char* const pal43 = "testsrc2=size=192x144:rate=25";
const char* const ntsc169 = "testsrc2=size=256x144:rate=30000/1001";

} // namespace

TEST_F(Conversion, OneVideoBecomesADvdFolder) {
    engine->addMovie(video("one.mp4", pal43));
    const int foldersBefore = runFolders();
    const DvdInfo dvd = convert(media.file("out"));
    ASSERT_TRUE(dvd.readable) << dvd.report;
    EXPECT_EQ(reports.finished, 1);
    EXPECT_TRUE(reports.ok) << reports.text;
    EXPECT_EQ(reports.text, "Success");
    EXPECT_EQ(dvd.titles, 1);
    EXPECT_EQ(dvd.chapters, 1);
    EXPECT_EQ(dvd.format, "PAL");
    EXPECT_EQ(dvd.aspect, "4/3");
    EXPECT_EQ(dvd.width, 720);
    EXPECT_EQ(dvd.height, 576);
    EXPECT_EQ(dvd.audioFrequency, 48000);
    EXPECT_NEAR(dvd.lengthSeconds, 2.0, 0.5);
    // Progress grows to the total; the last report carries the whole duration.
    ASSERT_FALSE(reports.progress.empty());
    EXPECT_DOUBLE_EQ(reports.progress.back(), engine->totalDuration());
    EXPECT_EQ(runFolders(), foldersBefore);
    EXPECT_TRUE(fileExists(media.file("out/VIDEO_TS/VIDEO_TS.IFO")));
}

TEST_F(Conversion, ThreeVideosAreOneTitleWithAChapterEachAndTheFirstDecides) {
    // Without a menu; with one each video is a title of its own (tests/menu).
    engine->settings.menu = false;
    engine->addMovie(video("first.mkv", pal43));
    engine->addMovie(video("second.mp4", ntsc169, 1.5));
    engine->addMovie(video("third.avi", ntsc169, 1));
    const DvdInfo dvd = convert(media.file("three"));
    ASSERT_TRUE(dvd.readable) << dvd.report << reports.text;
    EXPECT_TRUE(reports.ok) << reports.text;
    EXPECT_EQ(dvd.titles, 1);
    EXPECT_EQ(dvd.chapters, 3);
    EXPECT_NEAR(dvd.lengthSeconds, engine->totalDuration(), 0.5);
    EXPECT_EQ(dvd.format, "PAL");
    EXPECT_EQ(dvd.aspect, "4/3");
    for (size_t i = 1; i < reports.progress.size(); ++i)
        EXPECT_LE(reports.progress[i - 1], reports.progress[i] + 1.0) << i;
    // The setting stays automatic; only the run's copy was resolved.
    EXPECT_EQ(engine->settings.videoFormat, 0);
    EXPECT_EQ(engine->author.videoFormat, 1);
}

TEST_F(Conversion, StandardAndShapeFollowTheVideoOrTheChoice) {
    struct Case {
        const char* source;
        std::uint8_t standard, shape;
        const char* format;
        const char* aspect;
    };
    const Case cases[] = {
        {ntsc169, 0, 0, "NTSC", "16/9"},
        {pal43, 2, 2, "NTSC", "16/9"},
        {ntsc169, 1, 1, "PAL", "4/3"},
    };
    int n = 0;
    for (const Case& c : cases) {
        engine->reset();
        engine->addMovie(video("v" + std::to_string(n) + ".mp4", c.source, 1));
        engine->settings.videoFormat = c.standard;
        engine->settings.screenFormat = c.shape;
        const DvdInfo dvd = convert(media.file("out" + std::to_string(n++)));
        ASSERT_TRUE(dvd.readable) << dvd.report << reports.text;
        EXPECT_EQ(dvd.format, c.format) << c.source;
        EXPECT_EQ(dvd.aspect, c.aspect) << c.source;
        EXPECT_EQ(dvd.height, std::string(c.format) == "PAL" ? 576 : 480);
    }
}

TEST_F(Conversion, CancelDuringTheSecondVideoEndsEverythingOnce) {
    engine->addMovie(video("short.mp4", pal43, 1));
    engine->addMovie(video("long.mp4", "testsrc2=size=320x240:rate=25", 30));
    engine->setOutputFolder(media.file("cancelled"));
    const int foldersBefore = runFolders();
    ASSERT_TRUE(engine->startConversion());
    // Wait until the second video is being encoded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(reports.mutex);
            if (!reports.progress.empty() && reports.progress.back() > 1.5)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    engine->cancel();
    engine->waitForConversion();
    EXPECT_EQ(reports.cancelled, 1);
    EXPECT_EQ(reports.finished, 0);
    EXPECT_EQ(processesMentioning(media.path()), 0);
    EXPECT_EQ(runFolders(), foldersBefore);

    // The engine takes a new run at once.
    engine->reset();
    engine->addMovie(media.file("short.mp4"));
    const DvdInfo dvd = convert(media.file("after"));
    EXPECT_TRUE(dvd.readable) << dvd.report;
    EXPECT_EQ(reports.finished, 1);
    EXPECT_TRUE(reports.ok) << reports.text;
    EXPECT_EQ(reports.cancelled, 1);
}

TEST_F(Conversion, FailuresEndQuicklyWithAReasonThatNamesTheCause) {
    const std::string good = video("good.mp4", pal43, 1);
    engine->addMovie(good);

    // A tools folder without the authoring program, and one without the encoder.
    TempDir tools;
    symlink((toolsFolder() + "/ffmpeg").c_str(), tools.file("ffmpeg").c_str());
    engine->setToolsFolder(tools.path());
    convert(media.file("no-author"));
    EXPECT_EQ(reports.finished, 1);
    EXPECT_FALSE(reports.ok);
    EXPECT_NE(reports.text.find("dvdauthor"), std::string::npos) << reports.text;

    TempDir noEncoder;
    symlink("/usr/bin/dvdauthor", noEncoder.file("dvdauthor").c_str());
    engine->setToolsFolder(noEncoder.path());
    convert(media.file("no-encoder"));
    EXPECT_EQ(reports.finished, 2);
    EXPECT_FALSE(reports.ok);
    // The encoder's failure starved the authoring program: it is the first cause, whichever
    // of the two ends arrived first.
    EXPECT_TRUE(startsWith(reports.text, "The encoder could not be started")) << reports.text;

    // An encoder that fails on its input: a file that looked like a video but is not.
    engine->setToolsFolder(toolsFolder());
    ILDVDAuthorMovie broken = engine->movie(0);
    broken.setFilePath(media.file("broken.mp4"));
    writeFile(broken.filePath(), "this is no video at all");
    engine->reset();
    engine->author.addProbedMovie(broken);
    convert(media.file("broken-out"));
    EXPECT_EQ(reports.finished, 3);
    EXPECT_FALSE(reports.ok);
    EXPECT_TRUE(startsWith(reports.text, "The encoder failed on")) << reports.text;
    EXPECT_NE(reports.text.find("broken.mp4"), std::string::npos) << reports.text;

    // An output folder that cannot be made: it would lie below a file.
    engine->reset();
    engine->addMovie(good);
    writeFile(media.file("plain-file"), "x");
    convert(media.file("plain-file/out"));
    EXPECT_EQ(reports.finished, 4);
    EXPECT_FALSE(reports.ok);
    EXPECT_NE(reports.text.find("output folder"), std::string::npos) << reports.text;
}

// A program of the run that a signal ended is named with the signal, as the encoder is,
// not with the exit status a shell would make of it (139).
TEST_F(Conversion, AProgramEndedByASignalIsNamedWithTheSignal) {
    const std::string clip = video("titled.mp4", pal43, 1);
    writeFile(media.file("titled.srt"), "1\n00:00:00,000 --> 00:00:00,800\nHello\n");
    engine->addMovie(clip);
    TempDir tools;
    for (const char* program : {"ffmpeg", "dvdauthor"})
        symlink((toolsFolder() + "/" + program).c_str(), tools.file(program).c_str());
    writeFile(tools.file("spumux"), "#!/bin/sh\nkill -SEGV $$\n");
    chmod(tools.file("spumux").c_str(), 0755);
    engine->setToolsFolder(tools.path());
    convert(media.file("crashed"));
    EXPECT_FALSE(reports.ok);
    EXPECT_TRUE(contains(reports.text, "(killed by signal 11, SIGSEGV)")) << reports.text;
    EXPECT_FALSE(contains(reports.text, "exit status 139")) << reports.text;
}

namespace {

// When each encode of a video began and ended, as a wrapper around the system encoder saw
// it (field detection runs and other calls are not counted).
struct EncodeSpan {
    long long start = 0;
    long long end = 0;
};

std::vector<EncodeSpan> encodeSpans(const std::string& logPath) {
    std::ifstream log(logPath);
    std::map<std::string, EncodeSpan> byProcess;
    std::string what, process;
    long long when = 0;
    while (log >> what >> process >> when)
        (what == "start" ? byProcess[process].start : byProcess[process].end) = when;
    std::vector<EncodeSpan> spans;
    for (const auto& [name, span] : byProcess)
        spans.push_back(span);
    std::sort(spans.begin(), spans.end(),
              [](const EncodeSpan& a, const EncodeSpan& b) { return a.start < b.start; });
    return spans;
}

} // namespace

TEST_F(Conversion, TheNextVideosAreEncodedAheadOfTheAuthoringProgramInBoundedMemory) {
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: the encoders run one after the other";
    const std::string log = media.file("encodes.log");
    const std::string wrapper = media.file("encoder");
    writeFile(wrapper,
              "#!/bin/sh\n"
              "for last; do :; done\n"
              "case \"$last\" in *mavora-run-*) ;; *) exec /usr/bin/ffmpeg \"$@\" ;; esac\n"
              "echo \"start $$ $(date +%s%N)\" >>'" +
                  log +
                  "'\n"
                  "/usr/bin/ffmpeg \"$@\"; status=$?\n"
                  "echo \"end $$ $(date +%s%N)\" >>'" +
                  log +
                  "'\n"
                  "exit $status\n");
    chmod(wrapper.c_str(), 0755);
    ScopedEnvironment environment;
    environment.set("MAVORA_SYSTEM_FFMPEG", wrapper);
    // Four processors hold an encoder each: the three videos' encoders run at once.
    environment.set("MAVORA_PROCESSORS", "4");
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
        engine->addMovie(video(name, "testsrc2=size=320x240:rate=25", 3));

    struct Case {
        int megabytes;
        bool overlapping;
    };
    for (const Case c : {Case{512, true}, Case{1, true}, Case{0, false}}) {
        std::remove(log.c_str());
        engine->settings.aheadBufferMegabytes = c.megabytes;
        engine->settings.menu = false; // one title: the videos are read in the list's order
        const std::string output = media.file("ahead" + std::to_string(c.megabytes));
        const DvdInfo dvd = convert(output);
        ASSERT_TRUE(reports.ok) << reports.text;
        ASSERT_TRUE(dvd.readable) << dvd.report;
        EXPECT_EQ(dvd.chapters, 3);
        EXPECT_NEAR(dvd.lengthSeconds, engine->totalDuration(), 0.5);
        const std::vector<EncodeSpan> spans = encodeSpans(log);
        ASSERT_EQ(spans.size(), 3u) << c.megabytes;
        // Ahead: the second and third encoders start beside the first. Without: each only
        // when the one before has ended (not later, when the authoring program reaches its
        // video).
        EXPECT_EQ(spans[1].start < spans[0].end, c.overlapping) << c.megabytes;
        EXPECT_EQ(spans[2].start < spans[0].end, c.overlapping) << c.megabytes;
        for (const EncodeSpan& starting : spans) {
            const auto running =
                std::count_if(spans.begin(), spans.end(), [&](const EncodeSpan& s) {
                    return s.start <= starting.start && starting.start < s.end;
                });
            EXPECT_LE(running, c.overlapping ? 3 : 1) << c.megabytes;
        }
        if (c.megabytes == 0)
            EXPECT_LE(engine->author.peakAheadBytes(), size_t{3} << 20);
        else
            EXPECT_LE(engine->author.peakAheadBytes(),
                      (size_t(c.megabytes) << 20) + (size_t{3} << 20));
        EXPECT_GT(engine->author.peakAheadBytes(), 0u);
    }
}

TEST_F(Conversion, VideosAddedTogetherAreProbedSideBySideAndKeepTheirOrder) {
    const std::vector<std::string> paths = {video("wide.mp4", "testsrc2=size=320x180:rate=25", 1),
                                            media.file("broken.mp4"), video("small.mkv", pal43, 1),
                                            video("ntsc.avi", ntsc169, 1)};
    writeFile(paths[1], "no video in here");
    int announced = 0;
    std::vector<double> durationsWhenAnnounced;
    engine->onMovieAdded = [&](void*) {
        ++announced;
        durationsWhenAnnounced.push_back(engine->movie(engine->movieCount() - 1).videoDuration);
    };
    EXPECT_EQ(engine->addMovies(paths), paths.size());
    ASSERT_EQ(engine->movieCount(), paths.size());
    EXPECT_EQ(announced, 4);
    for (size_t i = 0; i < paths.size(); ++i) {
        ILDVDAuthorMovie alone;
        alone.probe(paths[i], toolsFolder());
        EXPECT_EQ(engine->moviePath(i), paths[i]);
        EXPECT_EQ(engine->movie(i).videoWidth, alone.videoWidth) << paths[i];
        EXPECT_EQ(engine->movie(i).videoFrameRateNum, alone.videoFrameRateNum) << paths[i];
        EXPECT_EQ(durationsWhenAnnounced[i], alone.videoDuration) << paths[i];
    }
    EXPECT_EQ(engine->movie(0).videoWidth, 320);
    EXPECT_EQ(engine->movie(1).videoDuration, 0.0);

    // A stop before the probes: nothing is added.
    const std::atomic<bool> stop{true};
    engine->reset();
    EXPECT_EQ(engine->addMovies(paths, &stop), 0u);
    EXPECT_EQ(engine->movieCount(), 0u);
}
