// The tools folder's ffmpeg encoding into a FIFO, as a conversion run starts it.

#include "authoring/EncoderParameters.h"
#include "authoring/ILDVDAuthorMovie.h"
#include "authoring/ILProcessChain.h"
#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "tests/support/PgsWriter.h"
#include "tests/support/TestSupport.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace mavora {
namespace {

using test::TempDir;

// Reads a FIFO into a file on a thread of its own, the way the authoring program reads a
// relay.
class FifoReader {
public:
    // The thread starts inside the initializer list, so copy may already be running before the
    // constructor body is reached. The file name is moved into the lambda and lives as long as the
    // thread does.
    FifoReader(std::string fifo, std::string file)
        : fifo_(std::move(fifo)), thread_([this, file = std::move(file)] { copy(file); }) {}
    ~FifoReader() { finish(); }

    // Waits for the writer to close; a writer that never came is stood in for.
    void finish() {
        // A second call finds the thread already joined and returns, so a test can call finish
        // itself and the destructor can call it again.
        if (!thread_.joinable())
            return;
        // The reader's open blocks until some process opens the FIFO for writing. If the encoder
        // failed before that, join would wait forever, so this opens the write end itself: the
        // blocked open returns, the close gives end of file, and copy ends with an empty file.
        // O_NONBLOCK keeps this open from blocking in its turn.
        if (!opened_) {
            const int fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
        }
        thread_.join();
    }

private:
    void copy(const std::string& file) {
        // Blocks until a writer opens the other end; opened_ is set after it and so tells finish
        // that a writer came.
        const int in = open(fifo_.c_str(), O_RDONLY);
        opened_ = true;
        const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char buffer[65536];
        ssize_t count;
        // read returns 0 once the last writer has closed its end, which is what ends a normal
        // copy. A short write ends it early, and closing the FIFO then makes the writer's next
        // write fail instead of block.
        while ((count = read(in, buffer, sizeof buffer)) > 0)
            if (write(out, buffer, static_cast<size_t>(count)) != count)
                break;
        close(out);
        close(in);
    }

    std::string fifo_;
    // Written by the reader thread and read by finish on the caller's thread, hence atomic.
    std::atomic<bool> opened_ = false;
    // Declared last because members are initialized in declaration order: fifo_ and opened_ must
    // be ready before the thread that uses them starts.
    std::thread thread_;
};

// Splits at newlines and drops them. A last line without a newline is kept, and empty text gives
// no lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        result.push_back(line);
    return result;
}

// Turns ffprobe's key=value lines into a map, for example "width=720" into width -> 720. When the
// specifier matches no stream the codec keys are absent but format_name can still be there, so a
// missing stream shows as a missing key. When several streams match, the later one's values
// replace the earlier ones.
std::map<std::string, std::string> streamFacts(const std::string& path, const char* stream) {
    const test::RunResult result = test::runProgram(
        {"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
         "stream=codec_name,width,height,display_aspect_ratio,sample_rate:format=format_name",
         "-of", "default=noprint_wrappers=1", path});
    std::map<std::string, std::string> facts;
    for (const std::string& line : lines(result.output))
        if (const size_t equals = line.find('='); equals != std::string::npos)
            facts[line.substr(0, equals)] = line.substr(equals + 1);
    return facts;
}

struct EncodeCase {
    const char* name;
    const char* source;
    bool withAudio;
    const char* options; // the encoder options a conversion run writes, pipe name excluded
    const char* standard;
    const char* height;
    const char* aspect;
};

TEST(EncoderTool, WritesDvdStreamsIntoAFifoAndReportsSeconds) {
    // The sizes fit the picture's shape into the disc's. A 16:9 source on a 4:3 PAL frame fills
    // 576 * (4/3) / (16/9) = 432 lines, leaving (576 - 432) / 2 = 72 above and below. A 4:3 source
    // on a 16:9 NTSC frame fills 720 * 3/4 = 540 columns, leaving 90 on each side. The third
    // source already has the disc's shape, so its padding is 0; it also has no sound and a blank
    // in its name.
    const std::vector<EncodeCase> cases = {
        {"letterbox.mkv", "testsrc2=size=320x180:rate=25", true,
         "-target pal-dvd  -b 5925k -ab 320k -sws_flags bicubic -s 720x432 -padtop 72 "
         "-padbottom 72 -aspect 4:3 ",
         "PAL", "576", "4:3"},
        {"pillarbox.avi", "testsrc2=size=160x120:rate=30000/1001", true,
         "-target ntsc-dvd  -b 8500k -ab 320k -sws_flags bicublin -s 540x480 -padleft 90 "
         "-padright 90 -aspect 16:9 ",
         "NTSC", "480", "16:9"},
        {"silent wide.mp4", "testsrc2=size=256x144:rate=24", false,
         "-target pal-dvd  -b 4364k -ab 320k -sws_flags bilinear -s 720x576 -padtop 0 "
         "-padbottom 0 -aspect 16:9 ",
         "PAL", "576", "16:9"},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string input = folder.file(c.name);
        test::makeVideo(input, c.source, 3, c.withAudio);
        const std::string fifo = folder.file("relay");
        // The FIFO has to exist before the reader starts, since the reader opens it without
        // creating it.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::string output = folder.file("title.mpg");

        const std::string commandLine = quoteArgument(test::toolsFolder() + "/ffmpeg") + " -i " +
                                        quoteArgument(input) + " " + c.options + " " + fifo;
        // The reader must be running before the encoder: runProgram returns after the program has
        // ended, and a program writing to a FIFO nobody reads would block.
        FifoReader reader(fifo, output);
        const test::RunResult run = test::runProgram(splitCommandLine(commandLine));
        // Joining here makes sure the copy is complete and closed before the file is probed below.
        reader.finish();
        ASSERT_EQ(run.status, 0) << run.output;

        bool outputLine = false;
        std::vector<double> positions;
        for (const std::string& line : lines(run.output)) {
            outputLine = outputLine || line.starts_with("Output #0, dvd, to ");
            if (line.find("time=") == std::string::npos)
                continue;
            // Every position is plain seconds, never a clock time or N/A that would read as 0.
            const std::string after = line.substr(line.find("time=") + 5);
            // Takes the text up to the next blank, or the rest of the line if there is none:
            // "time=1.24 bitrate=..." gives "1.24". A blank straight after the equals sign gives
            // an empty position, which fails the check.
            const std::string position = after.substr(0, after.find(' '));
            EXPECT_TRUE(!position.empty() &&
                        std::isdigit(static_cast<unsigned char>(position[0])) &&
                        position.find_first_not_of("0123456789.") == std::string::npos)
                << line;
            positions.push_back(parseTime(line));
        }
        EXPECT_TRUE(outputLine) << run.output;
        ASSERT_FALSE(positions.empty()) << run.output;
        // Equal neighbours are allowed, as two reports may fall on the same position; going
        // backwards is not.
        for (size_t i = 1; i < positions.size(); ++i)
            EXPECT_GE(positions[i], positions[i - 1]);
        // The source lasts 3 seconds, so the last report must lie between 2.5 and 3.5.
        EXPECT_NEAR(positions.back(), 3.0, 0.5);

        const auto video = streamFacts(output, "v:0");
        EXPECT_EQ(video.at("format_name"), "mpeg");
        EXPECT_EQ(video.at("codec_name"), "mpeg2video");
        EXPECT_EQ(video.at("width"), "720");
        EXPECT_EQ(video.at("height"), c.height);
        EXPECT_EQ(video.at("display_aspect_ratio"), c.aspect);
        const auto audio = streamFacts(output, "a");
        if (c.withAudio) {
            EXPECT_TRUE(audio.at("codec_name") == "ac3" || audio.at("codec_name") == "mp2");
            EXPECT_EQ(audio.at("sample_rate"), "48000");
        } else {
            // Without sound in the source the output must have no audio stream, rather than a
            // silent one.
            EXPECT_EQ(audio.count("codec_name"), 0u);
        }

        // The DVD authoring program takes the stream as a title.
        const test::RunResult authored = test::runProgram(
            {test::toolsFolder() + "/dvdauthor", "-o", folder.file("disc"), "-t", output},
            {std::string("VIDEO_FORMAT=") + c.standard});
        EXPECT_EQ(authored.status, 0) << authored.output;
        // Checked apart from the exit status, so an error message fails the test even when the
        // program ends with 0.
        EXPECT_EQ(authored.output.find("ERR:"), std::string::npos) << authored.output;
    }
}

// Here the options come from encoderArguments, fed with what probe found in a real file, instead
// of being written out by hand. This checks that probing, the computed arguments, the quoting and
// the encoder fit together.
TEST(EncoderTool, TakesTheConversionRunsArgumentsForEveryShape) {
    struct Case {
        const char* name;
        const char* source;
        // Extra options for making the source, not for the encode under test.
        std::vector<std::string> options;
        VideoFormat standard;
        ScreenFormat screen;
        std::uint8_t quality;
        const char* height;
        const char* aspect;
    };
    // The names carry quotes, an ampersand, blanks and a leading dash to strain the quoting. The
    // shapes run from 4:3 to 376x160, which at 2.35:1 is wider than 16:9. The last source stores
    // 720x576 but is flagged 16:9, so its stored size alone does not give its shape.
    const std::vector<Case> cases = {
        {"wide \"quoted\" & odd.mkv",
         "testsrc2=size=320x180:rate=25",
         {},
         videoFormatPal,
         screen4x3,
         1,
         "576",
         "4:3"},
        {"-narrow.avi",
         "testsrc2=size=160x120:rate=30000/1001",
         {},
         videoFormatNtsc,
         screen16x9,
         2,
         "480",
         "16:9"},
        {"scope.mp4",
         "testsrc2=size=376x160:rate=24",
         {},
         videoFormatPal,
         screen16x9,
         0,
         "576",
         "16:9"},
        {"anamorphic.mpg",
         "testsrc2=size=720x576:rate=25",
         {"-c:v", "mpeg2video", "-aspect", "16:9"},
         videoFormatPal,
         screen4x3,
         0,
         "576",
         "4:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string input = folder.file(c.name);
        test::makeVideo(input, c.source, 1, true, c.options);
        ILDVDAuthorMovie movie;
        // Must come before the command line is built, which reads the movie's duration and is
        // handed the movie itself.
        ASSERT_TRUE(movie.probe(input, test::toolsFolder()));
        const std::string fifo = folder.file("relay");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::string output = folder.file("title.mpg");

        const std::string commandLine =
            quoteArgument(test::toolsFolder() + "/ffmpeg") + " " +
            encoderArguments(movie, targetFormat(c.standard, c.screen),
                             videoBitRateText(videoBitRate(movie.videoDuration)), c.quality, fifo);
        FifoReader reader(fifo, output);
        const test::RunResult run = test::runProgram(splitCommandLine(commandLine));
        reader.finish();
        ASSERT_EQ(run.status, 0) << commandLine << "\n" << run.output;
        const auto video = streamFacts(output, "v:0");
        EXPECT_EQ(video.at("width"), "720");
        EXPECT_EQ(video.at("height"), c.height);
        EXPECT_EQ(video.at("display_aspect_ratio"), c.aspect);
        EXPECT_EQ(streamFacts(output, "a").at("sample_rate"), "48000");
    }
}

// Starts an encode of a long clip (whole, or in pieces four at once) and waits until it
// reports its first position.
struct RunningEncode {
    // The order matters: the FIFO is made first, then the reader starts, then the child. Returning
    // after the first position means that a test's signal arrives in the middle of an encode, with
    // the 30 second clip leaving plenty still to do.
    explicit RunningEncode(const TempDir& folder, bool inPieces = false)
        : fifo(folder.file("relay")), output(folder.file("title.mpg")) {
        const std::string input = folder.file("long.mkv");
        test::makeVideo(input, "testsrc2=size=160x120:rate=25", 30, true);
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        reader.emplace(fifo, output);
        ChildOptions options;
        options.arguments = {test::toolsFolder() + "/ffmpeg",
                             "-i",
                             input,
                             "-target",
                             "pal-dvd",
                             "-b",
                             "5925k",
                             "-ab",
                             "320k",
                             "-sws_flags",
                             "bicubic",
                             "-s",
                             "720x576",
                             "-aspect",
                             "4:3",
                             fifo};
        if (inPieces) {
            // Inserted before the last element so that the FIFO stays the final argument, the
            // output name.
            options.arguments.insert(options.arguments.end() - 1, {"-processors", "4"});
            options.environment = {"MAVORA_PIECE_SECONDS=2"};
        }
        child = ChildProcess::start(options);
        EXPECT_TRUE(child);
        EXPECT_TRUE(readUntil("time=", std::chrono::seconds(30))) << seen;
    }

    // Reads the encoder's output until the text appears; false when the output ended or
    // the time ran out first.
    bool readUntil(const std::string& text, std::chrono::seconds limit) {
        // Searches everything read so far, so text split over two reads is found, and text that
        // came earlier is found without another read.
        return readWhile([&] { return seen.find(text) == std::string::npos; }, limit) &&
               seen.find(text) != std::string::npos;
    }

    // True when the output ends within the limit: nobody holds it open any more.
    bool readToEnd(std::chrono::seconds limit) {
        // The condition never turns false, so readWhile can stop only at the end, on a poll
        // failure or at the time limit; ended tells the first from the others.
        return !readWhile([] { return true; }, limit) && ended;
    }

    // Appends output to seen while more() holds. True means the condition was met; false means the
    // time ran out, poll failed or the output ended. The deadline is fixed once, so a child that
    // keeps writing small pieces cannot stretch the limit.
    bool readWhile(const std::function<bool()>& more, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        while (more()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{child->outputFd(), POLLIN, 0};
            // The remaining time is tested before poll is called, because a negative timeout would
            // make poll wait without limit.
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return false;
            // poll also wakes when the writers have hung up; read then returns 0, which marks the
            // end.
            const ssize_t count = read(child->outputFd(), buffer, sizeof buffer);
            if (count <= 0) {
                ended = true;
                return false;
            }
            seen.append(buffer, static_cast<size_t>(count));
        }
        return true;
    }

    std::string fifo;
    std::string output;
    // Optional because constructing it starts the thread, which must wait until the constructor
    // has made the FIFO.
    std::optional<FifoReader> reader;
    // Declared after reader and therefore destroyed before it, so the reader's join comes after
    // the child object is gone.
    std::optional<ChildProcess> child;
    std::string seen;
    bool ended = false;
};

TEST(EncoderTool, EndingItsProcessGroupEndsTheSystemEncoderToo) {
    for (const auto& [wholeGroup, inPieces] :
         {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
        SCOPED_TRACE(wholeGroup ? "signal to the group" : "signal to our program only");
        SCOPED_TRACE(inPieces ? "in pieces" : "whole");
        TempDir folder;
        RunningEncode encode(folder, inPieces);
        if (inPieces) {
            EXPECT_NE(encode.seen.find("pieces, 4 at once"), std::string::npos) << encode.seen;
        }
        ASSERT_TRUE(encode.child);
        const pid_t pid = encode.child->pid();
        // A negative number addresses the whole process group with that id, which relies on the
        // child leading a group of its own. The positive one reaches our program alone, which then
        // has to end the system encoder itself.
        ASSERT_EQ(kill(wholeGroup ? -pid : pid, SIGTERM), 0);

        // The output pipe closes only when every process holding it has ended.
        EXPECT_TRUE(encode.readToEnd(std::chrono::seconds(15)));
        // Reaps the child before the group is probed: a process that has ended but has not been
        // waited for still counts as a member of its group.
        const int status = encode.child->wait();
        EXPECT_NE(status, 0);
        // Nothing of the group is left.
        errno = 0;
        // Signal 0 delivers nothing and just tests for existence; ESRCH says that no process with
        // this group id remains.
        EXPECT_EQ(kill(-pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        encode.reader->finish();
    }
}

TEST(EncoderTool, AMissingSystemEncoderIsReportedClearly) {
    TempDir folder;
    // The variable points the tool at a path inside the fresh folder where nothing was created, so
    // starting the system encoder must fail. The message has to name that path.
    const test::RunResult run =
        test::runProgram({test::toolsFolder() + "/ffmpeg", "-i", "in.avi", "-target", "pal-dvd",
                          "-aspect", "4:3", folder.file("out.mpg")},
                         {"MAVORA_SYSTEM_FFMPEG=" + folder.file("no-ffmpeg-here")});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("cannot run the system encoder " + folder.file("no-ffmpeg-here")),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("ffmpeg info : "), std::string::npos);
}

TEST(EncoderTool, AnUnknownOptionIsRefusedBeforeAnythingRuns) {
    const test::RunResult run = test::runProgram(
        {test::toolsFolder() + "/ffmpeg", "-i", "in.avi", "-vcodec", "h264", "out.mpg"});
    EXPECT_EQ(run.status, 1);
    // Compares the whole output, so any further line, such as one from a started encoder, would
    // fail the test.
    EXPECT_EQ(run.output, "ffmpeg: unknown option -vcodec\n");
}

// The times of the first subtitle stream's packets after the picture's start, in seconds.
std::vector<double> subtitleTimes(const std::string& path) {
    const auto first = [&](const char* stream, const char* entries) {
        return test::runProgram({"ffprobe", "-v", "error", "-select_streams", stream,
                                 "-show_entries", entries, "-of", "csv=p=0", path})
            .output;
    };
    // Subtracting the picture's start makes the times independent of where the file's clock
    // begins: a picture at 10 and a subtitle at 10.2 give 0.2.
    const double pictureStart = std::atof(first("v:0", "stream=start_time").c_str());
    std::vector<double> times;
    for (const std::string& line : lines(first("s:0", "packet=pts_time")))
        times.push_back(std::atof(line.c_str()) - pictureStart);
    return times;
}

// Picture subtitles that our converter scales keep the source's clock, however late the
// source starts (a recording) and however early the first comes, and a converter that fails
// fails the encode, naming the video and the stream.
TEST(EncoderTool, ScaledPictureSubtitlesKeepTheSourcesClock) {
    TempDir folder;
    const std::string sup = folder.file("box.sup");
    const test::PgsPicture box =
        test::outlinedBox(760, 900, 400, 100, 8, {235, 128, 128, 255}, {16, 128, 128, 255});
    // Two showings of the same box, starting at 0.2 and 1.0 seconds; these are the times expected
    // back below.
    test::writeFile(sup, test::pgsStream(1920, 1080, {{0.2, 0.7, box}, {1.0, 1.5, box}}));
    const std::string film = folder.file("film.mkv");
    // The maps fix the stream order as picture 0, sound 1, subtitles 2, which the -streams values
    // below refer to. -copyts keeps the subtitles' own times, so the first stays at 0.2.
    test::makeMedia({"-f",   "lavfi",      "-i",      "color=c=gray:size=320x180:rate=25:d=2",
                     "-f",   "lavfi",      "-i",      "sine=r=48000:d=2",
                     "-i",   sup,          "-map",    "0",
                     "-map", "1",          "-map",    "2",
                     "-c:v", "mpeg2video", "-c:a",    "ac3",
                     "-c:s", "copy",       "-copyts", film});
    const std::string late = folder.file("late.mkv");
    // Shifts all streams by 10 seconds without re-encoding, so the subtitles start at 10.2 and
    // 11.0 while their distance from the picture's start stays the same.
    test::makeMedia({"-i", film, "-map", "0", "-c", "copy", "-output_ts_offset", "10", late});
    for (const std::string& source : {film, late}) {
        SCOPED_TRACE(source);
        const std::string output = folder.file("out.mpg");
        const test::RunResult run =
            test::runProgram({test::toolsFolder() + "/ffmpeg", "-i", source, "-target", "pal-dvd",
                              "-s", "720x432", "-padtop", "72", "-padbottom", "72", "-aspect",
                              "16:9", "-streams", "v0,a1=copy,s2=dvdsub:1920x1080", output});
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<double> times = subtitleTimes(output);
        // Stops the test here on a wrong count, as the next lines index both entries.
        ASSERT_EQ(times.size(), 2u) << run.output;
        EXPECT_NEAR(times[0], 0.2, 0.05);
        EXPECT_NEAR(times[1], 1.0, 0.05);
    }

    // Stream 1 of the film is its sound, so asking for it as a subtitle must fail the whole
    // encode.
    const test::RunResult wrong =
        test::runProgram({test::toolsFolder() + "/ffmpeg", "-i", film, "-target", "pal-dvd",
                          "-streams", "v0,a1=copy,s1=dvdsub:1920x1080", folder.file("wrong.mpg")});
    EXPECT_NE(wrong.status, 0);
    EXPECT_NE(wrong.output.find("ffmpeg: cannot convert subtitle stream 1 of " + film +
                                ": no such subtitle stream"),
              std::string::npos)
        << wrong.output;
}

} // namespace
} // namespace mavora
