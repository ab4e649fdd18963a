// File and folder names that a shell or an option parser would take apart: each passes
// through the probe and the conversion, in the engine and in mavora-cli, and through the
// burn into an image, as one argument.

#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/Paths.h"
#include "tests/burn/BurnSupport.h"
#include "tests/support/EngineFixture.h"

#include <algorithm>
#include <mutex>
#include <unistd.h>

using namespace mavora;
using namespace mavora::test;

namespace {

// Quotes of both kinds, a quote after a backslash, command substitutions, shell operators,
// a tab and a newline, non-ASCII letters, and a leading '-' (given as a relative path, so
// the programs see it at the start of the argument).
const std::string hostileName = "-x \"dq\" 'sq' \\\" $(touch pwned) `touch pwned` ;&|<>*\t"
                                "line\ntwo \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.mp4";
const std::string hostileFolder = "-o \"out\" $(touch pwned)\n\\ \xC3\xA9";
const std::string hostileImage = "-V \"img\" `touch pwned`\n.iso";
const std::string hostileLabel = "\"$(id)\" 'x' -o";

// Runs with the working folder changed to `folder` for the scope.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) : previous_(getcwd(nullptr, 0)) {
        EXPECT_EQ(chdir(folder.c_str()), 0);
    }
    ~WorkingFolder() {
        EXPECT_EQ(chdir(previous_), 0);
        std::free(previous_);
    }

private:
    char* previous_;
};

class HostileName : public EngineFixture {};

} // namespace

TEST_F(HostileName, PassesThroughTheEngineAsOneArgument) {
    makeVideo(media.file(hostileName), "testsrc2=size=160x120:rate=25", 1);
    {
        WorkingFolder inMedia(media.path());
        engine->addMovie(hostileName);
        ASSERT_EQ(engine->movieCount(), 1u);
        EXPECT_GT(engine->movie(0).videoDuration, 0.5);
        EXPECT_EQ(engine->moviePath(0), hostileName);

        // Every program started, as the system gets its arguments.
        std::mutex mutex;
        std::vector<std::vector<std::string>> started;
        ChildProcess::observeStarts([&](const std::vector<std::string>& arguments) {
            std::lock_guard lock(mutex);
            started.push_back(arguments);
        });
        convert(hostileFolder);
        ChildProcess::observeStarts(nullptr);
        EXPECT_TRUE(reports.ok) << reports.text;
        const auto startedAs = [&](const std::string& program) {
            std::vector<std::vector<std::string>> found;
            for (const auto& arguments : started)
                if (fileNamePart(arguments.front()) == program)
                    found.push_back(arguments);
            return found;
        };
        const auto encoders = startedAs("ffmpeg");
        ASSERT_EQ(encoders.size(), 1u);
        EXPECT_EQ(encoders[0][1], "-i");
        EXPECT_EQ(encoders[0][2], hostileName);
        const auto authoring = startedAs("dvdauthor");
        ASSERT_EQ(authoring.size(), 1u);
        EXPECT_EQ(authoring[0][1], "-o");
        EXPECT_EQ(authoring[0][2], "."); // it starts in the held folder
    }
    EXPECT_TRUE(readDvd(media.file(hostileFolder + "/VIDEO_TS")).readable);
    EXPECT_FALSE(fileExists(media.file("pwned")));
}

TEST_F(HostileName, PassesThroughMavoraCliAsOneArgument) {
    makeVideo(media.file(hostileName), "testsrc2=size=160x120:rate=25", 1);
    const std::vector<std::string> environment = {
        "XDG_STATE_HOME=" + home.file("state"), "XDG_CONFIG_HOME=" + home.file("config"),
        "HOME=" + home.path(), "TMPDIR=" + temporaryFolder(),
        // The disc image writer with its blank disc, as a user without a writer has it.
        "MAVORA_VIRTUAL_MEDIUM=", "MAVORA_IMAGE="};
    // env -C starts mavora-cli in the media folder, so the name is given as it stands.
    const auto cli = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(),
                         {"/usr/bin/env", "-C", media.path(), binFolder() + "/mavora-cli"});
        return runProgram(arguments, environment);
    };

    const RunResult probe = cli({"probe", "--", hostileName});
    EXPECT_EQ(probe.status, 0) << probe.output;
    EXPECT_EQ(probe.output.find("Invalid"), std::string::npos) << probe.output;

    const RunResult convert =
        cli({"convert", "--output", media.file(hostileFolder), "--", hostileName});
    EXPECT_EQ(convert.status, 0) << convert.output;
    EXPECT_TRUE(readDvd(media.file(hostileFolder)).readable);

    // The folder burned into an image file by the disc image writer, with a label to match.
    const RunResult burn =
        cli({"burn", "--iso", hostileImage, "--label", hostileLabel, "--", hostileFolder});
    EXPECT_EQ(burn.status, 0) << burn.output;
    EXPECT_TRUE(readDvd(media.file(hostileImage)).readable) << burn.output;
    EXPECT_EQ(volumeId(media.file(hostileImage)), hostileLabel);
    EXPECT_FALSE(fileExists(media.file("pwned")));
}
