// What a run may touch: the output folder's rules, its lock, the inputs, the label, leftovers
// of killed runs, and mavora-cli on the paths where files used to be lost.

#include "authoring/ILDVDAuthorMovie.h"
#include "authoring/ILProcessChain.h"
#include "engine/Compilation.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "process/ILPipe.h"
#include "tests/support/CliFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mavora;
using namespace mavora::test;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(OutputFolderRules, TheDefaultFolderAlwaysLiesInTheWorkingFolder) {
    const struct {
        const char* video;
        const char* folder;
    } cases[] = {
        {"/v/holiday.mp4", "/work/holiday"},
        {"/v/a.b.mkv", "/work/a.b"},
        {"/v/...mp4", "/work/DVD"},
        {"/v/..mp4", "/work/DVD"},
        {"/v/.mp4", "/work/.mp4"},
        {"/v/my\\clip.mp4", "/work/my\\clip"},
        {"/v/..\\..\\x.mp4", "/work/..\\..\\x"},
        {"/v/a\nb.mkv", "/work/a\nb"},
        {"/v/ . .avi", "/work/DVD"},
        {"/v/clip", "/work/clip"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaultOutputFolder("/work", c.video), c.folder) << c.video;
}

TEST(OutputFolderRules, DiscLabelsAreMeasuredInBytes) {
    EXPECT_EQ(discLabelProblem(""), "");
    EXPECT_EQ(discLabelProblem(std::string(32, 'a')), "");
    EXPECT_NE(discLabelProblem(std::string(33, 'a')), "");
    std::string accented;
    for (int i = 0; i < 17; ++i)
        accented += "\xc3\xa9"; // 17 letters, 34 bytes
    EXPECT_NE(discLabelProblem(accented), "");
    // Control characters are refused with the reason, shown so that the line stays whole.
    for (const std::string label : {"SUMMER\t2024", "SUMMER\n2024", "SUMMER\x1b[2J", "A\x7f"}) {
        const std::string problem = discLabelProblem(label);
        EXPECT_TRUE(contains(problem, "holds a control character")) << problem;
        EXPECT_EQ(problem.find_first_of("\t\n\x1b\x7f"), std::string::npos) << problem;
    }
    EXPECT_EQ(discLabelProblem("Summer 2024: \"Nice\" & more"), "");
}

// Each case builds a folder in `work/` and says whether it may be replaced.
// An empty label gives the disc the compilation's name, as an ISO volume name holds it.
TEST(OutputFolderRules, AnEmptyLabelTakesTheCompilationsName) {
    const std::pair<const char*, const char*> cases[] = {
        {"first", "FIRST"},
        {"Summer trip 2024", "SUMMER_TRIP_2024"},
        {"été à Nice!", "ETE_A_NICE"},
        {"Straße × Øre", "STRASSE_ORE"},
        {"日本", "DVD"},
        {"a--b  c", "A_B_C"},
        {"...", "DVD"},
        {"", "DVD"},
        {"a very long name of a holiday film from the year 2024",
         "A_VERY_LONG_NAME_OF_A_HOLIDAY_FI"},
    };
    for (const auto& [name, label] : cases)
        EXPECT_EQ(discLabelFromName(name), label) << name;
}

TEST(OutputFolderRules, OnlyADvdFolderWithoutTheVideosMayBeReplaced) {
    TempDir dir;
    const std::string work = dir.file("work");
    const std::string video = dir.file("work/clips/holiday.mp4");
    createDirectoryTree(dir.file("work/clips"));
    writeFile(video, "video");
    const auto dvdFolder = [&](const std::string& name) {
        createDirectoryTree(dir.file("work/" + name + "/VIDEO_TS"));
        createDirectoryTree(dir.file("work/" + name + "/AUDIO_TS"));
        for (const char* file : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB"})
            writeFile(dir.file("work/" + name + "/VIDEO_TS/") + file, "x");
        return dir.file("work/" + name);
    };
    struct Case {
        std::string folder;
        bool replaceable;
    };
    const std::vector<Case> cases = {
        {dvdFolder("disc"), true},
        {[&] {
             createDirectoryTree(dir.file("work/empty"));
             return dir.file("work/empty");
         }(),
         true},
        {[&] {
             const std::string f = dvdFolder("music");
             writeFile(f + "/song.mp3", "la");
             return f;
         }(),
         false},
        {[&] {
             const std::string f = dvdFolder("extra");
             writeFile(f + "/VIDEO_TS/notes.txt", "n");
             return f;
         }(),
         false},
        {[&] {
             const std::string f = dvdFolder("nested");
             createDirectoryTree(f + "/VIDEO_TS/VTS_01_1.VOB.d");
             return f;
         }(),
         false},
        {dir.file("work/clips"), false}, // holds the video
        {work, false},                   // the working folder itself
        {dir.path(), false},             // holds the working folder
        {[&] {
             const std::string f = dvdFolder("linked");
             EXPECT_EQ(symlink(f.c_str(), dir.file("work/link").c_str()), 0);
             return dir.file("work/link");
         }(),
         false},
        {video, false}, // a file
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaceRefusal(c.folder, {video}, work).empty(), c.replaceable) << c.folder;

    // An old disc's VOB converted again into its own folder: the folder holds the input.
    const std::string old = dvdFolder("old");
    EXPECT_NE(replaceRefusal(old, {old + "/VIDEO_TS/VTS_01_1.VOB"}, work), "");
}

// A child forked by another thread holds a copy of the lock's handle until it execs: a run
// that ends meanwhile still frees the folder for the next one (a cancelled question, asked
// again at once).
TEST(OutputFolderRules, AnEndedRunFreesItsFolderWhileAForkedChildHoldsACopyOfTheLock) {
    TempDir dir;
    createDirectoryTree(dir.file("work/dvd"));
    int release[2];
    ASSERT_EQ(pipe(release), 0);
    pid_t child = -1;
    {
        Compilation cancelled(dir.file("work/dvd"), {}, dir.file("work"));
        ASSERT_EQ(cancelled.open(), "");
        child = fork();
        if (child == 0) {
            char byte;
            close(release[1]);
            [[maybe_unused]] const ssize_t got = read(release[0], &byte, 1);
            _exit(0);
        }
        ASSERT_GT(child, 0);
    }
    Compilation next(dir.file("work/dvd"), {}, dir.file("work"));
    EXPECT_EQ(next.open(), "");
    close(release[0]);
    close(release[1]);
    EXPECT_EQ(waitpid(child, nullptr, 0), child);
}

TEST(OutputFolderRules, ACompilationIsLockedClearedAndRemovedOnlyWhenItMadeTheFolder) {
    TempDir dir;
    const std::string work = dir.file("work");
    createDirectoryTree(dir.file("work/dvd/VIDEO_TS"));
    writeFile(dir.file("work/dvd/VIDEO_TS/VIDEO_TS.IFO"), "x");
    {
        Compilation existing(dir.file("work/dvd"), {}, work);
        ASSERT_EQ(existing.open(), "");
        EXPECT_TRUE(existing.holdsData());
        // A second run, here or in another process, is refused while the first holds it.
        Compilation second(dir.file("work/dvd"), {}, work);
        EXPECT_TRUE(contains(second.open(), "Another run is writing into"));
        // The replacement is written beside it; a failed run leaves the old disc whole and
        // nothing of the new one.
        ASSERT_EQ(existing.prepareReplacement(), "");
        writeFile(dir.file("work/dvd/VIDEO_TS/VIDEO_TS.IFO"), "old");
        ASSERT_EQ(mkdirat(existing.writeFolder(), "VIDEO_TS", 0777), 0);
        EXPECT_EQ(entryNames(openFolder(work).get()).size(), 2u);
        existing.discard();
    }
    EXPECT_EQ(readFile(dir.file("work/dvd/VIDEO_TS/VIDEO_TS.IFO")), "old");
    EXPECT_EQ(entryNames(openFolder(work).get()), std::vector<std::string>{"dvd"});
    {
        // A run that succeeded puts its folder in the old one's place, which goes.
        Compilation replaced(dir.file("work/dvd"), {}, work);
        ASSERT_EQ(replaced.open(), "");
        ASSERT_EQ(replaced.prepareReplacement(), "");
        const int written = replaced.writeFolder();
        ASSERT_EQ(mkdirat(written, "VIDEO_TS", 0777), 0);
        EXPECT_EQ(replaced.commit(), "");
        EXPECT_EQ(entryNames(openFolder(work).get()), std::vector<std::string>{"dvd"});
        EXPECT_TRUE(isDirectory(dir.file("work/dvd/VIDEO_TS")));
        EXPECT_FALSE(fileExists(dir.file("work/dvd/VIDEO_TS/VIDEO_TS.IFO")));
        // The lock went with it to the new folder.
        Compilation second(dir.file("work/dvd"), {}, work);
        EXPECT_TRUE(contains(second.open(), "Another run is writing into"));
    }
    EXPECT_TRUE(isDirectory(dir.file("work/dvd")));
    {
        Compilation fresh(dir.file("work/new"), {}, work);
        ASSERT_EQ(fresh.open(), "");
        EXPECT_FALSE(fresh.holdsData());
        createDirectoryTree(dir.file("work/new/VIDEO_TS"));
        writeFile(dir.file("work/new/VIDEO_TS/VTS_01_1.VOB"), "half");
        fresh.discard();
    }
    EXPECT_FALSE(fileExists(dir.file("work/new")));
    {
        // Something not the program's own appeared in the folder it made: it stays.
        Compilation fresh(dir.file("work/kept"), {}, work);
        ASSERT_EQ(fresh.open(), "");
        writeFile(dir.file("work/kept/mine.txt"), "mine");
    }
    EXPECT_EQ(readFile(dir.file("work/kept/mine.txt")), "mine");
    {
        // The folders made to hold it go with it; one that came to hold something else stays,
        // and so does every folder above it.
        Compilation deep(dir.file("work/a/b/c/dvd"), {}, work);
        ASSERT_EQ(deep.open(), "");
        deep.discard();
        EXPECT_FALSE(fileExists(dir.file("work/a")));
        Compilation shared(dir.file("work/a/b/c/dvd"), {}, work);
        ASSERT_EQ(shared.open(), "");
        writeFile(dir.file("work/a/b/notes.txt"), "mine");
        shared.discard();
        EXPECT_FALSE(fileExists(dir.file("work/a/b/c")));
        EXPECT_EQ(readFile(dir.file("work/a/b/notes.txt")), "mine");
        // A working folder made for the run is the user's place: it stays.
        Compilation inFreshWork(dir.file("fresh work/dvd"), {}, dir.file("fresh work"));
        ASSERT_EQ(inFreshWork.open(), "");
        inFreshWork.discard();
        EXPECT_TRUE(isDirectory(dir.file("fresh work")));
        EXPECT_FALSE(fileExists(dir.file("fresh work/dvd")));
    }
    EXPECT_TRUE(isDirectory(work));
}

// A replacement left beside the folder by a run that was killed goes with the next run's
// replacement, but only what an authoring program writes, and only when no run holds it.
TEST(OutputFolderRules, AReplacementLeftByAKilledRunGoesWithTheNextOne) {
    TempDir dir;
    const std::string work = dir.file("work");
    createDirectoryTree(dir.file("work/dvd/VIDEO_TS"));
    writeFile(dir.file("work/dvd/VIDEO_TS/VIDEO_TS.IFO"), "old");
    const auto leave = [&](const std::string& extra) {
        createDirectoryTree(dir.file("work/.dvd.mavora-new/VIDEO_TS"));
        writeFile(dir.file("work/.dvd.mavora-new/VIDEO_TS/VTS_01_1.VOB"), "half");
        if (!extra.empty())
            writeFile(dir.file("work/.dvd.mavora-new/" + extra), "mine");
    };
    const auto replaceAndFail = [&] {
        Compilation next(dir.file("work/dvd"), {}, work);
        ASSERT_EQ(next.open(), "");
        ASSERT_EQ(next.prepareReplacement(), "");
        next.discard();
    };
    leave("");
    replaceAndFail();
    EXPECT_EQ(entryNames(openFolder(work).get()), std::vector<std::string>{"dvd"});
    EXPECT_EQ(readFile(dir.file("work/dvd/VIDEO_TS/VIDEO_TS.IFO")), "old");

    // Something else in it stays, and so does the folder that holds it.
    leave("notes.txt");
    replaceAndFail();
    EXPECT_EQ(readFile(dir.file("work/.dvd.mavora-new/notes.txt")), "mine");
    EXPECT_FALSE(fileExists(dir.file("work/.dvd.mavora-new/VIDEO_TS")));
    std::remove(dir.file("work/.dvd.mavora-new/notes.txt").c_str());

    // One that a run still holds is left alone.
    leave("");
    const FileHandle held = openFolder(dir.file("work/.dvd.mavora-new"));
    ASSERT_EQ(flock(held.get(), LOCK_EX | LOCK_NB), 0);
    replaceAndFail();
    EXPECT_EQ(readFile(dir.file("work/.dvd.mavora-new/VIDEO_TS/VTS_01_1.VOB")), "half");
}

// The folder a run made is moved away and the user's own folder made under its name: neither
// the run's cleanup nor a removal after a burn touches what is there now.
TEST(OutputFolderRules, AFolderSwappedInUnderTheOutputNameIsNeverRemoved) {
    TempDir dir;
    const std::string work = dir.file("work");
    createDirectoryTree(work);
    // The user's own DVD folder, which the folder rules alone would let go.
    const auto authored = [&](const std::string& folder, const std::string& whose) {
        createDirectoryTree(folder + "/VIDEO_TS");
        writeFile(folder + "/VIDEO_TS/VTS_01_1.VOB", whose);
    };
    for (const std::string name : {"dvd", "Photos\\2019", "Music\\.."}) {
        const std::string folder = dir.file("work/" + name);
        {
            Compilation made(folder, {}, work);
            ASSERT_EQ(made.open(), "") << name;
            authored(folder, "the run's");
            ASSERT_EQ(rename(folder.c_str(), (folder + ".moved").c_str()), 0);
            authored(folder, "the user's disc");
            made.discard();
            EXPECT_EQ(readFile(folder + "/VIDEO_TS/VTS_01_1.VOB"), "the user's disc") << name;
            EXPECT_EQ(readFile(folder + ".moved/VIDEO_TS/VTS_01_1.VOB"), "the run's") << name;
        }
        EXPECT_EQ(readFile(folder + "/VIDEO_TS/VTS_01_1.VOB"), "the user's disc") << name;
        EXPECT_TRUE(isDirectory(work)) << name;
    }
    // A burned folder swapped before "Remove data after burn".
    const std::string burned = dir.file("work/burned");
    authored(burned, "burned");
    Compilation compilation(burned, {}, work);
    ASSERT_EQ(compilation.open(), "");
    compilation.keep();
    ASSERT_EQ(rename(burned.c_str(), (burned + ".moved").c_str()), 0);
    authored(burned, "the user's disc");
    EXPECT_TRUE(contains(compilation.removeAfterBurn(), "is no longer the folder this run opened"));
    EXPECT_EQ(readFile(burned + "/VIDEO_TS/VTS_01_1.VOB"), "the user's disc");
    EXPECT_EQ(readFile(burned + ".moved/VIDEO_TS/VTS_01_1.VOB"), "burned");
}

// The authoring program cuts names longer than its buffers and writes elsewhere: such a
// folder is refused before anything is made.
TEST(OutputFolderRules, AnOutputPathTheAuthoringProgramCannotTakeIsRefused) {
    TempDir dir;
    std::string deep = dir.path();
    while (deep.size() < 3000)
        deep += "/" + std::string(140, 'd');
    Compilation compilation(deep, {}, dir.path());
    const std::string refusal = compilation.open();
    EXPECT_TRUE(contains(refusal, "bytes; the authoring program (dvdauthor) takes at most 960"))
        << refusal;
    EXPECT_FALSE(fileExists(dir.file(std::string(140, 'd'))));
    std::string fits = dir.path();
    while (fits.size() < 900)
        fits += "/" + std::string(100, 'f');
    Compilation fitting(fits, {}, dir.path());
    EXPECT_EQ(fitting.open(), "");
}

TEST(OutputFolderRules, OnlyDvdFoldersOfTheWorkingFolderAreRemovedAfterABurn) {
    TempDir dir;
    createDirectoryTree(dir.file("work/disc/VIDEO_TS"));
    createDirectoryTree(dir.file("elsewhere/disc/VIDEO_TS"));
    createDirectoryTree(dir.file("work/mixed/VIDEO_TS"));
    writeFile(dir.file("work/mixed/photo.jpg"), "p");
    EXPECT_EQ(removalAfterBurnRefusal(dir.file("work/disc"), dir.file("work")), "");
    EXPECT_NE(removalAfterBurnRefusal(dir.file("elsewhere/disc"), dir.file("work")), "");
    EXPECT_NE(removalAfterBurnRefusal(dir.file("work/mixed"), dir.file("work")), "");
    EXPECT_NE(removalAfterBurnRefusal(dir.file("work"), dir.file("work")), "");
}

TEST(OutputFolderRules, InputsMustBeRegularFiles) {
    TempDir dir;
    writeFile(dir.file("video.mp4"), "v");
    ASSERT_EQ(mkfifo(dir.file("fifo.mp4").c_str(), 0600), 0);
    EXPECT_EQ(inputProblem(dir.file("video.mp4")), "");
    for (const std::string& path :
         {dir.file("fifo.mp4"), std::string("/dev/null"), dir.path(), dir.file("missing.mp4")})
        EXPECT_NE(inputProblem(path), "") << path;
}

// A run killed with SIGKILL leaves its FIFO folder; the next run removes such folders of
// this user whose owner has gone, and no others.
TEST(RunFolders, FoldersOfKilledRunsAreRemovedByTheNextRun) {
    TempDir dir;
    ScopedEnvironment environment;
    environment.set("TMPDIR", dir.path());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed with its folder made: the folder stays, its owner is gone.
        PipeFolder folder;
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(runFoldersIn(dir.path()), 1);
    createDirectoryTree(dir.file("mavora-run-noowner")); // not ours to judge: stays
    PipeFolder living;
    ASSERT_TRUE(living.valid());
    {
        PipeFolder another; // a living run's folder is never taken for an abandoned one
        EXPECT_TRUE(isDirectory(living.path()));
    }
    EXPECT_TRUE(isDirectory(dir.file("mavora-run-noowner")));
    EXPECT_EQ(runFoldersIn(dir.path()), 2); // the living run and the one without owner
}

class RunSafetyCommand : public CliFixture {
protected:
    void setWorkingFolder(const std::string& folder) const {
        createDirectoryTree(home.file("config/pellund/Mavora"));
        writeFile(home.file("config/pellund/Mavora/settings.ini"),
                  "[Encoding]\r\nworkingFolder=" + folder + "\r\n");
    }
};

TEST_F(RunSafetyCommand, ForceNeverRemovesAFolderThatIsNotADvdFolder) {
    const std::string clip = media.file("Holiday/holiday.mp4");
    createDirectoryTree(media.file("Holiday"));
    makeVideo(clip, "testsrc2=size=160x120:rate=25", 1);
    writeFile(media.file("Holiday/notes.txt"), "notes");
    createDirectoryTree(media.file("Music"));
    writeFile(media.file("Music/song.mp3"), "la");
    for (const std::string& output : {media.file("Holiday"), media.file("Music")}) {
        const RunResult result = cli({"convert", "--force", "--output", output, clip});
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_TRUE(contains(result.output, "The folder " + output)) << result.output;
    }
    EXPECT_EQ(readFile(media.file("Holiday/notes.txt")), "notes");
    EXPECT_TRUE(fileExists(clip));
    EXPECT_EQ(readFile(media.file("Music/song.mp3")), "la");
}

TEST_F(RunSafetyCommand, ADotTitleStaysInTheWorkingFolder) {
    setWorkingFolder(home.file("work/docs"));
    createDirectoryTree(home.file("work/VIDEO_TS"));
    writeFile(home.file("work/VIDEO_TS/VIDEO_TS.IFO"), "someone else's disc");
    const std::string clip = media.file("...mp4");
    makeVideo(clip, "testsrc2=size=160x120:rate=25", 1);
    const RunResult result = cli({"convert", "--force", clip});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(fileExists(home.file("work/docs/DVD/VIDEO_TS/VIDEO_TS.IFO"))) << result.output;
    EXPECT_EQ(readFile(home.file("work/VIDEO_TS/VIDEO_TS.IFO")), "someone else's disc");
}

TEST_F(RunSafetyCommand, ASecondRunIntoTheSameFolderIsRefusedAtOnce) {
    const std::string clip = media.file("clip.mp4");
    makeVideo(clip, "testsrc2=size=160x120:rate=25", 1);
    Compilation first(media.file("dvd"), {clip}, home.path());
    ASSERT_EQ(first.open(), "");
    const RunResult result = cli({"convert", "--force", "--output", media.file("dvd"), clip});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.output, "Another run is writing into")) << result.output;
    EXPECT_FALSE(fileExists(media.file("dvd/VIDEO_TS")));
}

// A download that stopped half way: its index promises 8 seconds, its data ends near 3.
TEST_F(RunSafetyCommand, AVideoCutShortFailsTheRunAndItsFolderGoes) {
    const std::string whole = media.file("whole.mp4");
    makeVideo(whole, "testsrc2=size=160x120:rate=25", 8, true, {"-movflags", "+faststart"});
    const std::string cut = media.file("cut.mp4");
    const std::string bytes = readFile(whole);
    writeFile(cut, bytes.substr(0, bytes.size() * 4 / 10));
    const RunResult result = cli({"convert", "--output", media.file("dvd"), cut});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_TRUE(contains(result.output, "cut.mp4\" ended after")) << result.output;
    EXPECT_TRUE(contains(result.output, "should last 8.0 s")) << result.output;
    EXPECT_FALSE(contains(result.output, "Convertion terminated")) << result.output;
    EXPECT_FALSE(fileExists(media.file("dvd")));
}

// A TV recording whose time stamps jump by an hour between its two parts: it lasts what its
// parts last, all of it is encoded, and that is no cut, though the span of its time stamps
// is an hour longer.
TEST_F(RunSafetyCommand, ARecordingWhoseTimeJumpsIsWhole) {
    std::string recording;
    for (const char* offset : {"0", "3600"}) {
        const std::string part = media.file(std::string("part") + offset + ".ts");
        makeVideo(part, "testsrc2=size=160x120:rate=25", 4, true,
                  {"-c:v", "mpeg2video", "-c:a", "mp2", "-output_ts_offset", offset});
        recording += readFile(part);
    }
    writeFile(media.file("recording.ts"), recording);
    // It plays for its parts, not for the hour between them.
    const RunResult probed = cli({"probe", media.file("recording.ts")});
    EXPECT_TRUE(contains(probed.output, "Duration : 0 hour 0 minute 8 seconds")) << probed.output;
    const RunResult result =
        cli({"convert", "--output", media.file("dvd"), media.file("recording.ts")});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_FALSE(contains(result.output, "cut short")) << result.output;
    EXPECT_NEAR(readDvd(media.file("dvd")).lengthSeconds, 8.0, 1.0);
}

// The span of such time stamps is no length, but a file cut since its probe is still cut.
TEST_F(RunSafetyCommand, AShortEncodingOfAFileWhoseTimeMayJumpIsCutOnlyIfTheFileChanged) {
    const std::string path = media.file("recording.ts");
    writeFile(path, std::string(1000, 'x'));
    ILDVDAuthorMovie movie(path);
    movie.videoDuration = 3608.0;
    movie.videoFileBytes = 1000;
    const struct {
        const char* name;
        bool timeMayJump;
        std::string bytes;
        bool cut;
    } cases[] = {
        {"jumping, as probed", true, std::string(1000, 'x'), false},
        {"jumping, cut since", true, std::string(400, 'x'), true},
        {"continuous, as probed", false, std::string(1000, 'x'), true},
    };
    for (const auto& c : cases) {
        movie.videoTimeMayJump = c.timeMayJump;
        writeFile(path, c.bytes);
        EXPECT_EQ(encodingShortfall(&movie, 8.0).has_value(), c.cut) << c.name;
        EXPECT_FALSE(encodingShortfall(&movie, 3600.0).has_value()) << c.name;
    }
}

// A backslash is part of a name: a failed run into 'Photos\2019' or 'Music\..' removes only
// the folder it made under that name, never Photos/2019 or the folder above Music.
TEST_F(RunSafetyCommand, AFailedRunIntoABackslashNameRemovesOnlyItsOwnFolder) {
    const std::string whole = media.file("whole.mp4");
    makeVideo(whole, "testsrc2=size=160x120:rate=25", 8, true, {"-movflags", "+faststart"});
    const std::string cut = media.file("clip.mp4");
    const std::string bytes = readFile(whole);
    writeFile(cut, bytes.substr(0, bytes.size() * 4 / 10));
    createDirectoryTree(media.file("Photos/2019"));
    writeFile(media.file("Photos/2019/pic.jpg"), "picture");
    createDirectoryTree(media.file("Music"));
    writeFile(media.file("Music/song.mp3"), "la");
    for (const std::string output : {"Photos\\2019", "Music\\..", "..\\..\\x", "a\nb"}) {
        const RunResult result = cli({"convert", "--output", media.file(output), cut});
        EXPECT_EQ(result.status, 1) << output << result.output;
        EXPECT_FALSE(fileExists(media.file(output))) << output;
        EXPECT_EQ(readFile(media.file("Photos/2019/pic.jpg")), "picture") << output;
        EXPECT_EQ(readFile(media.file("Music/song.mp3")), "la") << output;
        EXPECT_EQ(readFile(cut), bytes.substr(0, bytes.size() * 4 / 10)) << output;
        EXPECT_TRUE(fileExists(whole)) << output;
    }
}

// The user's folder put in place of the output folder while the run goes on is left alone.
TEST_F(RunSafetyCommand, AnOutputFolderSwappedDuringTheRunIsLeftAlone) {
    const std::string whole = media.file("whole.mp4");
    makeVideo(whole, "testsrc2=size=160x120:rate=25", 8, true, {"-movflags", "+faststart"});
    const std::string cut = media.file("clip.mp4");
    const std::string bytes = readFile(whole);
    writeFile(cut, bytes.substr(0, bytes.size() * 4 / 10));
    const std::string output = media.file("Photos\\2019");
    auto child = ChildProcess::start(
        {{binFolder() + "/mavora-cli", "convert", "--output", output, cut}, environment(), true});
    ASSERT_TRUE(child);
    // Swapped as soon as the authoring program has begun writing into it.
    std::string seen;
    char buffer[4096];
    while (!fileExists(output + "/VIDEO_TS")) {
        const ssize_t count = read(child->outputFd(), buffer, sizeof buffer);
        ASSERT_GT(count, 0) << "the run ended before it wrote anything: " << seen;
        seen.append(buffer, static_cast<size_t>(count));
    }
    ASSERT_EQ(rename(output.c_str(), media.file("moved").c_str()), 0);
    // The user's own DVD folder, which the folder rules alone would let go.
    createDirectoryTree(output + "/VIDEO_TS");
    writeFile(output + "/VIDEO_TS/VTS_02_1.VOB", "the user's disc");
    while (read(child->outputFd(), buffer, sizeof buffer) > 0) {
    }
    EXPECT_EQ(child->wait(), 1);
    EXPECT_EQ(readFile(output + "/VIDEO_TS/VTS_02_1.VOB"), "the user's disc");
}

// The temporary folder and the log's folder are the ones the environment names; when they
// cannot be used, the message names them and what is wrong.
TEST_F(RunSafetyCommand, AnUnusableTemporaryOrStateFolderIsNamed) {
    const std::string clip = media.file("clip.mp4");
    makeVideo(clip, "testsrc2=size=160x120:rate=25", 1);
    writeFile(home.file("a-file"), "x");
    const auto run = [&](const std::string& variable, const std::string& value) {
        std::vector<std::string> arguments = {binFolder() + "/mavora-cli", "convert", "--output",
                                              media.file("dvd-" + variable), clip};
        std::vector<std::string> changed = environment();
        for (std::string& entry : changed)
            if (entry.rfind(variable + "=", 0) == 0)
                entry = variable + "=" + value;
        return runProgram(arguments, changed);
    };
    for (const std::string& value : {home.file("a-file"), home.file("missing")}) {
        const RunResult result = run("TMPDIR", value);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_TRUE(contains(result.output, "in the temporary folder " + value + ": "))
            << result.output;
        EXPECT_FALSE(contains(result.output, "in /tmp")) << result.output;
        EXPECT_FALSE(fileExists(media.file("dvd-TMPDIR"))) << result.output;
    }
    const RunResult unlogged = run("XDG_STATE_HOME", home.file("a-file"));
    EXPECT_EQ(unlogged.status, 0) << unlogged.output;
    EXPECT_TRUE(contains(unlogged.output, "warning: The run log " + home.file("a-file") +
                                              "/pellund/Mavora/mavora-cli.log cannot be written: " +
                                              home.file("a-file") + " is not a folder"))
        << unlogged.output;
}

TEST_F(RunSafetyCommand, NonRegularFilesAreRefusedAtOnce) {
    ASSERT_EQ(mkfifo(media.file("fifo.mp4").c_str(), 0600), 0);
    const std::string socketPath = media.file("socket.mp4");
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const std::string& input :
         {media.file("fifo.mp4"), socketPath, std::string("/dev/zero")}) {
        const RunResult result = cli({"convert", "--output", media.file("dvd"), input});
        EXPECT_EQ(result.status, 1) << input << result.output;
        EXPECT_TRUE(contains(result.output, "not a regular file")) << result.output;
    }
    close(listening);
    EXPECT_FALSE(fileExists(media.file("dvd")));
}

TEST_F(RunSafetyCommand, ARunLogThatIsAFifoDoesNotHoldUpTheStart) {
    const std::string clip = media.file("clip.mp4");
    makeVideo(clip, "testsrc2=size=160x120:rate=25", 1);
    createDirectoryTree(home.file("state/pellund/Mavora"));
    ASSERT_EQ(mkfifo(home.file("state/pellund/Mavora/mavora-cli.log").c_str(), 0600), 0);
    auto child = ChildProcess::start(
        {{binFolder() + "/mavora-cli", "convert", "--output", media.file("dvd"), clip},
         environment(),
         true});
    ASSERT_TRUE(child);
    const auto status = child->waitFor(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "the run waited for a reader of its log";
    EXPECT_EQ(*status, 0);
}

TEST_F(RunSafetyCommand, ALabelTooLongIsRefusedBeforeAnythingStarts) {
    std::string label;
    for (int i = 0; i < 17; ++i)
        label += "\xc3\xa9";
    const RunResult result = cli({"convert", "--burn", "--iso", media.file("disc.iso"), "--label",
                                  label, "--output", media.file("dvd"), media.file("none.mp4")});
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_TRUE(contains(result.output, "at most 32 bytes")) << result.output;
}

// Ctrl-C, kill and a closed terminal all stop the run the same way: every program ends, the
// FIFOs and the run folder go, and so does the DVD folder the run had made.
TEST_F(RunSafetyCommand, StopSignalsCancelTheRunAndLeaveNothing) {
    const std::string clip = media.file("long.mp4");
    makeVideo(clip, "testsrc2=size=320x240:rate=25", 30);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        auto child = ChildProcess::start(
            {{binFolder() + "/mavora-cli", "convert", "--output", media.file("dvd"), clip},
             environment(),
             true});
        ASSERT_TRUE(child);
        std::string output;
        readOutputUntil(*child, "%]", output);
        const auto status = interruptAndDrain(*child, signal, output);
        ASSERT_TRUE(status.has_value()) << output;
        EXPECT_EQ(*status, 130) << strsignal(signal) << output;
        EXPECT_EQ(runFoldersIn(home.path()), 0) << strsignal(signal);
        EXPECT_EQ(processesMentioning(media.file("long.mp4")), 0) << strsignal(signal);
        EXPECT_FALSE(fileExists(media.file("dvd"))) << strsignal(signal);
    }
}

} // namespace
