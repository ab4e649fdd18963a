// What mavora-cli prints: quiet by default (progress, warnings, errors, results), the
// programs' own lines with --verbose and always in the run log; options with a value take
// it after '=' too.

#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/support/CliFixture.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

using namespace mavora;
using namespace mavora::test;

namespace {

class TerminalOutput : public CliFixture {
protected:
    std::string log() const { return readFile(home.file("state/pellund/Mavora/mavora-cli.log")); }

    // Runs convert to its end, or interrupts it once `interruptAt` is printed.
    RunResult convert(std::vector<std::string> arguments, const std::string& interruptAt) const {
        arguments.insert(arguments.begin(), {binFolder() + "/mavora-cli", "convert"});
        if (interruptAt.empty())
            return runProgram(arguments, environment());
        auto child = ChildProcess::start({arguments, environment(), true});
        RunResult result;
        if (!child)
            return result;
        readOutputUntil(*child, interruptAt, result.output);
        result.status = interruptAndDrain(*child, SIGINT, result.output).value_or(-1);
        return result;
    }
};

// The words of the run's programs, which only --verbose shows.
bool hasProgramLine(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        for (const char* tag : {"Encoder : ", "Author : ", "[Enc] ", "[cdr] ", "[mkfs] "})
            if (startsWith(line, tag))
                return true;
    return false;
}

size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

} // namespace

TEST_F(TerminalOutput, QuietAndVerboseRuns) {
    // A newline in a name must not break the progress line.
    const std::string clip = media.file("two\nlines.mp4");
    makeVideo(clip, "testsrc2=size=160x120:rate=25", 2);
    const std::string longClip = media.file("long.mp4");
    // Long enough to be still encoding once its speed shows, however many encoders share it.
    makeVideo(longClip, "testsrc2=size=160x120:rate=25", 600, true, {"-preset", "ultrafast"});
    // A file cut short: its header still promises four seconds.
    const std::string cut = media.file("cut.mkv");
    makeVideo(cut, "testsrc2=size=320x240:rate=25", 4);
    const std::string whole = readFile(cut);
    writeFile(cut, whole.substr(0, whole.size() / 3));
    writeFile(media.file("notes.txt"), "not a video");

    struct Run {
        const char* name;
        std::vector<std::string> files;
        const char* interruptAt; // empty: runs to its end
        int status;
        std::vector<std::string> shown; // on the terminal in both forms
    };
    const std::vector<Run> runs = {
        {"success",
         {clip},
         "",
         0,
         {"[100%] ", "two\\nlines.mp4", "Convertion terminated", "DVD folder: "}},
        // The speed ("×4.1") shows once the run is a second old.
        {"cancel", {longClip}, "\u00d7", 130, {"\nCancelled.\n"}},
        {"failure", {cut}, "", 1, {"cut.mkv"}},
        {"bad file",
         {media.file("notes.txt")},
         "",
         1,
         {"notes.txt: Invalid video file format is not recognized by Mavora lite."}},
    };
    for (const Run& run : runs)
        for (const bool verbose : {false, true}) {
            SCOPED_TRACE(std::string(run.name) + (verbose ? ", verbose" : ", quiet"));
            const std::string output = media.file(std::string(run.name) + (verbose ? "-v" : ""));
            std::vector<std::string> arguments = {"--output", output};
            if (verbose)
                arguments.push_back("--verbose");
            arguments.push_back("--");
            arguments.insert(arguments.end(), run.files.begin(), run.files.end());
            const size_t logged = log().size();
            const RunResult result = convert(arguments, run.interruptAt);
            EXPECT_EQ(result.status, run.status) << result.output;
            for (const std::string& text : run.shown)
                EXPECT_TRUE(contains(result.output, text)) << text << "\n" << result.output;
            EXPECT_FALSE(contains(result.output, "\nlines.mp4")) << result.output;
            const bool encoded = run.status != 1 || std::string(run.name) == "failure";
            // The programs' lines: on the terminal with --verbose only, in the log always.
            EXPECT_EQ(hasProgramLine(result.output), verbose && encoded) << result.output;
            EXPECT_EQ(contains(log().substr(logged), "Encoder : "), encoded);
            if (run.status == 130) {
                // The cancel is told once, without the encoders' words about it. In the log,
                // an encoder that was still starting may say "Immediate exit requested" even
                // to a single signal, but none is signalled over and over.
                EXPECT_EQ(count(result.output, "Cancelled"), 1u) << result.output;
                EXPECT_FALSE(contains(result.output, "mavora-cli: ")) << result.output;
                for (const char* hurried : {"Immediate exit", "Received > 3"})
                    EXPECT_FALSE(contains(result.output, hurried)) << result.output;
                EXPECT_FALSE(contains(log().substr(logged), "Received > 3"));
            }
        }
}

// Every option with a value takes it after '=' as well, with the same effect; an empty
// value is refused in both forms, and a flag refuses a value.
TEST_F(TerminalOutput, EveryOptionTakesItsValueAfterAnEqualsSign) {
    const std::string clip = media.file("clip.mp4");
    makeVideo(clip, "testsrc2=size=160x120:rate=25", 1);
    writeFile(media.file("taken.iso"), "mine");
    const std::string tooLong(33, 'A');
    struct Case {
        std::vector<std::string> before; // the command and what comes before the option
        const char* option;
        std::string value; // one that is refused, with a message that shows it was taken
        std::vector<std::string> after;
    };
    const std::vector<std::string> convert = {"convert"};
    const std::vector<std::string> convertBurn = {"convert", "--burn"};
    const std::vector<Case> cases = {
        {convert, "--standard", "secam", {clip}},
        {convert, "--shape", "2:1", {clip}},
        {convert, "--quality", "best", {clip}},
        {convert, "--chapters", "31", {clip}},
        {convert, "--output", home.path(), {clip}},
        {convertBurn, "--device", "nowhere", {"--output", media.file("d1"), clip}},
        {convertBurn, "--iso", media.file("taken.iso"), {"--output", media.file("d2"), clip}},
        {convertBurn, "--speed", "fast", {clip}},
        {convertBurn, "--label", tooLong, {clip}},
        {{"burn"}, "--device", "nowhere", {media.path()}},
        {{"burn"}, "--iso", media.file("taken.iso"), {media.path()}},
        {{"burn"}, "--speed", "0", {media.path()}},
        {{"burn"}, "--label", tooLong, {media.path()}},
        // A port that refuses at once: the answer names the host it was given.
        {{"check-version"}, "--host", "127.0.0.1:1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.front() + " " + c.option);
        const auto run = [&](std::vector<std::string> option) {
            std::vector<std::string> arguments = c.before;
            arguments.insert(arguments.end(), option.begin(), option.end());
            arguments.insert(arguments.end(), c.after.begin(), c.after.end());
            return cli(arguments);
        };
        const RunResult apart = run({c.option, c.value});
        const RunResult joined = run({std::string(c.option) + "=" + c.value});
        EXPECT_NE(apart.status, 0) << apart.output;
        EXPECT_TRUE(contains(apart.output, c.value)) << apart.output;
        EXPECT_EQ(joined.status, apart.status);
        EXPECT_EQ(joined.output, apart.output);
        for (const auto& empty : {std::vector<std::string>{c.option, ""},
                                  std::vector<std::string>{std::string(c.option) + "="}}) {
            const RunResult refused = run(empty);
            EXPECT_EQ(refused.status, 2) << refused.output;
            EXPECT_TRUE(contains(refused.output, std::string(c.option) + " needs a value"))
                << refused.output;
        }
    }
    const RunResult flag = cli({"convert", "--force=yes", clip});
    EXPECT_EQ(flag.status, 2);
    EXPECT_TRUE(contains(flag.output, "--force takes no value")) << flag.output;

    // And a whole run written with '=' throughout.
    const RunResult run =
        cli({"convert", "--output=" + media.file("dvd"), "--chapters=0", "--standard=ntsc",
             "--burn", "--iso=" + media.file("dvd.iso"), "--label=EQUALS", clip});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readDvd(media.file("dvd.iso")).format, "NTSC");
    EXPECT_TRUE(contains(runProgram({"isoinfo", "-d", "-i", media.file("dvd.iso")}).output,
                         "Volume id: EQUALS\n"));
}

// The README's terminal example, run line by line as written, in a folder holding its two
// videos: what it says it makes is made.
TEST_F(TerminalOutput, TheReadmesExampleRunsAsWritten) {
    const std::string readme = readFile(testSourceFolder() + "/../README.md");
    const size_t marker = readme.find("<!-- example:");
    ASSERT_NE(marker, std::string::npos) << "the README's example is marked";
    const size_t start = readme.find("```sh\n", marker);
    const size_t end = readme.find("```", start + 6);
    ASSERT_NE(end, std::string::npos);
    std::istringstream lines(readme.substr(start + 6, end - start - 6));
    makeVideo(media.file("holiday.mp4"), "testsrc2=size=160x120:rate=25", 1);
    makeVideo(media.file("party.mkv"), "testsrc2=size=160x120:rate=25", 1);
    std::vector<std::string> environment = this->environment();
    environment.push_back("PATH=" + binFolder() + ":" + std::getenv("PATH"));
    std::string line;
    int commands = 0;
    while (std::getline(lines, line)) {
        ASSERT_TRUE(startsWith(line, "mavora-cli ")) << line;
        const RunResult run = runProgram(
            {"bash", "-c", "cd \"$1\" && " + line, "example", media.path()}, environment);
        EXPECT_EQ(run.status, 0) << line << "\n" << run.output;
        ++commands;
    }
    EXPECT_EQ(commands, 3);
    EXPECT_TRUE(readDvd(media.file("Summer")).readable);
    const DvdInfo image = readDvd(media.file("Summer.iso"));
    EXPECT_TRUE(image.readable) << image.report;
    // Both videos: two titles with the menu, or two chapters of one title.
    EXPECT_EQ(std::max(image.titles, image.chapters), 2) << image.report;
}
