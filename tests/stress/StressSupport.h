#pragma once
// What the stress tests share: an engine in a private home and temporary folder, its
// reports, and counts of what a run might leave behind (processes, run folders, FIFOs).

#include "engine/Mavora.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>

namespace mavora::test {

// FIFOs anywhere below `folder`.
int fifosBelow(const std::string& folder);

// Counts the ends a run reports.
struct RunReports {
    std::mutex mutex;
    int finished = 0;
    int cancelled = 0;
    bool ok = false;
    std::string text;

    void attach(Mavora& engine);
    int ends() {
        std::lock_guard lock(mutex);
        return finished + cancelled;
    }
};

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string temporaryFolder() const { return home.file("tmp"); }
    // Nothing of any run is left: no program, no run folder, no FIFO.
    void expectNothingLeft(const std::string& when);
    // Runs a conversion of the list into `output` to its end.
    void convert(const std::string& output);

    TempDir home;
    TempDir media;
    std::unique_ptr<Mavora> engine;
    RunReports reports;
};

} // namespace mavora::test
