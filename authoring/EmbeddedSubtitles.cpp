/*
 * Runs ffmpeg as a child process and collects a subtitle stream in memory. The text arrives on a
 * pipe of its own, drained by a second thread, while the calling thread follows the messages and
 * the time limit. The text is parsed only after the child has ended with status 0 and the reader
 * has been joined; otherwise the result carries an error.
 */
#include "authoring/EmbeddedSubtitles.h"

#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/Paths.h"
#include "process/ChildOutput.h"

#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace mavora {

namespace {

std::string readToEnd(int fd) {
    std::string text;
    char buffer[16384];
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // A read error ends the text just as the end of the pipe does; the caller judges success
        // by the exit status.
        if (count <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(count));
    }
}

} // namespace

SubtitleText readSubtitleStream(const std::string& toolsFolder, const std::string& videoPath,
                                int index, std::chrono::milliseconds timeLimit) {
    SubtitleText subtitles;
    // The text comes on standard output, whole, and the program's messages apart from it:
    // SubRip's empty lines matter, and a message must not become a cue.
    int text[2];
    // Close-on-exec keeps other child processes from inheriting the write end and holding the pipe
    // open.
    if (pipe2(text, O_CLOEXEC) != 0) {
        subtitles.error = "no pipe could be made to read it";
        return subtitles;
    }
    ChildOptions options{splitCommandLine(quoteArgument(joinPath(toolsFolder, "ffmpeg")) + " -i " +
                                          quoteArgument(videoPath) + " -subtitle_text " +
                                          std::to_string(index)),
                         {},
                         true};
    options.outputFd = text[1];
    // The parent's write end is closed right after the start, or the reader would never see the
    // end of the text.
    std::optional<ChildProcess> child = ChildProcess::start(options);
    ::close(text[1]);
    if (!child) {
        ::close(text[0]);
        subtitles.error = "the encoder program could not be started";
        return subtitles;
    }
    std::string bytes;
    // Both channels must be drained at once: a full text pipe would block the child while this
    // thread waits for its messages.
    std::thread reader([&] { bytes = readToEnd(text[0]); });
    std::string lastMessage;
    // Only the latest line is kept, to serve as the error text if the program fails.
    LineSplitter splitter([&](std::string_view line) { lastMessage = std::string(line); });
    const OutputEnd end = readChildOutput(*child, splitter, nullptr, timeLimit);
    child->closeOutput();
    const int status = end == OutputEnd::timedOut ? child->terminate() : reapChild(*child, nullptr);
    // The join must come before the descriptor is closed and before bytes is used, as the thread
    // works on both.
    reader.join();
    ::close(text[0]);
    if (end == OutputEnd::timedOut) {
        subtitles.error = "reading it took too long";
        return subtitles;
    }
    if (status != 0) {
        subtitles.error =
            lastMessage.empty() ? "the encoder program could not read it" : lastMessage;
        return subtitles;
    }
    return parseSubRip(bytes);
}

} // namespace mavora
