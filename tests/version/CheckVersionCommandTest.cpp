#include "tests/support/HttpTestServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace mavora::test {
namespace {

const std::string headers = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";

RunResult checkVersion(const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {binFolder() + "/mavora-cli", "check-version"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return runProgram(arguments);
}

// Line ends at the end are dropped first, or the last line would be empty: "a\nb\n" gives "b".
std::string lastLine(const std::string& output) {
    std::string text = output;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const auto lineStart = text.rfind('\n');
    return lineStart == std::string::npos ? text : text.substr(lineStart + 1);
}

TEST(CheckVersionCommand, PrintsBothVersionsAndTheVerdictLast) {
    struct Case {
        std::string body;
        std::string last;
        int status;
    };
    const Case cases[] = {
        {"0.7.0.0\r\n", "own 0.6.0.0 online 0.7.0.0 newer", 0},
        {"0.6.0.0", "own 0.6.0.0 online 0.6.0.0 not newer", 0},
        {"0.7.0.", "own 0.6.0.0 online 0.0.0.0 not newer", 1},
    };
    for (const Case& c : cases) {
        // A new server for each case, so that the request count below belongs to this run alone.
        HttpTestServer server({headers + c.body});
        const RunResult result = checkVersion({"--host", server.hostAndPort()});
        EXPECT_EQ(result.status, c.status) << result.output;
        EXPECT_EQ(lastLine(result.output), c.last) << result.output;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_TRUE(requests[0].starts_with("GET /software/version/zavodedovi.txt HTTP/1.0\r\n"
                                            "Host:" +
                                            server.hostAndPort() + "\r\n"))
            << requests[0];
    }
}

TEST(CheckVersionCommand, RefusedConnectionGivesAnUnknownOnlineVersion) {
    RefusingPort refusing;
    const RunResult result = checkVersion({"--host", refusing.hostAndPort()});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_EQ(lastLine(result.output), "own 0.6.0.0 online 0.0.0.0 not newer");
}

TEST(CheckVersionCommand, HelpAndBadUsage) {
    const RunResult help = checkVersion({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: mavora-cli check-version [--host HOST[:PORT]]"),
              std::string::npos)
        << help.output;

    // Status 2 sets bad usage apart from the 1 of an unknown online version, and without " online
    // " no verdict was printed. The first element spells out its type so that the braced list has
    // one to deduce.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--host"}, {"--port", "80"}, {"extra"}}) {
        const RunResult bad = checkVersion(options);
        EXPECT_EQ(bad.status, 2) << bad.output;
        EXPECT_EQ(bad.output.find(" online "), std::string::npos) << bad.output;
    }
}

} // namespace
} // namespace mavora::test
