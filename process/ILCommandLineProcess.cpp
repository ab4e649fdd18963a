/*
 * Starts a program, streams its output to the callbacks and settles how it ends. execute does all
 * of this in the calling thread; run stores the command line and calls it, while runThreaded hands
 * a clone to a detached thread and waits for that clone's started_ signal. A process-wide counter
 * tracks the threaded runs for waitForThreadedRuns.
 */
#include "process/ILCommandLineProcess.h"

#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/Text.h"
#include "process/ChildOutput.h"
#include "process/LineSplitter.h"

#include <condition_variable>
#include <future>
#include <thread>

namespace mavora {

namespace {

// Counts the threaded runs still going, so that shutdown and tests can wait for them.
struct ThreadedRuns {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

ThreadedRuns& threadedRuns() {
    static ThreadedRuns runs;
    return runs;
}

} // namespace

ILCommandLineProcess::ILCommandLineProcess(std::string folder) : toolsFolder(std::move(folder)) {}

ILCommandLineProcess::~ILCommandLineProcess() = default;

std::unique_ptr<ILCommandLineProcess> ILCommandLineProcess::clone() const {
    auto copy = std::make_unique<ILCommandLineProcess>(toolsFolder);
    copy->commandLine = commandLine;
    copy->linePrefix = linePrefix;
    copy->onFinished = onFinished;
    copy->onLine = onLine;
    copy->onExit = onExit;
    copy->environment = environment;
    copy->timeLimit = timeLimit;
    // The clone shares this stopper, so a stop also covers the program it runs.
    copy->stopper = stopper;
    copy->workingFolder = workingFolder;
    return copy;
}

std::vector<std::string> ILCommandLineProcess::execute() {
    lastRunTimedOut_ = false;
    std::optional<ChildProcess> child;
    if (!stopper || !stopper->stopped())
        child = ChildProcess::start({splitCommandLine(commandLine), environment, true, -1, -1,
                                     workingFolder ? workingFolder->get() : -1});
    // Signalled before the early return below, so that runThreaded also wakes when no program was
    // started.
    if (started_)
        started_();
    if (!child) {
        if (onFinished)
            onFinished(0, "");
        return {};
    }
    if (stopper)
        stopper->attach(child->pid());

    std::vector<std::string> lines;
    LineSplitter splitter([&](std::string_view line) {
        lines.emplace_back(line);
        if (onLine)
            onLine(linePrefix + widen(line));
    });
    lastRunTimedOut_ =
        readChildOutput(*child, splitter, stopper.get(), timeLimit) == OutputEnd::timedOut;
    child->closeOutput();

    // A program that overran its time, or lingers long after closing its output within a
    // time limit, is ended; a stopped run's program is killed once its grace is over.
    int exitStatus;
    // Without a time limit the five-second wait is skipped, and reapChild waits as long as the
    // program takes.
    if (lastRunTimedOut_ ||
        (timeLimit.count() > 0 && !child->waitUntilExited(std::chrono::seconds(5)))) {
        // reapChild detaches by itself; this branch bypasses it and has to do so here.
        if (stopper)
            stopper->detach(child->pid());
        exitStatus = child->terminate();
    } else {
        exitStatus = reapChild(*child, stopper.get());
    }
    if (onExit)
        onExit(exitStatus);
    // 1 means that the program was started, whatever its exit status or a timeout; 0 is reported
    // when it was not.
    if (onFinished)
        onFinished(1, "");
    return lines;
}

void ILCommandLineProcess::run(const std::string& line) {
    commandLine = line;
    execute();
}

void ILCommandLineProcess::runThreaded(const std::string& line) {
    commandLine = line;
    std::unique_ptr<ILCommandLineProcess> copy = clone();
    // Shared because std::function needs a copyable target, and so that the promise outlives this
    // call if the wait below gives up first.
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> startedFuture = started->get_future();
    copy->started_ = [started] { started->set_value(); };
    {
        // Counted before the thread exists, so a waitForThreadedRuns called right after this
        // returns cannot miss the run.
        std::lock_guard lock(threadedRuns().mutex);
        ++threadedRuns().running;
    }
    std::thread([copy = std::move(copy)]() mutable {
        copy->execute();
        // The clone and its callbacks are destroyed before the count drops, so waiters wake after
        // they are gone.
        copy.reset();
        std::lock_guard lock(threadedRuns().mutex);
        if (--threadedRuns().running == 0)
            threadedRuns().idle.notify_all();
    }).detach();
    startedFuture.wait_for(std::chrono::seconds(100));
}

void ILCommandLineProcess::waitForThreadedRuns() {
    std::unique_lock lock(threadedRuns().mutex);
    threadedRuns().idle.wait(lock, [] { return threadedRuns().running == 0; });
}

} // namespace mavora
