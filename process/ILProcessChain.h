#pragma once
// The runners of a conversion's programs: ILDVDProcess runs one program on a thread of its
// own and reports its lines and its end; ILFFMPEGProcess runs the encoder of one video, and
// starts it only once the reader has opened that video's relay.

#include "process/LineSplitter.h"
#include "process/RunStopper.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace mavora {

class ILConverter;
class ILDVDAuthorMovie;
class ILPipe;

// The encoding position of a progress line ("time=" followed by seconds), or -1 when the
// line holds none. Text after "time=" that is no number reads as 0.
double parseTime(std::string_view line);

// Why an encoder that ended well at `encoded` seconds still did not give the whole video:
// more than a second and more than 2 % short of its probed length. nullopt when it is whole.
std::optional<std::string> encodingShortfall(const ILDVDAuthorMovie* movie, double encoded);

class ILNode {
public:
    virtual ~ILNode() = default;
};

class ILDVDProcess : public ILNode {
public:
    ILDVDProcess() = default;
    ILDVDProcess(const ILDVDProcess&) = delete;
    ILDVDProcess& operator=(const ILDVDProcess&) = delete;
    // Ends a program still running and waits for the thread.
    ~ILDVDProcess() override;

    // Runs `commandLine` + " " + `arguments` on a new thread; returns at once.
    void start();
    // Ends the running program (its whole process group); a program not started yet will
    // not start. Returns at once.
    virtual void kill();
    void join();
    bool killed() const { return stopper_.stopped(); }

    std::string commandLine;
    std::string arguments;
    std::vector<std::string> environment; // "NAME=value" added for the program
    // Each output line of the program, on the runner's thread.
    std::function<void(std::string_view line)> onOutputLine;
    // The program's exit status, nullopt when it could not start; on the runner's thread.
    std::function<void(std::optional<int> exitStatus)> onProgramEnded;

protected:
    // Starts the program, hands out its lines, and reaps it.
    std::optional<int> runProgram(const std::string& line,
                                  const LineSplitter::LineHandler& handler);

    RunStopper stopper_;
    std::thread thread_;
};

class ILFFMPEGProcess : public ILDVDProcess {
public:
    ILFFMPEGProcess() = default;
    // Releases the relay so that a runner still waiting for its reader ends too.
    ~ILFFMPEGProcess() override;
    // Waits for the relay's reader, then runs `commandLine` (the whole encoder command).
    virtual void start();

    const ILDVDAuthorMovie* movie = nullptr;
    ILConverter* converter = nullptr;
    std::shared_ptr<ILPipe> pipe;

private:
    void encode();
};

} // namespace mavora
