/*
 * Gives each test an engine whose state, settings and temporary files lie in folders of its own,
 * then checks that its runs left nothing there. SetUp points the environment at those folders
 * before it creates the engine; TearDown destroys the engine before it counts what remains.
 */
#include "tests/support/EngineFixture.h"

#include "platform/Paths.h"

#include <cstdlib>
#include <ftw.h>
#include <sys/stat.h>

namespace mavora::test {

namespace {
// nftw() hands its callback no pointer of the caller's, so the count travels through this
// variable, one per thread, which fifosBelow() resets before each walk.
thread_local int fifoCount = 0;
int countFifo(const char*, const struct stat* status, int, FTW*) {
    if (S_ISFIFO(status->st_mode))
        ++fifoCount;
    return 0;
}
} // namespace

int fifosBelow(const std::string& folder) {
    fifoCount = 0;
    // FTW_PHYS keeps the walk from following symbolic links out of the folder.
    nftw(folder.c_str(), countFifo, 16, FTW_PHYS);
    return fifoCount;
}

void EngineFixture::SetUp() {
    setenv("XDG_STATE_HOME", home.file("state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
    // A temporary folder of our own, so that run folders and FIFOs can be counted.
    createDirectoryTree(temporaryFolder());
    setenv("TMPDIR", temporaryFolder().c_str(), 1);
    engine = std::make_unique<Mavora>(logTitle_);
    engine->setToolsFolder(toolsFolder());
    reports.attach(*engine);
}

void EngineFixture::TearDown() {
    engine.reset();
    expectNothingLeft("at the end");
    unsetenv("TMPDIR");
}

void EngineFixture::expectNothingLeft(const std::string& when) {
    EXPECT_EQ(processesMentioning(media.path()), 0) << when;
    EXPECT_EQ(runFoldersIn(temporaryFolder()), 0) << when;
    EXPECT_EQ(fifosBelow(temporaryFolder()), 0) << when;
    EXPECT_EQ(fifosBelow(media.path()), 0) << when;
}

void EngineFixture::convert(const std::string& output) {
    engine->setOutputFolder(output);
    engine->startConversion();
    engine->waitForConversion();
}

} // namespace mavora::test
