/*
 * Runs ILCommandLineProcess on real shell scripts and checks what its callbacks and return values
 * say. A command line is split into arguments, the program's output is cut into lines for onLine,
 * and the end is told first through onExit with the status and then through onFinished. Threaded
 * runs make these calls on another thread, so the tests wait for the finish and then for
 * waitForThreadedRuns() before they read the results. Stoppers, time limits and clones are tested
 * through the same callbacks.
 */
#include "process/ILCommandLineProcess.h"

#include "platform/CommandLine.h"
#include "process/LineSplitter.h"

#include <atomic>
#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <typeinfo>

namespace mavora {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

std::string shellLine(const std::string& script) {
    // Quoting makes the whole script one argument to -c, whatever blanks or quotes it contains.
    return "\"/bin/sh\" -c " + quoteArgument(script);
}

// What the callbacks of one run received.
struct Record {
    // Guards the lists while a threaded run fills them. The tests read them without it, once the
    // run is over.
    std::mutex mutex;
    Lines lines;
    std::vector<std::pair<int, std::string>> finishes;
    std::vector<int> exits;
    // A promise can be fulfilled just once: a second finish would throw, so a Record serves a
    // single run.
    std::promise<void> finished;

    // The callbacks keep a pointer to this Record, so it must outlive the process object and also
    // a threaded run that goes on after that object is gone.
    void attach(ILCommandLineProcess& process) {
        process.onLine = [this](std::string line) {
            std::lock_guard lock(mutex);
            lines.push_back(std::move(line));
        };
        process.onExit = [this](int status) {
            std::lock_guard lock(mutex);
            exits.push_back(status);
        };
        process.onFinished = [this](int ok, std::string message) {
            {
                std::lock_guard lock(mutex);
                finishes.emplace_back(ok, std::move(message));
            }
            // Set after the entry is stored and the lock released, so a thread woken by it finds
            // the finish already recorded.
            finished.set_value();
        };
    }
};

struct OutputCase {
    const char* name;
    std::string script;
    Lines expected;
};

// Test names show the case, not its bytes.
void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.name;
}

class OutputLines : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputLines, ExecuteReturnsAndReportsEveryLine) {
    ILCommandLineProcess process;
    Record record;
    record.attach(process);
    process.commandLine = shellLine(GetParam().script);
    EXPECT_EQ(process.execute(), GetParam().expected);
    EXPECT_EQ(record.lines, GetParam().expected);
    // The first value is 1 when the program could be started, whatever its exit status; the case
    // that exits with 1 expects it too.
    EXPECT_EQ(record.finishes, (std::vector<std::pair<int, std::string>>{{1, ""}}));
}

// The long-line case expects two full pieces and a shorter rest of 9000 characters, which fits
// only a bufferSize above 3000 and below 4500. With 4096, for example, the rest would be 808.
const std::string piece(LineSplitter::bufferSize, 'x');

// A carriage return ends a line just as a newline does, and empty lines are dropped, so a CR LF
// pair gives one line. A NUL discards the rest of its line: "ab\0cd" gives "ab". Text without a
// line end is held across pauses, which is why "b" and "c" arrive as "bc", and is delivered when
// the output ends. The case names become test names, so they must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Programs, OutputLines,
    testing::Values(
        OutputCase{"CrLfPairs", "printf 'one\\r\\ntwo\\r\\n'", {"one", "two"}},
        OutputCase{"BlankLines", "printf '\\none\\n\\n\\ntwo\\n'", {"one", "two"}},
        OutputCase{"Redrawn", "printf '10%%\\r20%%\\r30%%\\n'", {"10%", "20%", "30%"}},
        OutputCase{
            "ErrorAndOutputTogether", "echo out; echo err >&2; echo out2", {"out", "err", "out2"}},
        OutputCase{"NulCutsALine", "printf 'ab\\000cd\\nef\\n'", {"ab", "ef"}},
        OutputCase{"LastWordsWithoutLineEnd",
                   "echo one; printf 'cannot open'; exit 1",
                   {"one", "cannot open"}},
        OutputCase{"LongLineInPieces",
                   "head -c 9000 /dev/zero | tr '\\000' x; echo",
                   {piece, piece, std::string(9000 - 2 * piece.size(), 'x')}},
        OutputCase{"SlowOutput", "echo a; sleep 0.2; printf 'b'; sleep 0.2; echo c", {"a", "bc"}},
        OutputCase{"Silent", "exit 0", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineProcessTest, LinesGoToTheCallbackBehindThePrefixAndWidened) {
    ILCommandLineProcess process("/opt/tools");
    Record record;
    record.attach(process);
    process.linePrefix = "[cdr] ";
    // The octal escapes write byte E9, a Latin-1 e acute, then "t", then C3 A9, the same letter in
    // UTF-8. execute() returns these bytes as they are; the callback gets the lone E9 turned into
    // C3 A9, while the pair that is already UTF-8 stays unchanged.
    process.commandLine = shellLine("printf '\\351t\\303\\251\\nplain\\n'");
    EXPECT_EQ(process.execute(), (Lines{"\xE9t\xC3\xA9", "plain"}));
    EXPECT_EQ(record.lines, (Lines{"[cdr] \xC3\xA9t\xC3\xA9", "[cdr] plain"}));
    EXPECT_EQ(process.toolsFolder, "/opt/tools");
}

TEST(CommandLineProcessTest, AFailingProgramStillEndsWithOk) {
    ILCommandLineProcess process;
    Record record;
    record.attach(process);
    process.run(shellLine("echo failed; exit 3"));
    // The exit status is told through onExit alone; the finish below still carries 1.
    EXPECT_EQ(record.exits, std::vector<int>{3});
    EXPECT_EQ(record.finishes, (std::vector<std::pair<int, std::string>>{{1, ""}}));
    EXPECT_FALSE(process.lastRunTimedOut());
}

TEST(CommandLineProcessTest, AProgramThatCannotStartGivesNoLinesAndOneFailedEnd) {
    // A program that does not exist, a command line with no words, and one whose program name is
    // empty.
    for (const std::string& line : {std::string("\"/nonexistent/cdrecord\" -scanbus"),
                                    std::string(""), std::string("\"\" x")}) {
        ILCommandLineProcess process;
        Record record;
        record.attach(process);
        process.commandLine = line;
        EXPECT_TRUE(process.execute().empty()) << line;
        EXPECT_TRUE(record.lines.empty()) << line;
        // Without a started program there is no status to tell, so onExit stays silent and a
        // finish with 0 is the only callback.
        EXPECT_TRUE(record.exits.empty()) << line;
        EXPECT_EQ(record.finishes, (std::vector<std::pair<int, std::string>>{{0, ""}})) << line;
    }
}

// Calling an empty std::function throws, so both a normal run and a failed start must test a
// callback before using it.
TEST(CommandLineProcessTest, EmptyCallbacksAreSkipped) {
    ILCommandLineProcess process;
    process.run(shellLine("echo quiet"));
    process.run("\"/nonexistent/x\"");
    // run() stores its argument as the command line even when the program cannot start.
    EXPECT_EQ(process.commandLine, "\"/nonexistent/x\"");
}

TEST(CommandLineProcessTest, QuotedValuesReachTheProgramUnchanged) {
    const Lines values = {"a\" -y \"b.avi",
                          "$(touch pwned)",
                          "back\\slash\\",
                          "-y",
                          "  blanks  ",
                          "Vid\xC3\xA9o d'\xC3\xA9t\xC3\xA9.mkv",
                          "*"};
    for (const std::string& value : values) {
        ILCommandLineProcess process;
        // The word after the script becomes $0 and the quoted value $1, which the script prints
        // inside double quotes. The value thus passes only through the command line's own quoting,
        // and the shell neither splits nor expands it.
        process.commandLine = shellLine("printf '%s\\n' \"$1\"") + " sh " + quoteArgument(value);
        EXPECT_EQ(process.execute(), Lines{value});
    }
}

TEST(CommandLineProcessTest, EnvironmentEntriesReachTheProgram) {
    ILCommandLineProcess process;
    process.environment = {"VIDEO_FORMAT=NTSC"};
    process.commandLine = shellLine("echo \"$VIDEO_FORMAT\"");
    EXPECT_EQ(process.execute(), Lines{"NTSC"});
}

TEST(CommandLineProcessTest, OneObjectRunsOneProgramAfterTheOther) {
    ILCommandLineProcess process;
    std::vector<int> exits;
    process.onExit = [&](int status) { exits.push_back(status); };
    process.commandLine = shellLine("echo first");
    EXPECT_EQ(process.execute(), Lines{"first"});
    process.commandLine = shellLine("echo second; exit 2");
    EXPECT_EQ(process.execute(), Lines{"second"});
    // The settings and callbacks stay in place between runs; only the command line changes.
    EXPECT_EQ(exits, (std::vector<int>{0, 2}));
}

TEST(CommandLineProcessTest, LinesArriveWhileTheProgramRunsAndAStopperEndsIt) {
    ILCommandLineProcess process;
    process.stopper = std::make_shared<ProcessGroupStopper>();
    Lines seen;
    // Stopping from the line callback proves the line came before the program ended.
    process.onLine = [&](std::string line) {
        seen.push_back(line);
        // Called from inside the callback, so stop() must not wait for the run that is still
        // delivering this line.
        process.stopper->stop();
    };
    std::vector<int> exits;
    process.onExit = [&](int status) { exits.push_back(status); };
    process.commandLine = shellLine("echo first; sleep 60; echo never");
    EXPECT_EQ(process.execute(), Lines{"first"});
    EXPECT_EQ(seen, Lines{"first"});
    // The signal comes during the sleep, so the status is 128 + 15 = 143 and "never" is not
    // printed.
    EXPECT_EQ(exits, std::vector<int>{128 + SIGTERM});
    EXPECT_TRUE(process.stopper->stopped());

    // Once stopped, later runs do not start.
    Record record;
    // Replaces all three callbacks, so the record sees only the run that follows.
    record.attach(process);
    process.commandLine = shellLine("echo again");
    EXPECT_TRUE(process.execute().empty());
    // A run refused by its stopper looks like a program that could not start: no lines and a
    // finish with 0.
    EXPECT_EQ(record.finishes, (std::vector<std::pair<int, std::string>>{{0, ""}}));
}

TEST(CommandLineProcessTest, AStopperEndsThreadedRunsFromAnotherThread) {
    auto stopper = std::make_shared<ProcessGroupStopper>();
    Record record;
    {
        ILCommandLineProcess process;
        record.attach(process);
        process.stopper = stopper;
        // One sleep runs in the background and one in the foreground, so the signal has to reach
        // the group. A background sleep left alive would hold the output pipe open and delay the
        // finish.
        process.runThreaded(shellLine("sleep 60 & sleep 60; echo never"));
    }
    // The process object is already gone; the shared stopper is what still reaches its run.
    stopper->stop();
    ASSERT_EQ(record.finished.get_future().wait_for(30s), std::future_status::ready);
    ILCommandLineProcess::waitForThreadedRuns();
    EXPECT_TRUE(record.lines.empty());
    EXPECT_EQ(record.exits, std::vector<int>{128 + SIGTERM});
}

// A program that ignores SIGTERM is killed once the grace period is over, whether it has
// gone quiet or keeps printing.
class StopIgnored : public testing::TestWithParam<const char*> {};

TEST_P(StopIgnored, AStopperKillsAProgramThatIgnoresTheRequest) {
    auto stopper = std::make_shared<ProcessGroupStopper>();
    Record record;
    // Written by the line callback on the thread of the run and read by the test, hence atomic.
    std::atomic<int> group = 0;
    ILCommandLineProcess process;
    record.attach(process);
    process.stopper = stopper;
    process.onLine = [&](std::string line) {
        // The first line is the shell's process id, which also names its group. Later lines such
        // as "tick" are not numbers and would make stoi throw.
        if (group == 0)
            group = std::stoi(line);
        // The ticking program gets here about every 10 ms, so neither new output nor a repeated
        // stop may start the grace period afresh, or the kill would not come.
        stopper->stop();
    };
    process.runThreaded(shellLine(std::string("trap '' TERM; echo $$; ") + GetParam()));
    const bool finished = record.finished.get_future().wait_for(60s) == std::future_status::ready;
    if (!finished && group > 0)
        kill(-group, SIGKILL); // leave nothing running behind a failed test
    ASSERT_TRUE(finished) << "the stopped program is still running";
    ILCommandLineProcess::waitForThreadedRuns();
    EXPECT_EQ(record.exits, std::vector<int>{128 + SIGKILL});
}

INSTANTIATE_TEST_SUITE_P(Programs, StopIgnored,
                         testing::Values("while :; do sleep 1; done",
                                         "while :; do echo tick; sleep 0.01; done"));

TEST(CommandLineProcessTest, ATimeLimitEndsAProgramThatRunsTooLong) {
    ILCommandLineProcess process;
    Record record;
    record.attach(process);
    // Leaves the shell time to print "begun", yet is far shorter than the sleep.
    process.timeLimit = 2s;
    process.commandLine = shellLine("echo begun; sleep 60");
    EXPECT_EQ(process.execute(), Lines{"begun"});
    EXPECT_TRUE(process.lastRunTimedOut());
    EXPECT_EQ(record.exits, std::vector<int>{128 + SIGTERM});
    // The finish reads 1 as after a normal run; lastRunTimedOut() is what tells the two apart.
    EXPECT_EQ(record.finishes, (std::vector<std::pair<int, std::string>>{{1, ""}}));
}

TEST(CommandLineProcessTest, AThreadedRunOutlivesTheObjectItCameFrom) {
    Record record;
    std::thread::id callbackThread;
    {
        ILCommandLineProcess process;
        record.attach(process);
        process.linePrefix = "[mkfs] ";
        // Takes the place of the record's own onExit, so record.exits stays empty in this test.
        process.onExit = [&](int) { callbackThread = std::this_thread::get_id(); };
        process.runThreaded(shellLine("sleep 0.2; echo one; echo two"));
        EXPECT_EQ(process.commandLine, shellLine("sleep 0.2; echo one; echo two"));
    }
    ASSERT_EQ(record.finished.get_future().wait_for(30s), std::future_status::ready);
    // The callbacks refer to locals of this test. Waiting for the run itself, not just for its
    // finish, keeps them from being destroyed while the thread may still use them.
    ILCommandLineProcess::waitForThreadedRuns();
    // The prefix was set on an object that no longer exists, so the run must carry its own copy of
    // the settings.
    EXPECT_EQ(record.lines, (Lines{"[mkfs] one", "[mkfs] two"}));
    EXPECT_EQ(record.finishes, (std::vector<std::pair<int, std::string>>{{1, ""}}));
    EXPECT_NE(callbackThread, std::this_thread::get_id());
}

TEST(CommandLineProcessTest, AThreadedRunThatCannotStartReturnsAtOnce) {
    Record record;
    ILCommandLineProcess process;
    record.attach(process);
    const auto before = std::chrono::steady_clock::now();
    process.runThreaded("\"/nonexistent/mkisofs\" -print-size");
    // The wait for a start is long (100 s); a failed start must not sit it out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);
    ASSERT_EQ(record.finished.get_future().wait_for(30s), std::future_status::ready);
    ILCommandLineProcess::waitForThreadedRuns();
    EXPECT_EQ(record.finishes, (std::vector<std::pair<int, std::string>>{{0, ""}}));
}

// Gives clone() a derived object to start from; the copy is expected to be the base class, without
// the extra member.
class DerivedProcess : public ILCommandLineProcess {
public:
    using ILCommandLineProcess::ILCommandLineProcess;
    int extra = 7;
};

TEST(CommandLineProcessTest, CloneIsAPlainRunnerCarryingTheSettings) {
    DerivedProcess original("/tools");
    original.commandLine = shellLine("echo \"$X\"");
    original.linePrefix = "[cdr] ";
    original.environment = {"X=1"};
    original.timeLimit = 5s;
    original.stopper = std::make_shared<ProcessGroupStopper>();
    Record record;
    record.attach(original);

    const std::unique_ptr<ILCommandLineProcess> copy = original.clone();
    const ILCommandLineProcess& copied = *copy;
    EXPECT_EQ(typeid(copied), typeid(ILCommandLineProcess));
    EXPECT_EQ(copy->toolsFolder, "/tools");
    EXPECT_EQ(copy->commandLine, original.commandLine);
    EXPECT_EQ(copy->linePrefix, "[cdr] ");
    EXPECT_EQ(copy->environment, original.environment);
    EXPECT_EQ(copy->timeLimit, 5s);
    // Both hold the same stopper, so stopping through one also stops the other.
    EXPECT_EQ(copy->stopper, original.stopper);
    // The clone's run prints X from the copied environment and reports to the original's record,
    // which shows that the callbacks were copied too. The returned line has no prefix; the one
    // given to the callback has it.
    EXPECT_EQ(copy->execute(), Lines{"1"});
    EXPECT_EQ(record.lines, Lines{"[cdr] 1"});
    EXPECT_EQ(record.exits, std::vector<int>{0});
    EXPECT_EQ(record.finishes.size(), 1u);
}

} // namespace
} // namespace mavora
