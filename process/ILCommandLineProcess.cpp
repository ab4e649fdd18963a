#include "process/ILCommandLineProcess.h"

#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/Text.h"
#include "process/LineSplitter.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <future>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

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

void RunStopper::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    for (const int pid : pids_)
        kill(-pid, SIGTERM);
}

bool RunStopper::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

bool RunStopper::attach(int pid) {
    std::lock_guard lock(mutex_);
    pids_.push_back(pid);
    if (stopped_)
        kill(-pid, SIGTERM);
    return !stopped_;
}

void RunStopper::detach(int pid) {
    std::lock_guard lock(mutex_);
    pids_.erase(std::remove(pids_.begin(), pids_.end(), pid), pids_.end());
}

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
    copy->stopper = stopper;
    return copy;
}

std::vector<std::string> ILCommandLineProcess::execute() {
    lastExitStatus_ = -1;
    lastRunTimedOut_ = false;
    std::optional<ChildProcess> child;
    if (!stopper || !stopper->stopped())
        child = ChildProcess::start({splitCommandLine(commandLine), environment, true});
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

    // A stopped run gets this long to end by itself after the stopper's request before it is
    // killed; the poll slice is how soon a stop is noticed.
    constexpr auto stopGrace = std::chrono::milliseconds(2000);
    constexpr auto stopCheck = std::chrono::milliseconds(100);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeLimit;
    std::optional<Clock::time_point> stopDeadline;
    bool stopOverdue = false;
    char buffer[LineSplitter::bufferSize];
    while (true) {
        if (stopper && !stopDeadline && stopper->stopped())
            stopDeadline = Clock::now() + stopGrace;
        if (stopDeadline && Clock::now() >= *stopDeadline) {
            stopOverdue = true;
            break;
        }
        std::optional<Clock::duration> wait;
        if (timeLimit.count() > 0) {
            wait = deadline - Clock::now();
            if (*wait <= Clock::duration::zero()) {
                lastRunTimedOut_ = true;
                break;
            }
        }
        if (stopper)
            wait = wait ? std::min<Clock::duration>(*wait, stopCheck) : stopCheck;
        if (wait) {
            const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(*wait).count();
            pollfd ready{child->outputFd(), POLLIN, 0};
            const int result = poll(&ready, 1, static_cast<int>(milliseconds));
            if (result == 0 || (result < 0 && errno == EINTR))
                continue;
        }
        const ssize_t count = read(child->outputFd(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        splitter.feed(std::string_view(buffer, static_cast<size_t>(count)));
    }
    splitter.finish();
    child->closeOutput();

    if (stopper)
        stopper->detach(child->pid());
    // A program that closed its output but lingers, overran its time or did not heed a stop
    // is ended: its whole group, by force after a grace period.
    std::optional<int> status;
    if (!lastRunTimedOut_ && !stopOverdue && !stopDeadline)
        status = timeLimit.count() > 0 ? child->waitFor(std::chrono::seconds(5)) : child->wait();
    lastExitStatus_ = status ? *status : child->terminate(stopOverdue ? stopCheck : stopGrace);
    if (onExit)
        onExit(lastExitStatus_);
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
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> startedFuture = started->get_future();
    copy->started_ = [started] { started->set_value(); };
    {
        std::lock_guard lock(threadedRuns().mutex);
        ++threadedRuns().running;
    }
    std::thread([copy = std::move(copy)]() mutable {
        copy->execute();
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
