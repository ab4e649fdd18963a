#include "authoring/ILSubtitleProcess.h"

#include "authoring/ILConverter.h"
#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/Text.h"
#include "process/ChildOutput.h"
#include "process/ProgramEnd.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace mavora {

ILSubtitleProcess::ILSubtitleProcess(const PipeFolder& folder)
    : control(folder), subtitles(folder) {}

ILSubtitleProcess::~ILSubtitleProcess() {
    if (pipe && !output)
        pipe->release();
    kill();
    join();
    if (feeder_.joinable())
        feeder_.join();
}

void ILSubtitleProcess::start() {
    if (thread_.joinable())
        return;
    thread_ = std::thread([this] { multiplex(); });
}

void ILSubtitleProcess::kill() {
    ILDVDProcess::kill();
    if (encoded)
        encoded->release();
    if (output)
        output->release();
    control.release();
    subtitles.release();
}

void ILSubtitleProcess::feed() {
    for (auto [fifo, text] : {std::pair{&control, &controlText}, {&subtitles, &subtitleText}}) {
        if (!fifo->connect())
            return;
        fifo->writeAll(*text);
        fifo->close();
    }
}

void ILSubtitleProcess::multiplex() {
    std::string failure;
    std::string lastError;
    std::optional<int> status;
    int relayInput = -1;
    // The stage starts with its encoder's stream, whose end (or failure to come) releases it.
    if (pipe && encoded && !stopper_.stopped() && encoded->connect()) {
        fcntl(encoded->handle(), F_SETPIPE_SZ, 1 << 20);
        do {
            relayInput =
                ::open((output ? output->name() : pipe->in.name()).c_str(), O_WRONLY | O_CLOEXEC);
        } while (relayInput < 0 && errno == EINTR);
    }
    if (relayInput >= 0 && !stopper_.stopped()) {
        try {
            feeder_ = std::thread([this] { feed(); });
        } catch (const std::system_error&) {
            failure = "There was not enough memory to start the subtitle stage for \"" +
                      subtitleName + "\"";
        }
    }
    if (relayInput >= 0 && !stopper_.stopped() && failure.empty()) {
        ChildOptions options{splitCommandLine(commandLine + " " + arguments), environment, true};
        options.inputFd = encoded->handle();
        options.outputFd = relayInput;
        std::optional<ChildProcess> child = ChildProcess::start(options);
        // Only the child may hold the stream's ends now, so that each end reaches its peer.
        encoded->close();
        ::close(relayInput);
        if (child) {
            stopper_.attach(child->pid());
            LineSplitter splitter([&](std::string_view line) {
                // Its progress and information lines are noise; errors and warnings are news.
                if (!startsWith(line, "ERR:") && !startsWith(line, "WARN:"))
                    return;
                if (startsWith(line, "ERR:") && lastError.empty())
                    lastError = widen(line);
                if (converter)
                    converter->reportLine(movie, "Subtitles : " + widen(line));
            });
            readChildOutput(*child, splitter, &stopper_);
            child->closeOutput();
            status = reapChild(*child, &stopper_);
        } else {
            failure = "The subtitle program could not be started for \"" + subtitleName + "\" (" +
                      splitCommandLine(commandLine).front() + ")";
        }
        if (status && *status != 0)
            failure = "The subtitle program failed on \"" + subtitleName + "\" (" +
                      programEnd(*status) + ")" + (lastError.empty() ? "" : ": " + lastError);
    } else if (relayInput >= 0) {
        ::close(relayInput);
    }
    if (encoded)
        encoded->close();
    // A stage that the run's end stopped did not fail by itself; one that had failed before
    // the stop came did, whichever report arrives first.
    if (converter && !failure.empty() && !stopper_.interrupted())
        converter->reportFailure(movie, VideoProgram::subtitles, failure);
    // Nothing may go on waiting for this stage: the reader, the encoder, the two feeds.
    if (pipe && !output)
        pipe->endInput();
    kill();
    if (feeder_.joinable())
        feeder_.join();
}

} // namespace mavora
