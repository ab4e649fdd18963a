// Probing real files with the tools folder's ffmpeg, checked against what ffprobe says.

#include "authoring/ILDVDAuthorMovie.h"
#include "platform/Text.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace mavora {
namespace {

using test::TempDir;

// ffprobe's key=value facts of a file's first video stream and of its container.
std::map<std::string, std::string> ffprobeFacts(const std::string& path) {
    // The wrappers are switched off so that the output is plain key=value lines without section
    // marks around them.
    const test::RunResult result =
        test::runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=width,height,sample_aspect_ratio,r_frame_rate:format=duration",
                          "-of", "default=noprint_wrappers=1", path});
    EXPECT_EQ(result.status, 0) << result.output;
    std::map<std::string, std::string> facts;
    std::istringstream lines(result.output);
    // Splits at the first '=', so "width=160" becomes facts["width"] = "160"; lines without one
    // are passed over.
    for (std::string line; std::getline(lines, line);)
        if (const size_t equals = line.find('='); equals != std::string::npos)
            facts[line.substr(0, equals)] = line.substr(equals + 1);
    return facts;
}

// Splits at the first separator: "30000/1001" with '/' gives {30000, 1001}. Text without the
// separator, such as an empty string or "N/A" with ':', gives {0, 0}, which the caller takes as
// unknown. Both halves must start with a number, because std::stol throws otherwise.
std::pair<long, long> ratio(const std::string& text, char separator) {
    const size_t at = text.find(separator);
    if (at == std::string::npos)
        return {0, 0};
    return {std::stol(text.substr(0, at)), std::stol(text.substr(at + 1))};
}

// One generated clip: its file name, the ffmpeg test source it is drawn from, whether it has
// sound, and extra encoder options such as a pixel shape. withAudio also decides how many stream
// lines the test expects.
struct MediaCase {
    const char* name;
    const char* source;
    bool withAudio;
    std::vector<std::string> options;
};

TEST(MovieProbe, FactsAgreeWithFfprobe) {
    // Between them the clips cover several containers, a fractional frame rate, and pixels that
    // are not square.
    const std::vector<MediaCase> cases = {
        {"square.mp4", "testsrc2=size=160x120:rate=25", true, {}},
        {"ntsc.mkv", "testsrc2=size=320x180:rate=30000/1001", false, {}},
        {"pixels12x11.avi", "testsrc2=size=176x144:rate=24", true, {"-vf", "setsar=12/11"}},
        {"wide.mpg",
         "testsrc2=size=352x288:rate=25",
         true,
         {"-c:v", "mpeg2video", "-vf", "setsar=16/11"}},
        {"small.mov", "testsrc2=size=128x96:rate=15", false, {}},
        {"fifty.ts", "testsrc2=size=200x100:rate=50", true, {}},
        {"flash.flv", "testsrc2=size=160x120:rate=30", true, {}},
    };
    TempDir folder;
    for (const MediaCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        test::makeVideo(path, c.source, 2.5, c.withAudio, c.options);
        auto expected = ffprobeFacts(path);

        ILDVDAuthorMovie movie;
        ASSERT_TRUE(movie.probe(path, test::toolsFolder()));
        EXPECT_EQ(movie.filePath(), path);
        EXPECT_EQ(movie.videoWidth, std::stoi(expected["width"]));
        EXPECT_EQ(movie.videoHeight, std::stoi(expected["height"]));
        auto [sarNum, sarDen] = ratio(expected["sample_aspect_ratio"], ':');
        // An unknown or zero pixel shape counts as square, which also keeps the division below
        // away from zero.
        if (sarNum <= 0 || sarDen <= 0)
            sarNum = sarDen = 1;
        // Display aspect is width times pixel width over height times pixel height. For 176x144
        // with 12:11 pixels that is 2112 / 1584 = 1.333. The cast makes it a floating-point
        // division; in integers it would give 1.
        const double displayAspect =
            static_cast<double>(movie.videoWidth) * sarNum / (movie.videoHeight * sarDen);
        EXPECT_NEAR(movie.videoAspectRatio, displayAspect, 0.01);
        EXPECT_NEAR(movie.videoDuration, std::stod(expected["duration"]), 0.1);
        const auto [rateNum, rateDen] = ratio(expected["r_frame_rate"], '/');
        // Numerator and denominator are compared separately, so 30000/1001 has to arrive as that
        // pair and not as a rounded 29.97.
        EXPECT_EQ(movie.videoFrameRateNum, rateNum);
        EXPECT_EQ(movie.videoFrameRateDen, rateDen);

        // Nine is the count for a clip without sound, and it covers the fixed indexes used below.
        ASSERT_GE(movie.info.size(), 9u);
        EXPECT_EQ(movie.info[0].substr(0, 9), "Input #0,");
        EXPECT_TRUE(movie.info[1].starts_with("  Duration: 00:00:02."));
        EXPECT_TRUE(movie.info[2].starts_with("    Stream #0:0"));
        const size_t streams = c.withAudio ? 2 : 1;
        // One input line, one duration line, the stream lines, then six facts: 10 with sound, 9
        // without. A further key that became an info line would break this sum.
        EXPECT_EQ(movie.info.size(), 2 + streams + 6);
        EXPECT_EQ(movie.info.back().substr(0, 18), "videoFrameRateDen ");
    }
}

TEST(MovieProbe, KnownPixelShapesGiveTheirDisplayAspect) {
    TempDir folder;
    const std::string path = folder.file("pal-wide.mpg");
    test::makeVideo(path, "testsrc2=size=720x576:rate=25", 1, false,
                    {"-c:v", "mpeg2video", "-aspect", "16:9"});
    ILDVDAuthorMovie movie;
    ASSERT_TRUE(movie.probe(path, test::toolsFolder()));
    // 720x576 is 1.25 by its stored size, so the wide value must come from the pixel shape. The
    // comparison is exact: a ratio rounded to a few decimals, such as 1.7778, would fail.
    EXPECT_EQ(movie.videoAspectRatio, 16.0f / 9.0f);
}

TEST(MovieProbe, TheTitleTagNamesTheVideoElseItsFileName) {
    TempDir folder;
    // The expected titles show the rules: a line break inside a tag becomes a blank, a tag of
    // blanks counts as none, and the file name is used without its extension. The escapes are
    // UTF-8 bytes, \xc3\xa9 being é.
    const struct {
        const char* file;
        std::vector<std::string> tag;
        std::string title;
    } cases[] = {
        {"tagged.mkv",
         {"-metadata", "title=Le Voyage\nd'H\xc3\xa9l\xc3\xa8ne"},
         "Le Voyage d'H\xc3\xa9l\xc3\xa8ne"},
        {"blank.mp4", {"-metadata", "title=  "}, "blank"},
        {"Noël 1998.mp4", {}, "No\xc3\xabl 1998"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.file(c.file);
        test::makeVideo(path, "testsrc2=size=96x64:rate=25", 1, false, c.tag);
        // A new movie for each file, since userTitle is set further down and would otherwise hide
        // the next title.
        ILDVDAuthorMovie movie;
        ASSERT_TRUE(movie.probe(path, test::toolsFolder()));
        EXPECT_EQ(movie.title(), c.title) << c.file;
        // The user's own title comes first; a blank one gives the tag or the name back.
        movie.userTitle = "Mine";
        EXPECT_EQ(movie.title(), "Mine");
        movie.userTitle = " ";
        EXPECT_EQ(movie.title(), c.title);
    }
}

TEST(MovieProbe, AnyFileNameReachesTheProgramIntact) {
    TempDir folder;
    const std::string original = folder.file("clip.mp4");
    test::makeVideo(original, "testsrc2=size=96x64:rate=25", 1, false);
    // Quotes, backslashes, '&', '$' and backticks would be split or replaced if the path went
    // through a shell or an unquoted command line. One encoded clip is copied under each name, as
    // only the name matters here.
    for (const std::string name :
         {"a\" -y \"b.mp4", "rock & roll.mp4", "Été à Zürich.mp4", "-starts-with-dash.mp4",
          "back\\slash\\\".mp4", "colon:name.mp4", "'single' $HOME `x`.mp4"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.file(name);
        std::filesystem::copy_file(original, path);
        ILDVDAuthorMovie movie;
        ASSERT_TRUE(movie.probe(path, test::toolsFolder()));
        EXPECT_EQ(movie.videoWidth, 96);
        // ffmpeg repeats the path it was given, so this line shows that the name arrived
        // unchanged; the width shows that the file was really opened.
        EXPECT_EQ(movie.info.at(0), "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '" + path + "':");
    }
}

TEST(MovieProbe, UnreadableFilesHaveNoDuration) {
    TempDir folder;
    const std::string good = folder.file("good.mp4");
    test::makeVideo(good, "testsrc2=size=160x120:rate=25", 2, true);
    const std::string contents = test::readFile(good);

    std::vector<std::string> paths;
    // An MP4 cut in half loses its index at the end.
    paths.push_back(folder.file("truncated.mp4"));
    test::writeFile(paths.back(), contents.substr(0, contents.size() / 2));
    paths.push_back(folder.file("header-only.mp4"));
    test::writeFile(paths.back(), contents.substr(0, 64));
    paths.push_back(folder.file("empty.avi"));
    test::writeFile(paths.back(), "");
    paths.push_back(folder.file("notes.txt"));
    test::writeFile(paths.back(), "Not a video at all.\n");
    paths.push_back(folder.file("sound.wav"));
    // A sine source makes a file with sound and no picture, which must be refused although ffmpeg
    // can read it.
    test::makeVideo(paths.back(), "sine=frequency=440:sample_rate=48000", 2, false);
    paths.push_back(folder.file("sound-with-cover.mp3"));
    // The cover is a video stream to ffmpeg, but a still picture attached to the sound, so it must
    // not turn the file into a video.
    test::makeVideo(paths.back(), "sine=frequency=440:duration=2", 2, false,
                    {"-f", "lavfi", "-i", "color=size=64x64:duration=1", "-map", "0", "-map", "1",
                     "-c:v", "mjpeg", "-disposition:v", "attached_pic"});
    paths.push_back(folder.file("missing.avi"));
    // The folder itself, so that a directory is tried as well as the missing file above.
    paths.push_back(folder.path());

    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ILDVDAuthorMovie movie;
        EXPECT_FALSE(movie.probe(path, test::toolsFolder()));
        EXPECT_EQ(movie.videoDuration, 0.0);
        EXPECT_EQ(movie.filePath(), path);
        // ffmpeg's own lines may remain for a refused file, but no fact line may.
        for (const std::string& line : movie.info)
            EXPECT_FALSE(line.starts_with("video")) << line;
    }
}

TEST(MovieProbe, TurnedPicturesReportWhatPlayersShow) {
    // Width, height and aspect are the values expected after the turn; the clip itself is stored
    // as 320x180.
    struct Case {
        int rotation;
        std::vector<std::string> pixelShape;
        int width, height;
        float aspect;
    };
    TempDir folder;
    // A quarter turn swaps the sides. With 2:1 pixels the stored picture shows as 640 by 180, so
    // on its side it is 180 / 640 = 0.28125. The rotation expected further down is the opposite
    // turn, brought into 0 to 359: 90 gives 270, and -90 gives 450 % 360 = 90.
    const std::vector<Case> cases = {
        {90, {}, 180, 320, 180.0f / 320.0f},
        {270, {}, 180, 320, 180.0f / 320.0f},
        {180, {}, 320, 180, 320.0f / 180.0f},
        {-90, {}, 180, 320, 180.0f / 320.0f},
        // Wide pixels turned on their side become tall ones.
        {90, {"-vf", "setsar=2/1"}, 180, 320, 180.0f / 640.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        const std::string stored = folder.file("stored.mp4");
        std::vector<std::string> options = {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
        options.insert(options.end(), c.pixelShape.begin(), c.pixelShape.end());
        test::makeVideo(stored, "testsrc2=size=320x180:rate=30", 1, false, options);
        const std::string phone = folder.file("phone.mp4");
        // The streams are copied without encoding, so the pictures stay as stored and the turn
        // exists only as the container's rotate tag.
        ASSERT_EQ(
            test::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", stored, "-c", "copy",
                              "-metadata:s:v:0", "rotate=" + std::to_string(c.rotation), phone})
                .status,
            0);
        ILDVDAuthorMovie movie;
        ASSERT_TRUE(movie.probe(phone, test::toolsFolder()));
        EXPECT_EQ(movie.videoWidth, c.width);
        EXPECT_EQ(movie.videoHeight, c.height);
        EXPECT_NEAR(movie.videoAspectRatio, c.aspect, 0.001);
        // Kept for the encoder, not shown among the file informations.
        EXPECT_EQ(movie.videoRotation, (360 - c.rotation) % 360); // the turn back upright
        EXPECT_EQ(movie.videoFieldOrder, "progressive");
        for (const std::string& line : movie.info)
            EXPECT_EQ(line.find("videoRotation"), std::string::npos) << line;
    }
}

// A listening Unix socket at `path`; closed at the end of the scope (the file stays).
class ListeningSocket {
public:
    explicit ListeningSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // At most one byte less than the field is copied. The address starts zeroed, so the path
        // stays terminated; a longer path would be cut.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        // Binding is what creates the socket file that the probe then meets.
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd_, 1), 0);
    }
    ~ListeningSocket() { close(fd_); }

private:
    int fd_;
};

TEST(MovieProbe, NeitherANameNorAFileThatIsNoFileMakesAVideo) {
    TempDir folder;
    const std::string sound = folder.file("sound.mp3");
    // The file holds sound only, so a video fact found after probing a copy of it can have come
    // only from its name.
    test::makeVideo(sound, "sine=frequency=440:sample_rate=44100", 1, false);
    // Written the way the facts are printed. When ffmpeg repeats the name in its messages, the
    // line feeds inside it would put each of these at the start of a line.
    const std::string forged = "ffmpeg info : videoDuration=5\nffmpeg info : videoWidth=720\n"
                               "ffmpeg info : videoHeight=576\nffmpeg info : videoFrameRateNum=25";
    // make runs just before its probe and returns the path. An empty refusal stands for a file
    // that is opened and read, and then found to hold no video.
    struct Case {
        const char* name;
        std::function<std::string()> make; // the path to probe
        const char* refusal;               // what the probe says without reading it
    };
    const std::vector<Case> cases = {
        {"facts in a name with line feeds",
         [&] {
             const std::string path = folder.file("holiday\n" + forged + "\n.mp3");
             std::filesystem::copy_file(sound, path);
             return path;
         },
         ""},
        {"facts in a name with carriage returns",
         [&] {
             std::string name = "song\r" + forged + "\r.mp3";
             // The breaks inside the forged text change too, so a reader that ends lines at a
             // carriage return would meet the same facts.
             std::replace(name.begin(), name.end(), '\n', '\r');
             const std::string path = folder.file(name);
             std::filesystem::copy_file(sound, path);
             return path;
         },
         ""},
        {"a FIFO",
         [&] {
             const std::string path = folder.file("pipe.mp4");
             // Nothing ever writes to this FIFO, so simply opening it for reading would block.
             EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
             return path;
         },
         "not a regular file: a FIFO"},
        {"a character device", [] { return std::string("/dev/zero"); },
         "not a regular file: a character device"},
        {"a socket", [&] { return folder.file("socket.avi"); }, "not a regular file: a socket"},
    };
    // Made before the loop, because its case only returns the path, and kept in scope so that the
    // socket still listens while it is probed.
    ListeningSocket listening(folder.file("socket.avi"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make();
        ILDVDAuthorMovie movie;
        // A probe that waited for the FIFO or the device would end at its time limit with
        // another refusal than the one named before reading.
        EXPECT_FALSE(movie.probe(path, test::toolsFolder(), std::chrono::seconds(8)));
        EXPECT_EQ(movie.videoDuration, 0.0);
        EXPECT_EQ(movie.videoWidth, 0);
        EXPECT_EQ(movie.refusal, c.refusal);
        for (const std::string& line : movie.info)
            EXPECT_FALSE(line.starts_with("video")) << line;

        // The tools folder's ffmpeg, run on its own, refuses at once too and never prints
        // a fact line that the name holds.
        const test::RunResult tool =
            test::runProgram({"timeout", "8", test::toolsFolder() + "/ffmpeg", "-i", path});
        // Status 1 is ffmpeg's own refusal; timeout would return 124 if it had to end the program
        // after 8 seconds.
        EXPECT_EQ(tool.status, 1) << tool.output;
        std::istringstream lines(tool.output);
        for (std::string line; std::getline(lines, line);)
            EXPECT_FALSE(line.starts_with("ffmpeg info : video")) << line;
        if (*c.refusal != '\0') {
            EXPECT_NE(tool.output.find(c.refusal), std::string::npos) << tool.output;
        }
    }
}

// A stand-in for the tools folder whose ffmpeg is a script with the given body.
class ScriptedTools {
public:
    // The script is named ffmpeg because that is the program probe starts from the tools folder.
    // Without the owner's execute permission it could not be started.
    explicit ScriptedTools(const std::string& body) {
        const std::string script = folder_.file("ffmpeg");
        test::writeFile(script, "#!/bin/sh\n" + body);
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    // The reference stays valid only as long as this object, so the tools must outlive the probe
    // that uses them.
    const std::string& path() const { return folder_.path(); }

private:
    TempDir folder_;
};

TEST(MovieProbe, AMissingOrZeroAspectBecomesWidthByHeight) {
    // Zero, no line at all and exactly 1.0 are treated alike: the aspect becomes 640 / 480 =
    // 1.333. A reported 1.0 cannot be told from the start value.
    for (const char* aspectLine : {"echo 'ffmpeg info : videoAspectRatio=0'\n", "",
                                   "echo 'ffmpeg info : videoAspectRatio=1.0'\n"}) {
        ScriptedTools tools(std::string("echo 'ffmpeg info : videoWidth=640'\n"
                                        "echo 'ffmpeg info : videoHeight=480'\n") +
                            aspectLine + "echo 'ffmpeg info : videoDuration=3'\n");
        ILDVDAuthorMovie movie;
        // The script ignores its arguments, so the path need not exist. Size and duration are
        // enough for success; no frame rate is printed here.
        EXPECT_TRUE(movie.probe("/any/file.avi", tools.path()));
        EXPECT_EQ(movie.videoAspectRatio, 640.0f / 480.0f) << aspectLine;
    }
    // Without a height there is nothing to divide by, so the aspect keeps its start value of 1.0.
    ScriptedTools noHeight("echo 'ffmpeg info : videoWidth=640'\n");
    ILDVDAuthorMovie movie;
    movie.probe("/any/file.avi", noHeight.path());
    EXPECT_EQ(movie.videoAspectRatio, 1.0f);
}

TEST(MovieProbe, AMissingProgramLeavesTheStartValues) {
    TempDir empty;
    ILDVDAuthorMovie movie;
    EXPECT_FALSE(movie.probe("/videos/a.avi", empty.path()));
    // The path is kept even though no program could be started.
    EXPECT_EQ(movie.filePath(), "/videos/a.avi");
    EXPECT_TRUE(movie.info.empty());
    EXPECT_EQ(movie.videoWidth, 0);
    EXPECT_EQ(movie.videoHeight, 0);
    EXPECT_EQ(movie.videoAspectRatio, 1.0f);
    EXPECT_EQ(movie.videoDuration, 0.0);
    EXPECT_EQ(movie.videoFrameRateNum, 0);
    EXPECT_EQ(movie.videoFrameRateDen, 0);
}

TEST(MovieProbe, AProgramThatNeverEndsIsEndedAndTheFileIsUnreadable) {
    // The facts printed before the sleep would make a valid video, so the checks below show that a
    // timed-out run discards what it had already read. With exec the sleep takes the shell's
    // place, and ending that one process leaves no child behind.
    ScriptedTools hanging("echo 'ffmpeg info : videoWidth=640'\n"
                          "echo 'ffmpeg info : videoHeight=480'\n"
                          "echo 'ffmpeg info : videoDuration=3'\n"
                          "exec sleep 60\n");
    ILDVDAuthorMovie movie;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(movie.probe("/any/file.avi", hanging.path(), std::chrono::milliseconds(500)));
    // Far below the script's 60 seconds, so it passes only if the program was cut short, yet it
    // leaves a slow machine ample room beyond the half second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(movie.videoDuration, 0.0);
    EXPECT_EQ(movie.videoWidth, 0);
    // Named as what it is (a slow disk or share), and where, never as an invalid file.
    EXPECT_TRUE(contains(movie.probeFailure, "could not be read in time")) << movie.probeFailure;
    // The limit of 500 milliseconds is reported in seconds, and the next check expects the file's
    // folder, /any, rather than its full path.
    EXPECT_TRUE(contains(movie.probeFailure, "more than 0.5 s")) << movie.probeFailure;
    EXPECT_TRUE(contains(movie.probeFailure, "share of /any answers")) << movie.probeFailure;
}

TEST(MovieProbe, ASecondProbeForgetsTheFirstFile) {
    TempDir folder;
    const std::string video = folder.file("clip.mkv");
    test::makeVideo(video, "testsrc2=size=160x120:rate=25", 1, false);
    ILDVDAuthorMovie movie;
    ASSERT_TRUE(movie.probe(video, test::toolsFolder()));
    // The same movie object is used again on purpose: the size and lines of the first clip must
    // not survive a probe that fails.
    EXPECT_FALSE(movie.probe(folder.file("missing.mkv"), test::toolsFolder()));
    EXPECT_EQ(movie.videoWidth, 0);
    EXPECT_TRUE(movie.info.empty());
}

} // namespace
} // namespace mavora
