// Conversions cancelled at random moments (a fixed seed, so a failure can be replayed):
// from the engine's own thread as the window does, and from another thread as Ctrl-C in
// mavora-cli does. Every run ends with exactly one report and leaves nothing behind. And
// a Ctrl-C that comes before the conversion has started is not lost.

#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "tests/support/EngineFixture.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <thread>
#include <unistd.h>

using namespace mavora;
using namespace mavora::test;

namespace {

using Clock = std::chrono::steady_clock;

class CancelStress : public EngineFixture {};

} // namespace

TEST_F(CancelStress, TwentyCancelsAtRandomMomentsLeaveNothingAndTheNextRunSucceeds) {
    const std::string first = media.file("first.mp4");
    const std::string second = media.file("second.mkv");
    makeVideo(first, "testsrc2=size=160x120:rate=25", 2);
    makeVideo(second, "testsrc2=size=176x144:rate=25", 1.5);
    engine->addMovie(first);
    engine->addMovie(second);

    // A whole run first: the cancels are spread over its length (and a little beyond).
    const auto started = Clock::now();
    convert(media.file("whole"));
    const auto wholeRun = Clock::now() - started;
    ASSERT_TRUE(reports.ok) << reports.text;
    const int longest = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(wholeRun).count() * 11 / 10);

    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> moment(0, longest);
    for (int run = 0; run < 20; ++run) {
        const auto delay = std::chrono::milliseconds(moment(random));
        const bool fromAnotherThread = run % 2 == 1;
        const std::string when = "run " + std::to_string(run) + ", cancelled after " +
                                 std::to_string(delay.count()) + " ms" +
                                 (fromAnotherThread ? " from another thread" : "");
        const int endsBefore = reports.ends();
        const int finishedBefore = reports.finished;
        engine->setOutputFolder(media.file("run" + std::to_string(run)));
        if (fromAnotherThread) {
            std::thread canceller([&] {
                std::this_thread::sleep_for(delay);
                engine->cancel();
            });
            engine->startConversion();
            canceller.join();
        } else {
            engine->startConversion();
            std::this_thread::sleep_for(delay);
            engine->cancel();
        }
        engine->waitForConversion();

        EXPECT_EQ(reports.ends(), endsBefore + 1) << when;
        // A run that ended before its cancel came must have ended well.
        if (reports.finished != finishedBefore) {
            EXPECT_TRUE(reports.ok) << when << ": " << reports.text;
        }
        expectNothingLeft(when);
    }

    // How many cancels came in time (the rest came after their run had ended).
    RecordProperty("cancelledRuns", reports.cancelled);
    const int finishedBefore = reports.finished;
    convert(media.file("after"));
    EXPECT_EQ(reports.finished, finishedBefore + 1);
    EXPECT_TRUE(reports.ok) << reports.text;
    EXPECT_TRUE(readDvd(media.file("after")).readable);
}

TEST(CliCancel, CtrlCWhileTheVideosAreProbedStopsTheCommand) {
    TempDir home;
    TempDir media;
    const std::string clip = media.file("clip.mp4");
    makeVideo(clip, "testsrc2=size=160x120:rate=25", 1);
    // Enough videos that probing them takes a few seconds.
    std::vector<std::string> arguments = {binFolder() + "/mavora-cli", "convert", "--output",
                                          media.file("dvd")};
    arguments.insert(arguments.end(), 40, clip);
    auto child = ChildProcess::start(
        {arguments,
         {"XDG_STATE_HOME=" + home.file("state"), "XDG_CONFIG_HOME=" + home.file("config"),
          "HOME=" + home.path(), "TMPDIR=" + home.path()},
         true});
    ASSERT_TRUE(child);
    // Interrupt once the command has taken over Ctrl-C (it blocks SIGINT for its signal
    // thread), while it probes: on a busy machine the program may need longer than any fixed
    // pause to get there.
    const auto blocksInterrupts = [&] {
        std::ifstream status("/proc/" + std::to_string(child->pid()) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("SigBlk:", 0) == 0)
                return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
        return 0ull;
    };
    for (int wait = 0; wait < 12000 && !blocksInterrupts(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    std::string output;
    const auto status = interruptAndDrain(*child, SIGINT, output);
    ASSERT_TRUE(status.has_value()) << output;
    EXPECT_EQ(*status, 130) << output;
    EXPECT_NE(output.find("Cancelled."), std::string::npos) << output;
    EXPECT_FALSE(fileExists(media.file("dvd/VIDEO_TS/VIDEO_TS.IFO")));
    EXPECT_EQ(runFoldersIn(home.path()), 0);
}
