#pragma once
// Runs one console program, cuts everything it prints (standard output and standard
// error together) into lines and reports them through callbacks: in the calling thread
// (execute, run) or on a thread of its own (runThreaded).

#include "platform/MadeEntry.h"
#include "process/ProcessGroupStopper.h"
#include <chrono>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mavora {

class ILCommandLineProcess {
public:
    using FinishedCallback = std::function<void(int ok, std::string message)>;
    using LineCallback = std::function<void(std::string line)>;
    using ExitCallback = std::function<void(int exitStatus)>;

    ILCommandLineProcess() = default;
    explicit ILCommandLineProcess(std::string toolsFolder);
    ILCommandLineProcess(const ILCommandLineProcess&) = default;
    ILCommandLineProcess& operator=(const ILCommandLineProcess&) = default;
    virtual ~ILCommandLineProcess();

    // A new runner of this base class carrying the folder, command line, prefix, callbacks,
    // environment, time limit and stopper.
    virtual std::unique_ptr<ILCommandLineProcess> clone() const;
    // Runs `commandLine` here and returns its lines once the output has ended.
    std::vector<std::string> execute();
    virtual void run(const std::string& commandLine);
    // Runs a copy on a new thread; returns once its program was created or failed to start.
    virtual void runThreaded(const std::string& commandLine);

    // Waits until every threaded run of the program has ended.
    static void waitForThreadedRuns();

    std::string toolsFolder;
    std::string commandLine;
    std::string linePrefix;
    FinishedCallback onFinished;
    LineCallback onLine;
    // Called with the program's exit status (128 + signal when killed) before onFinished;
    // not called when the program could not start.
    ExitCallback onExit;
    // "NAME=value" entries added to the child's environment.
    std::vector<std::string> environment;
    // A program still running after this long is ended (0: no limit).
    std::chrono::milliseconds timeLimit{0};
    std::shared_ptr<ProcessGroupStopper> stopper;
    // The open folder the program starts in, so that the relative names of its command line
    // lead into that very folder whatever is renamed or linked meanwhile; none: ours.
    std::shared_ptr<const FileHandle> workingFolder;

    bool lastRunTimedOut() const { return lastRunTimedOut_; }

private:
    std::function<void()> started_;
    bool lastRunTimedOut_ = false;
};

} // namespace mavora
