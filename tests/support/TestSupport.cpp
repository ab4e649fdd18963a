#include "tests/support/TestSupport.h"

#include "platform/ChildProcess.h"
#include "platform/Paths.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace mavora::test {

TempDir::TempDir() {
    std::string pattern = "/tmp/mavora-test-XXXXXX";
    if (const char* base = std::getenv("TMPDIR"); base && *base)
        pattern = std::string(base) + "/mavora-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot make a temporary folder";
    path_ = pattern;
}

TempDir::~TempDir() { deletePath(path_); }

std::string toolsFolder() { return MAVORA_TEST_TOOLS_DIR; }
std::string binFolder() { return MAVORA_TEST_BIN_DIR; }
std::string testSourceFolder() { return MAVORA_TEST_SOURCE_DIR; }

RunResult runProgram(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment) {
    RunResult result;
    auto child = ChildProcess::start({arguments, environment, true});
    if (!child)
        return result;
    char buffer[4096];
    ssize_t count;
    while ((count = read(child->outputFd(), buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(count));
    result.status = child->wait();
    return result;
}

void makeVideo(const std::string& path, const std::string& videoSource, double seconds,
               bool withAudio, const std::vector<std::string>& extraOptions) {
    std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-v", "error", "-y",
                                          "-f", "lavfi", "-i", videoSource};
    if (withAudio)
        arguments.insert(arguments.end(),
                         {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"});
    arguments.insert(arguments.end(), {"-t", std::to_string(seconds)});
    arguments.insert(arguments.end(), extraOptions.begin(), extraOptions.end());
    arguments.push_back(path);
    const RunResult result = runProgram(arguments);
    ASSERT_EQ(result.status, 0) << "ffmpeg could not make " << path << ":\n" << result.output;
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
}

} // namespace mavora::test
