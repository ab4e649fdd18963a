// Every wait of a run has an end and every end a reason: what a run waits for that is taken
// from under it ends the run with a report, and a stop signal still stops it.

#include "platform/ChildProcess.h"
#include "platform/MadeEntry.h"
#include "platform/Paths.h"
#include "tests/support/CliFixture.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>

using namespace mavora;
using namespace mavora::test;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class EveryWaitEnds : public CliFixture {};

// The authoring program finds the second video's pipe gone ("opening input video file ...
// No such file or directory"); the relays waiting for it end too, and the run with them.
TEST_F(EveryWaitEnds, ARunWhosePipeFolderIsRemovedEndsNamingIt) {
    const std::string clip = media.file("clip.mp4");
    makeVideo(clip, "testsrc2=size=320x240:rate=25", 8);
    auto child = ChildProcess::start(
        {{binFolder() + "/mavora-cli", "convert", "--output", media.file("dvd"), clip, clip},
         environment(),
         true});
    ASSERT_TRUE(child);
    std::string output;
    readOutputUntil(*child, "%]", output);
    std::string runFolder;
    for (const std::string& name : entryNames(openFolder(home.path()).get()))
        if (name.rfind("mavora-run-", 0) == 0)
            runFolder = home.file(name);
    ASSERT_FALSE(runFolder.empty()) << output;
    ASSERT_EQ(runProgram({"rm", "-rf", runFolder}).status, 0);
    char buffer[4096];
    ssize_t count;
    while ((count = read(child->outputFd(), buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(count));
    const auto status = child->waitFor(std::chrono::seconds(60));
    if (!status)
        kill(child->pid(), SIGKILL);
    ASSERT_TRUE(status) << "the run waited for ever: " << output;
    EXPECT_EQ(*status, 1) << output;
    EXPECT_TRUE(contains(output, "The folder of the run's pipes " + runFolder +
                                     " was removed while the run went on."))
        << output;
    EXPECT_FALSE(fileExists(media.file("dvd")));
}

} // namespace
