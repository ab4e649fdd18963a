#include "tests/support/HttpTestServer.h"
#include "version/ILOnlineVersion.h"

#include <chrono>
#include <gtest/gtest.h>

namespace mavora {
namespace {

using test::HttpAnswer;
using test::HttpTestServer;

const std::string headers = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";

ILOnlineVersion askServer(const std::string& hostAndPort) {
    return ILOnlineVersion(hostAndPort, versionFilePath, versionAgent);
}

// One answer of the server, the version text expected from it, and whether the program's own
// version is older than that. The name labels a failure.
struct AnswerCase {
    const char* name;
    HttpAnswer answer;
    const char* online;
    bool newerThanOwn;
};

// Only a 200 answer read to its end, whose body is a well-formed version, gives a version.
TEST(ILOnlineVersion, ReadsTheVersionFromTheBodyOfTheWholeAnswer) {
    // These 4100 characters alone push the empty line and the body past the first 4096 bytes of
    // the answer.
    const std::string padding = "X-Padding: " + std::string(4100, 'a') + "\r\n";
    std::string fullBuffer = headers + "0.7.0.12";
    fullBuffer.insert(17, "X-Fill: " + std::string(4096 - fullBuffer.size() - 10, 'b') + "\r\n");
    ASSERT_EQ(fullBuffer.size(), 4096u);
    const std::string serverError = "HTTP/1.0 500 Internal Server Error\r\n\r\n";

    const AnswerCase cases[] = {
        {"newer release", {headers + "0.7.0.0"}, "0.7.0.0", true},
        {"equal", {headers + "0.6.0.0"}, "0.6.0.0", false},
        {"newer build", {headers + "0.6.0.1"}, "0.6.0.1", true},
        {"older", {headers + "0.5.9.9"}, "0.5.9.9", false},
        {"trailing line end and text", {headers + "0.7.0.0\r\nGet it now!\r\n"}, "0.7.0.0", true},
        {"headers ended by LF alone",
         {"HTTP/1.0 200 OK\nContent-Type: text/plain\n\n0.7.0.0"},
         "0.7.0.0",
         true},
        // Answers that come in pieces are read to their end.
        {"body 50 ms after the headers",
         {headers + "0.7.0.0", headers.size(), false, 50},
         "0.7.0.0",
         true},
        {"empty line 50 ms after the rest",
         {headers + "0.7.0.0", headers.size() - 2, false, 50},
         "0.7.0.0",
         true},
        {"version split in two",
         {headers + "0.7.0.12", headers.size() + 6, false, 50},
         "0.7.0.12",
         true},
        {"headers longer than 4 KiB",
         {"HTTP/1.0 200 OK\r\n" + padding + "\r\n0.7.0.0"},
         "0.7.0.0",
         true},
        {"last byte beyond 4 KiB", {fullBuffer}, "0.7.0.12", true},
        // No version.
        {"server error with a version as its body", {serverError + "9.9.9.9"}, "0.0.0.0", false},
        {"error page",
         {"HTTP/1.0 404 Not Found\r\n\r\n<html>Apache/2.4.57 (Debian) Port 80</html>"},
         "0.0.0.0",
         false},
        {"part above 65535", {headers + "65537.0.0.0"}, "0.0.0.0", false},
        {"signs, huge and hexadecimal parts",
         {headers + "-1.99999999999.0x10.7"},
         "0.0.0.0",
         false},
        {"two parts only", {headers + "1.0"}, "0.0.0.0", false},
        {"nothing after the third dot", {headers + "0.7.0."}, "0.0.0.0", false},
        {"no empty line", {"HTTP/1.0 200 OK\r\n0.7.0.0"}, "0.0.0.0", false},
        {"empty answer", {""}, "0.0.0.0", false},
        {"answer larger than any version file",
         {headers + "0.7.0.0\r\n" + std::string(70000, 'x')},
         "0.0.0.0",
         false},
        {"answer that does not end in time",
         {headers + "0.7.0.0", headers.size(), false, 20000},
         "0.0.0.0",
         false},
    };
    const ILVersion own;
    for (const auto& [name, answer, online, newer] : cases) {
        HttpTestServer server(answer);
        const ILOnlineVersion version = askServer(server.hostAndPort());
        EXPECT_EQ(version.text(), online) << name;
        EXPECT_EQ(own.isOlderThan(version), newer) << name;
        // One request for each look-up: a bad or late answer is not asked for again.
        EXPECT_EQ(server.requests().size(), 1u) << name;
    }
}

TEST(ILOnlineVersion, SendsTheRequestBytesExactly) {
    HttpTestServer server({headers + "0.7.0.0"});
    const ILOnlineVersion version = askServer(server.hostAndPort());
    ASSERT_EQ(version.text(), "0.7.0.0");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Compares the whole request, so the order of the headers, the missing blank after "Host:" and
    // the closing empty line all count. The host is sent with its port, just as it was given.
    EXPECT_EQ(requests[0], "GET /software/version/zavodedovi.txt HTTP/1.0\r\n"
                           "Host:" +
                               server.hostAndPort() +
                               "\r\n"
                               "Accept: */*\r\n"
                               "User-Agent: pellund online versioning\r\n"
                               "\r\n");
}

// Builds the request without a connection; a host given without a port appears without one.
TEST(ILOnlineVersion, RequestOfTheMakersServer) {
    EXPECT_EQ(onlineVersionRequest("www.example.com", versionFilePath, versionAgent),
              "GET /software/version/zavodedovi.txt HTTP/1.0\r\nHost:www.example.com\r\n"
              "Accept: */*\r\nUser-Agent: pellund online versioning\r\n\r\n");
}

TEST(ILOnlineVersion, EndsQuietlyAsUnknownWhenNoServerAnswers) {
    // Lives outside the loop so that its requests can still be examined after all the cases have
    // run.
    HttpTestServer silent({"", std::string::npos, true});
    test::RefusingPort refusing;
    // The failures come at different stages: no answer after connecting, no connection, no address
    // for the name, and host texts that cannot be used. The top-level domain "invalid" is
    // reserved, so that name does not resolve on the public DNS.
    const std::pair<const char*, std::string> cases[] = {
        {"server that never answers", silent.hostAndPort()},
        {"refused connection", refusing.hostAndPort()},
        {"name that does not resolve", "no-such-host.invalid"},
        {"port that is no number", "127.0.0.1:http"},
        {"empty host", ""},
    };
    for (const auto& [name, hostAndPort] : cases) {
        const auto start = std::chrono::steady_clock::now();
        const ILOnlineVersion version = askServer(hostAndPort);
        // Only a bound that no hang could meet; the real limits are a few seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << name;
        EXPECT_TRUE(version.isUnknown()) << name;
    }
    // The silent server was reached and asked; it just never answered.
    const auto requests = silent.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET /software/version/zavodedovi.txt HTTP/1.0\r\n"));
}

} // namespace
} // namespace mavora
