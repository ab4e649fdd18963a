/*
 * Draws a run's menu pages on a worker thread, and offers two helpers that run ffmpeg by
 * themselves: one tries out a menu's picture or music, the other makes a black still. The thread
 * walks the relays in order; for each it writes the page's files, then runs ffmpeg and spumux
 * joined by a pipe, with spumux writing into the relay. Failures travel up as text, an empty
 * string meaning success, and the thread hands them to the converter. The public fields must be
 * set before start(), because the thread reads them without a lock.
 */
#include "disc/MenuProcess.h"

#include "authoring/ILConverter.h"
#include "authoring/ILDVDAuthorMovie.h"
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
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace mavora {

namespace {

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the test brings out errors that buffered bytes would hide, such as a full
    // disk. A file that could not be opened gives false here too.
    return static_cast<bool>(out.flush());
}

// Opens the relay by its path for writing and tries again when a signal cuts the open short. Any
// other error gives -1; otherwise the caller owns the descriptor and must close it.
int openRelay(const ILPipe& relay) {
    int fd = -1;
    do {
        fd = ::open(relay.in.name().c_str(), O_WRONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A file that cannot be opened reads as empty, so drawMenuBlank treats a missing file like an
// empty one.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// The thread uses this class's own fields, which are destroyed before the base class's destructor
// runs, so it has to be joined here.
MenuProcess::~MenuProcess() {
    for (const auto& relay : relays)
        relay->release();
    kill();
    join();
}

void MenuProcess::start() {
    // Assigning to a std::thread that is still joinable would end the program, so a repeated call
    // returns early.
    if (thread_.joinable())
        return;
    thread_ = std::thread([this] { drawPages(); });
}

std::string menuMediaProblem(const std::string& path, bool picture) {
    if (!fileExists(path))
        return "there is no such file";
    struct stat facts {};
    // stat follows symbolic links, so a link to a regular file passes while a folder or a device
    // does not.
    if (::stat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return "it is not a regular file";
    // A trial decode into the null muxer: one frame of the first video stream or one second of the
    // first audio stream, so a long film costs little. A file without such a stream fails at the
    // mapping.
    ChildOptions options{{systemEncoderPath(), "-nostdin", "-v", "error", "-i", path, "-map",
                          picture ? "0:v:0" : "0:a:0", picture ? "-frames:v" : "-t",
                          picture ? "1" : "1", "-f", "null", "-"},
                         {},
                         true};
    std::optional<ChildProcess> child = ChildProcess::start(options);
    if (!child)
        return "ffmpeg could not be started";
    std::string output;
    char buffer[4096];
    // The output is read to its end before the wait, so the child cannot hang on a full pipe. A
    // signal just repeats the read; another error keeps what has come so far.
    for (ssize_t got; (got = ::read(child->outputFd(), buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        output.append(buffer, static_cast<size_t>(got));
    }
    child->closeOutput();
    const std::optional<int> status = child->waitFor(std::chrono::seconds(20));
    if (!status) {
        child->terminate();
        return "it takes too long to read";
    }
    if (*status == 0)
        return {};
    const std::string first = output.substr(0, output.find('\n'));
    return picture ? "no picture decodes from it" + (first.empty() ? "" : ": " + widen(first))
                   : "no sound decodes from it" + (first.empty() ? "" : ": " + widen(first));
}

std::string drawMenuBlank(const MenuFormat& format, const std::string& file) {
    // Both sources are endless, so the frame count and the time have to bound them, and the two
    // agree: 15 frames at 25 a second last 0.6 s, and 18 frames at 30000/1001 last 18 * 1001 /
    // 30000 = 0.6006 s.
    ChildOptions options{{systemEncoderPath(),
                          "-nostdin",
                          "-v",
                          "error",
                          "-y",
                          "-f",
                          "lavfi",
                          "-i",
                          "color=c=black:s=720x" + std::to_string(format.height()) +
                              ":r=" + (format.pal ? "25" : "30000/1001"),
                          "-f",
                          "lavfi",
                          "-i",
                          "anullsrc=r=48000:cl=stereo",
                          "-target",
                          format.pal ? "pal-dvd" : "ntsc-dvd",
                          "-aspect",
                          format.wide ? "16:9" : "4:3",
                          "-frames:v",
                          format.pal ? "15" : "18",
                          "-t",
                          format.pal ? "0.6" : "0.6006",
                          "-f",
                          "dvd",
                          file},
                         {},
                         true};
    std::optional<ChildProcess> child = ChildProcess::start(options);
    if (!child)
        return "ffmpeg could not be started";
    std::string lastLine, memoryLine;
    LineSplitter splitter([&](std::string_view line) {
        // The first line about memory is kept apart, since later lines would push it out of
        // lastLine.
        if (memoryLine.empty() && tellsOfMemoryShortage(line))
            memoryLine = widen(line);
        lastLine = widen(line);
    });
    readChildOutput(*child, splitter, nullptr);
    child->closeOutput();
    const int status = child->wait();
    // Exit status 0 is not enough: the file must also hold something.
    if (status == 0 && !readWholeFile(file).empty())
        return {};
    std::string failure =
        "ffmpeg failed (" + programEnd(status) + ")" +
        (!memoryLine.empty() ? ": there was not enough memory (" + memoryLine + ")"
         : lastLine.empty()  ? ""
                             : ": " + lastLine);
    if (const std::string note = memoryLimitNote(); memoryLine.empty() && !note.empty())
        failure += "; " + note;
    return failure;
}

void MenuProcess::drawPages() {
    // There must be no more relays than menu pages, as the index is used for both. After a stop
    // the remaining pages are skipped, yet their relays still get their end; a failed page does
    // not keep the next one from being drawn.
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

std::string MenuProcess::drawPage(size_t number) {
    const MenuPageProject& project = menu->pages.at(number);
    const MenuLayout& layout = project.layout;
    // `number` picks the project and its relay, while a project's layout holds a single page,
    // found at index 0.
    const size_t page = 0;
    // A page of scenes takes its pictures now, at its chapters' times.
    std::vector<MoviePicture> pictures = project.pictures;
    // Pictures already in the project win over moments. A stop skips the moments that are left, so
    // the list may come out short.
    if (pictures.empty() && !project.pictureMoments.empty()) {
        ILDVDAuthorMovie movie(project.moviePath);
        movie.videoAspectRatio = project.movieAspect;
        for (const double moment : project.pictureMoments)
            if (!stopper_.stopped())
                pictures.push_back(takeMoviePictureAt(movie, moment));
    }
    // Each page has a folder of its own: the drawing's files are named by their place on
    // the page.
    const std::string pageFolder = joinPath(folder, "page" + std::to_string(number + 1));
    if (mkdir(pageFolder.c_str(), 0700) != 0 && errno != EEXIST)
        return "its folder cannot be made in " + folder;
    const std::string prefix = joinPath(pageFolder, "page-");
    const std::string highlight = prefix + "highlight.png";
    const std::string select = prefix + "select.png";
    const std::string control = prefix + "buttons.xml";
    MenuPageFiles files;
    if (!writeMenuPageFiles(layout, page, pictures, pageFolder, files) ||
        !writeFile(highlight, menuButtonPicture(layout, page, false)) ||
        !writeFile(select, menuButtonPicture(layout, page, true)) ||
        !writeFile(control, menuSpumuxDescription(layout, page, highlight, select))) {
        // Saved before the message is built, since the calls below could change errno. The chain
        // above ends at the first failed write, so no later write replaces its error.
        const int error = errno;
        return "its files cannot be written in " + folder + ": " +
               temporaryWriteProblem(temporaryFolder.empty() ? folder : temporaryFolder, error);
    }
    files.background = menu->backgroundPath;
    files.music = menu->musicPath;

    int relayInput = openRelay(*relays[number]);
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
    // spumux reads the stream from its standard input and takes the television standard from
    // VIDEO_FORMAT in its environment.
    ChildOptions muxOptions{{spumux, "-s", "0", control},
                            {std::string("VIDEO_FORMAT=") + (layout.format.pal ? "PAL" : "NTSC")},
                            true};
    muxOptions.inputFd = stream[0];
    muxOptions.outputFd = relayInput;
    // Both children are started before either result is looked at. If one is missing, closing the
    // pipe's ends below gives the other an end of input or a broken pipe, so it does not wait
    // forever.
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
    // Reads one child's output to its end, reaps it and notes why it failed. The first failure
    // noted stays, so a later child is still reaped but cannot replace the message.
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
            // With errorsOnly, just lines marked "ERR:" can become the quoted reason, while the
            // search for a memory shortage above looks at each line.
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
    collect(multiplexer, "spumux", true);
    collect(drawer, "ffmpeg", false);
    return failure;
}

} // namespace mavora
