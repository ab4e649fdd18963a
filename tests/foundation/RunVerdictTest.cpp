// The verdict of programs joined by pipes, fed with their ends in every order, and the
// stopper that tells a program it ended from one that had ended by itself.

#include "process/RunVerdict.h"
#include "platform/ChildProcess.h"
#include "process/ProcessGroupStopper.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>

namespace mavora {
namespace {

struct End {
    int stage;
    std::optional<std::string> failure;
};

// The verdict on these ends told in the given order: whether the last end said so, and the
// reason.
std::pair<bool, std::string> verdictOn(const std::vector<End>& ends,
                                       const std::vector<size_t>& order) {
    RunVerdict verdict(static_cast<int>(ends.size()));
    bool last = false;
    for (size_t i = 0; i < order.size(); ++i) {
        const bool ended = verdict.ended(ends[order[i]].stage, ends[order[i]].failure);
        EXPECT_EQ(ended, i + 1 == order.size()) << "only the last end ends the run";
        last = ended;
    }
    return {last, verdict.reason()};
}

TEST(RunVerdict, NamesTheUpstreamFailureFirstWhateverTheOrderOfTheEnds) {
    struct Case {
        const char* what;
        std::vector<End> ends;
        std::string reason;
    } cases[] = {
        {"all succeed", {{0, {}}, {1, {}}}, ""},
        {"the builder starves the writer",
         {{0, "mkisofs failed"}, {1, "cdrecord: Input ended early"}},
         "mkisofs failed\ncdrecord: Input ended early"},
        {"the writer fails alone",
         {{0, {}}, {1, "cdrecord: will not fit"}},
         "cdrecord: will not fit"},
        {"two encoders starve the authoring program",
         {{0, "encoder 1 failed"}, {2, "encoder 2 failed"}, {4, "dvdauthor failed"}},
         "encoder 1 failed\nencoder 2 failed\ndvdauthor failed"},
        {"a subtitle stage after its encoder",
         {{1, "spumux failed"}, {0, "encoder failed"}, {2, {}}, {4, "dvdauthor failed"}},
         "encoder failed\nspumux failed\ndvdauthor failed"},
    };
    for (const Case& c : cases) {
        std::vector<size_t> order(c.ends.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        do {
            const auto [ended, reason] = verdictOn(c.ends, order);
            EXPECT_TRUE(ended) << c.what;
            EXPECT_EQ(reason, c.reason) << c.what;
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(RunVerdict, FailuresOfOneStageKeepTheirOrder) {
    RunVerdict verdict;
    verdict.fail(3, "the run's own");
    verdict.fail(1, "first of stage 1");
    verdict.fail(1, "second of stage 1");
    EXPECT_TRUE(verdict.failed());
    EXPECT_EQ(verdict.reason(), "first of stage 1\nsecond of stage 1\nthe run's own");
    EXPECT_FALSE(RunVerdict().failed());
}

std::optional<ChildProcess> shell(const std::string& script) {
    return ChildProcess::start({{"/bin/sh", "-c", script}, {}, true});
}

TEST(ProcessGroupStopper, InterruptsOnlyAProgramThatStillRuns) {
    // A program that ended by itself before the stop came was not ended by it.
    auto done = shell("exit 3");
    ASSERT_TRUE(done);
    ProcessGroupStopper late;
    late.attach(done->pid());
    ASSERT_TRUE(done->waitUntilExited(std::chrono::milliseconds(0)));
    late.stop();
    EXPECT_TRUE(late.stopped());
    EXPECT_FALSE(late.interrupted());
    late.detach(done->pid());
    EXPECT_EQ(done->wait(), 3);

    auto running = shell("exec sleep 60");
    ASSERT_TRUE(running);
    ProcessGroupStopper stopper;
    stopper.attach(running->pid());
    EXPECT_FALSE(stopper.interrupted());
    stopper.stop();
    EXPECT_TRUE(stopper.interrupted());
    stopper.detach(running->pid());
    EXPECT_EQ(running->wait(), 128 + SIGTERM);

    // A program started after the stop is ended at once.
    ProcessGroupStopper early;
    early.stop();
    EXPECT_FALSE(early.interrupted());
    auto started = shell("exec sleep 60");
    ASSERT_TRUE(started);
    early.attach(started->pid());
    EXPECT_TRUE(early.interrupted());
    early.detach(started->pid());
    EXPECT_EQ(started->wait(), 128 + SIGTERM);
}

// A delayed stop lets a program that is ending by itself end untouched (an encoder closing
// after the authoring program read all it wrote), and stops one still running once the
// delay has passed (checked where the runner's wait checks the grace period).
TEST(ProcessGroupStopper, ADelayedStopLetsAProgramEndByItself) {
    auto ending = shell("exit 4");
    ASSERT_TRUE(ending);
    ProcessGroupStopper patient;
    patient.attach(ending->pid());
    patient.stopAfter(std::chrono::seconds(600));
    ASSERT_TRUE(ending->waitUntilExited(std::chrono::seconds(60)));
    patient.killOverdue();
    EXPECT_FALSE(patient.stopped());
    patient.detach(ending->pid());
    EXPECT_EQ(ending->wait(), 4);

    auto running = shell("exec sleep 60");
    ASSERT_TRUE(running);
    ProcessGroupStopper stopper;
    stopper.attach(running->pid());
    stopper.stopAfter(std::chrono::milliseconds(0));
    EXPECT_FALSE(stopper.stopped()) << "nothing happens before the runner looks";
    stopper.killOverdue();
    EXPECT_TRUE(stopper.stopped());
    EXPECT_TRUE(stopper.interrupted());
    stopper.detach(running->pid());
    EXPECT_EQ(running->wait(), 128 + SIGTERM);
}

} // namespace
} // namespace mavora
