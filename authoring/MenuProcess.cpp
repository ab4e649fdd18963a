/*
 * Makes the menu pages one by one on a single thread, passing each through two programs that run
 * at the same time: ffmpeg writes into a pipe, spumux reads it and writes into the page's relay.
 * The thread reads the public fields without a lock, so they must be set before start(). The
 * inherited stopper_ carries a stop to the thread and to both programs.
 */
#include "authoring/MenuProcess.h"

#include "authoring/ILConverter.h"
#include "platform/ChildProcess.h"
#include "platform/DiskRoom.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "process/ChildOutput.h"
#include "process/ILPipe.h"
#include "process/MemoryShortage.h"
#include "process/ProgramEnd.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace mavora {

namespace {

// A failed open or write leaves the stream in a failed state, so the one test after the flush
// covers each step; flushing brings out errors of bytes still buffered.
bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

} // namespace

// The relays are released first because the thread may be blocked on one, and join() would wait
// for it. Joining belongs here, not only in the base class, since the thread uses members that are
// gone by then.
MenuProcess::~MenuProcess() {
    for (const auto& relay : relays)
        relay->release();
    kill();
    join();
}

// Hides the base class's start(), which is not virtual, so it must be called on a MenuProcess. A
// second call does nothing until the thread has been joined.
void MenuProcess::start() {
    if (thread_.joinable())
        return;
    thread_ = std::thread([this] { drawPages(); });
}

void MenuProcess::drawPages() {
    // After a stop the loop still visits the remaining relays to end their input, but draws
    // nothing. A page that fails does not keep the next from being drawn.
    for (size_t page = 0; page < relays.size(); ++page) {
        const std::string failure = stopper_.stopped() ? std::string() : drawPage(page);
        // The authoring program gets what there is, then the end of the page.
        relays[page]->endInput();
        // A drawing that failed before the run's stop reached it failed by itself.
        if (!failure.empty() && !stopper_.interrupted() && converter)
            converter->reportFailure(nullptr, VideoProgram::encoder,
                                     "The disc menu could not be made: " + failure);
    }
}

std::string MenuProcess::drawPage(size_t page) {
    const MenuLayout& layout = menu->layout;
    const std::string prefix = joinPath(folder, "page" + std::to_string(page + 1) + "-");
    const std::string highlight = prefix + "highlight.png";
    const std::string select = prefix + "select.png";
    const std::string control = prefix + "buttons.xml";
    MenuPageFiles files;
    if (!writeMenuPageFiles(layout, page, pictures, folder, files) ||
        !writeFile(highlight, menuButtonPicture(layout, page, false)) ||
        !writeFile(select, menuButtonPicture(layout, page, true)) ||
        !writeFile(control, menuSpumuxDescription(layout, page, highlight, select))) {
        // Saved at once, because building the message may change errno; the chain of || stopped at
        // the first failure.
        const int error = errno;
        return "its files cannot be written in " + folder + ": " +
               temporaryWriteProblem(temporaryFolder.empty() ? folder : temporaryFolder, error);
    }

    int relayInput = -1;
    // Opening a FIFO for writing waits for a reader, and a signal can interrupt that wait.
    do {
        relayInput = ::open(relays[page]->in.name().c_str(), O_WRONLY | O_CLOEXEC);
    } while (relayInput < 0 && errno == EINTR);
    if (relayInput < 0)
        return "its pipe cannot be opened";
    int stream[2];
    if (::pipe2(stream, O_CLOEXEC) != 0) {
        ::close(relayInput);
        return "no pipe";
    }
    std::vector<std::string> drawing = menuPageArguments(layout, page, files, "pipe:1");
    drawing.insert(drawing.begin(), systemEncoderPath());
    ChildOptions drawOptions{drawing, {}, true};
    drawOptions.outputFd = stream[1];
    ChildOptions muxOptions{{spumux, "-s", "0", control},
                            {std::string("VIDEO_FORMAT=") + (layout.format.pal ? "PAL" : "NTSC")},
                            true};
    muxOptions.inputFd = stream[0];
    muxOptions.outputFd = relayInput;
    std::optional<ChildProcess> drawer = ChildProcess::start(drawOptions);
    std::optional<ChildProcess> multiplexer = ChildProcess::start(muxOptions);
    // Only the children may hold the stream's ends now, so that each end reaches its peer.
    ::close(stream[0]);
    ::close(stream[1]);
    ::close(relayInput);
    if (drawer)
        stopper_.attach(drawer->pid());
    if (multiplexer)
        stopper_.attach(multiplexer->pid());

    std::string failure;
    std::string lastLine;
    // Reads one program to its end, reaps it and keeps only the first failure found. A line about
    // memory shortage is preferred to the last line as the reason.
    const auto collect = [&](std::optional<ChildProcess>& child, const std::string& name,
                             bool errorsOnly) {
        if (!child) {
            failure = failure.empty() ? name + " could not be started" : failure;
            return;
        }
        lastLine.clear();
        std::string memoryLine;
        LineSplitter splitter([&](std::string_view line) {
            if (memoryLine.empty() && tellsOfMemoryShortage(line))
                memoryLine = widen(line);
            if (!errorsOnly || startsWith(line, "ERR:"))
                lastLine = widen(line);
        });
        readChildOutput(*child, splitter, &stopper_);
        child->closeOutput();
        const int status = reapChild(*child, &stopper_);
        if (status != 0 && failure.empty()) {
            failure = name + " failed (" + programEnd(status) + ")" +
                      (!memoryLine.empty() ? ": there was not enough memory (" + memoryLine + ")"
                       : lastLine.empty()  ? ""
                                           : ": " + lastLine);
            if (const std::string note = memoryLimitNote(); memoryLine.empty() && !note.empty())
                failure += "; " + note;
        }
    };
    // spumux is read first, so when both programs fail its failure is the one reported.
    collect(multiplexer, "spumux", true);
    collect(drawer, "ffmpeg", false);
    return failure;
}

} // namespace mavora
