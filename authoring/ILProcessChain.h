#pragma once
// The runners of a conversion's programs: ILDVDProcess runs one program on a thread of its
// own and reports its lines and its end; ILFFMPEGProcess runs the encoder of one video when
// its turn has come.

#include "process/LineSplitter.h"
#include "process/ProcessGroupStopper.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace mavora {

class EncoderTurns;
class ILConverter;
class ILDVDAuthorMovie;
class ILPipe;
class ILPipeIn;

// The encoding position of a progress line ("time=" followed by seconds), or -1 when the
// line holds none. Text after "time=" that is no number reads as 0.
double parseTime(std::string_view line);

// Why an encoder that ended well at `encoded` seconds still did not give the whole video:
// more than a second and more than 2 % short of its probed length. nullopt when it is whole,
// or when its time stamps may jump and its file is still the size it was probed at.
std::optional<std::string> encodingShortfall(const ILDVDAuthorMovie* movie, double encoded);

// How a program ended, for a failure report: "ffmpeg was killed by signal 9, SIGKILL" or
// "dvdauthor ended with exit status 1".
std::string programEndText(const std::string& program, int exitStatus);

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
    // Lets a program that is ending on its own end, and stops it if it is still running
    // after `delay`. Returns at once.
    void killAfter(std::chrono::milliseconds delay) { stopper_.stopAfter(delay); }
    void join();
    bool killed() const { return stopper_.stopped(); }

    std::string commandLine;
    std::string arguments;
    std::vector<std::string> environment; // "NAME=value" added for the program
    // An open folder the program starts in (relative names in its arguments lead there);
    // -1: ours.
    int workingFolderFd = -1;
    // Each output line of the program, on the runner's thread.
    std::function<void(std::string_view line)> onOutputLine;
    // The program's exit status, nullopt when it could not start; on the runner's thread.
    std::function<void(std::optional<int> exitStatus)> onProgramEnded;

protected:
    // Starts the program, hands out its lines, and reaps it.
    std::optional<int> runProgram(const std::string& line,
                                  const LineSplitter::LineHandler& handler);

    ProcessGroupStopper stopper_;
    std::thread thread_;
    // Whether the last runProgram() tried to start its program (a stop came first if not).
    enum class Launch { notTried, tried };
    Launch launch_ = Launch::notTried;
};

class ILFFMPEGProcess : public ILDVDProcess {
public:
    // The tools folder's encoder passes a stop on to the system encoders it runs, once:
    // its group is not asked as well (a second signal makes them quit half way).
    ILFFMPEGProcess() { stopper_.setLeaderPassesStopsOn(true); }
    // Releases the relay so that a runner still waiting for its turn ends too.
    ~ILFFMPEGProcess() override;
    // Waits for its turn, then runs `commandLine` (the whole encoder command).
    virtual void start();
    // Also ends the wait for a turn, of this encoder and of every other one of the run.
    void kill() override;

    const ILDVDAuthorMovie* movie = nullptr;
    ILConverter* converter = nullptr;
    std::shared_ptr<ILPipe> pipe;
    // The run's order of encoders and this one's place in it; without, it starts at once.
    std::shared_ptr<EncoderTurns> turns;
    std::size_t turn = 0;
    // Set when a subtitle stage sits between the encoder and the relay: the encoder writes
    // into this FIFO, and the stage, not the encoder, ends the relay's input.
    std::shared_ptr<ILPipeIn> stageInput;

private:
    void encode();
    void runEncoder();
};

} // namespace mavora
