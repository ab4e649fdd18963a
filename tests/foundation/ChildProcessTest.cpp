/*
 * Runs ChildProcess against real programs, mostly short shell scripts, and checks how they start,
 * what comes through the output pipe and how they end. A typical test starts a child, reads the
 * pipe until it closes and then waits for the status. An end by a signal is expected as 128 plus
 * the signal number, which keeps it apart from the small exit codes the scripts use. The later
 * tests end children early and check that background processes go with them and that nothing is
 * left unreaped.
 */
#include "platform/ChildProcess.h"

#include "platform/Text.h"
#include "tests/support/TestSupport.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace mavora {
namespace {

using namespace std::chrono_literals;

std::optional<ChildProcess> shell(const std::string& script,
                                  std::vector<std::string> environment = {}) {
    // The last field asks for the output pipe; with false there is none and outputFd() is -1.
    return ChildProcess::start({{"/bin/sh", "-c", script}, std::move(environment), true});
}

// Everything the child writes until every holder of the pipe has closed it, or what came
// within the limit.
std::string readAll(int fd, std::chrono::milliseconds limit = 20s) {
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[512];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        // A timeout (0) and a poll error (-1) both add the marker, so a comparison with the
        // expected text fails instead of the test hanging.
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return output + "<still open>";
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0)
            return output;
        output.append(buffer, static_cast<size_t>(count));
    }
}

bool processIsGone(pid_t pid) {
    // Signal 0 delivers nothing and only checks that the process exists. A child that has ended
    // but was not reaped still exists, so ESRCH shows that it was reaped as well.
    return kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(ChildProcessTest, JoinsOutputAndErrorAndReportsTheExitStatus) {
    auto child = shell("echo out; echo err >&2; exit 3");
    ASSERT_TRUE(child);
    EXPECT_EQ(readAll(child->outputFd()), "out\nerr\n");
    EXPECT_EQ(child->wait(), 3);
    EXPECT_TRUE(child->finished());
    // A second wait must repeat the stored status, since the system hands out the status of a
    // child just once.
    EXPECT_EQ(child->wait(), 3);
}

TEST(ChildProcessTest, ReportsTheSignalThatEndedIt) {
    auto child = shell("kill -KILL $$");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->wait(), 128 + SIGKILL);
}

TEST(ChildProcessTest, ProgramsThatCannotStart) {
    test::TempDir dir;
    test::writeFile(dir.file("not-executable"), "#!/bin/sh\necho hi\n");
    // No arguments, an empty program name, a missing file, a script without execute permission and
    // a directory. start() itself must report these, not a later exit status.
    const std::vector<std::vector<std::string>> arguments = {
        {}, {""}, {dir.file("missing")}, {dir.file("not-executable")}, {dir.path()}};
    for (const auto& argv : arguments)
        EXPECT_FALSE(ChildProcess::start({argv, {}, true})) << (argv.empty() ? "" : argv[0]);
}

TEST(ChildProcessTest, TakesArgumentsLiterallyWithoutAShell) {
    auto child = ChildProcess::start({{"printf", "%s|", "$(id)", "a b", "*", ""}, {}, true});
    ASSERT_TRUE(child);
    // printf reuses its format for the remaining arguments, so four arguments give four bars; the
    // last bar stands for the empty argument.
    EXPECT_EQ(readAll(child->outputFd()), "$(id)|a b|*||");
    EXPECT_EQ(child->wait(), 0);
}

TEST(ChildProcessTest, StandardInputIsEmpty) {
    auto child = ChildProcess::start({{"cat"}, {}, true});
    ASSERT_TRUE(child);
    EXPECT_EQ(readAll(child->outputFd(), 10s), "");
    EXPECT_EQ(child->wait(), 0);
}

TEST(ChildProcessTest, EnvironmentEntriesAreAddedOrReplaced) {
    auto child =
        shell("echo \"$VIDEO_FORMAT/$HOME/${PATH:+path}\"", {"VIDEO_FORMAT=PAL", "HOME=/nowhere"});
    ASSERT_TRUE(child);
    // HOME is replaced and VIDEO_FORMAT added, while PATH is still inherited: "PAL", "/",
    // "/nowhere", "/", "path".
    EXPECT_EQ(readAll(child->outputFd()), "PAL//nowhere/path\n");
    child->wait();
}

TEST(ChildProcessTest, OutputCanBeDiscarded) {
    auto child = ChildProcess::start({{"/bin/sh", "-c", "echo lost; exit 4"}, {}, false});
    ASSERT_TRUE(child);
    EXPECT_EQ(child->outputFd(), -1);
    EXPECT_EQ(child->wait(), 4);
}

TEST(ChildProcessTest, ChildGetsDefaultBrokenPipeHandlingThoughWeIgnoreIt) {
    ignoreBrokenPipes();
    // SigIgn is a hexadecimal mask; SIGPIPE (13) is bit 12.
    auto child = ChildProcess::start({{"grep", "SigIgn", "/proc/self/status"}, {}, true});
    ASSERT_TRUE(child);
    const std::string line = readAll(child->outputFd());
    child->wait();
    ASSERT_TRUE(startsWith(line, "SigIgn:")) << line;
    // Skips the seven characters of "SigIgn:"; stoull passes over the blank that follows.
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    EXPECT_EQ(mask & (1ULL << (SIGPIPE - 1)), 0u) << line;
}

TEST(ChildProcessTest, WaitForGivesUpAfterItsLimit) {
    auto child = shell("sleep 30");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->waitFor(50ms), std::nullopt);
    EXPECT_FALSE(child->finished());
    EXPECT_EQ(child->terminate(), 128 + SIGTERM);
    auto quick = shell("exit 5");
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->waitFor(20s), 5);
}

TEST(ChildProcessTest, TerminateEndsTheWholeGroup) {
    // The grandchild holds the output pipe: the pipe only ends once it is gone too.
    auto child = shell("sleep 60 & echo $!; wait");
    ASSERT_TRUE(child);
    char buffer[32] = {};
    // Waiting for the printed process id makes sure the background sleep exists before the group
    // is ended.
    ASSERT_GT(read(child->outputFd(), buffer, sizeof buffer - 1), 0);
    EXPECT_EQ(child->terminate(), 128 + SIGTERM);
    EXPECT_EQ(readAll(child->outputFd(), 10s), "");
}

TEST(ChildProcessTest, TerminateKillsAChildThatIgnoresTheRequest) {
    auto child = shell("trap '' TERM; echo ready; while :; do sleep 1; done");
    ASSERT_TRUE(child);
    char buffer[8];
    // Once "ready" has come, the trap is in place. Ending the shell earlier could give 128 +
    // SIGTERM instead of the kill expected below.
    ASSERT_GT(read(child->outputFd(), buffer, sizeof buffer), 0);
    EXPECT_EQ(child->terminate(100ms), 128 + SIGKILL);
    EXPECT_EQ(readAll(child->outputFd(), 10s), "");
}

TEST(ChildProcessTest, DestroyingARunningChildEndsAndReapsIt) {
    pid_t pid;
    {
        auto child = shell("sleep 60");
        ASSERT_TRUE(child);
        pid = child->pid();
        ChildProcess moved = std::move(*child);
        // The moved-from object gives up the process id, so just one object is left to end and
        // reap the child.
        EXPECT_EQ(child->pid(), -1);
        EXPECT_EQ(moved.pid(), pid);
    }
    EXPECT_TRUE(processIsGone(pid));
}

TEST(ChildProcessTest, MoveAssignmentEndsTheChildItReplaces) {
    auto first = shell("sleep 60");
    auto second = shell("exit 6");
    ASSERT_TRUE(first && second);
    const pid_t firstPid = first->pid();
    *first = std::move(*second);
    EXPECT_TRUE(processIsGone(firstPid));
    // The status 6 belongs to the second script, so the running child was replaced and not merely
    // ended.
    EXPECT_EQ(first->wait(), 6);
}

} // namespace
} // namespace mavora
