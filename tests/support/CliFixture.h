#pragma once
// A suite that runs mavora-cli as a user runs it, in a private home: its state, settings and
// temporary files stay in `home`; test videos go into `media`.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace mavora::test {

class CliFixture : public ::testing::Test {
protected:
    std::vector<std::string> environment() const {
        return {"XDG_STATE_HOME=" + home.file("state"), "XDG_CONFIG_HOME=" + home.file("config"),
                "HOME=" + home.path(), "TMPDIR=" + home.path()};
    }
    RunResult cli(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), binFolder() + "/mavora-cli");
        return runProgram(arguments, environment());
    }

    TempDir home;
    TempDir media;
};

} // namespace mavora::test
