#pragma once
// A suite that runs conversions in the engine: an engine in a private home and temporary
// folder, its reports, and counts of what a run might leave behind (processes, run folders,
// FIFOs).

#include "engine/Mavora.h"
#include "tests/support/RunReports.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>

namespace mavora::test {

// FIFOs anywhere below `folder`.
int fifosBelow(const std::string& folder);

class EngineFixture : public ::testing::Test {
protected:
    // `logTitle` names the suite in the run log.
    explicit EngineFixture(std::string logTitle = "stress-test") : logTitle_(std::move(logTitle)) {}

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

private:
    std::string logTitle_;
};

} // namespace mavora::test
