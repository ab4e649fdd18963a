#include "version/ILVersion.h"

#include <gtest/gtest.h>

namespace mavora {
namespace {

TEST(ILVersion, OwnVersionIsTheOneOfTheBuild) {
    const ILVersion own;
    // The first check ties the version to the build's macro, the second pins its value, so a new
    // version number needs a change here.
    EXPECT_EQ(own.text(), MAVORA_VERSION_TEXT);
    EXPECT_EQ(own.text(), "0.6.0.0");
}

struct ComparisonCase {
    ILVersion version;
    ILVersion other;
    bool older;
};

TEST(ILVersion, IsOlderThanComparesPartByPartAsUnsignedNumbers) {
    const ComparisonCase cases[] = {
        {{0, 6, 0, 0}, {0, 7, 0, 0}, true},  {{0, 7, 0, 0}, {0, 6, 0, 0}, false},
        {{0, 6, 0, 0}, {0, 6, 0, 0}, false}, {{0, 6, 0, 0}, {0, 6, 0, 1}, true},
        {{0, 6, 1, 0}, {0, 6, 0, 9}, false}, {{1, 0, 0, 0}, {0, 65535, 65535, 65535}, false},
        {{0, 0, 0, 0}, {0, 0, 0, 1}, true},  {{0, 0, 0, 0}, {0, 0, 0, 0}, false},
    };
    for (const auto& [version, other, older] : cases)
        EXPECT_EQ(version.isOlderThan(other), older) << version.text() << " vs " << other.text();
}

TEST(ParseVersionText, TakesOnlyFourDecimalPartsOfSixteenBits) {
    const std::pair<const char*, const char*> cases[] = {
        {"0.7.0.0", "0.7.0.0"},
        {"0.7.0.0\r\n", "0.7.0.0"},
        {"\r\n 0.7.0.0\r\nGet it now!", "0.7.0.0"},
        {"0.7.0.0 is out, get it now", "0.7.0.0"},
        {"65535.65535.65535.65535", "65535.65535.65535.65535"},
        {"00007.0.0.0", "7.0.0.0"},
        // Not a version: a part out of range, a sign, letters, blanks inside, a fifth part.
        {"65536.0.0.0", "0.0.0.0"},
        {"65537.0.0.0", "0.0.0.0"},
        {"99999999999.0.0.0", "0.0.0.0"},
        {"-1.99999999999.0x10.7", "0.0.0.0"},
        {"+2.0.0.0", "0.0.0.0"},
        {"1x.2y.3z.4w", "0.0.0.0"},
        {"0.7.0.0x", "0.0.0.0"},
        {" 1. 2.\t3.\n4", "0.0.0.0"},
        {"0.7.0.3.9", "0.0.0.0"},
        // Incomplete.
        {"1.0", "0.0.0.0"},
        {"0.7.0.", "0.0.0.0"},
        {"0.7.0", "0.0.0.0"},
        {"", "0.0.0.0"},
        {"0.7.0.\r\n", "0.0.0.0"},
        {"0..0.0", "0.0.0.0"},
        {"<html>Apache/2.4.57 (Debian) Server at www.pellund.com Port 80</html>", "0.0.0.0"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseVersionText(text).text(), expected) << '"' << text << '"';
}

TEST(AnswerIsOk, OnlyAStatusOf200) {
    // The code must be the whole second word of the first line: 2000, a 200 in a Location header
    // and a 200 on the second line are all refused. The reason after it may be missing.
    const std::pair<const char*, bool> cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\n0.7.0.0", true},
        {"HTTP/1.1 200\r\n\r\n0.7.0.0", true},
        {"HTTP/1.0 200 OK\n\n0.7.0.0", true},
        {"HTTP/1.0 500 Internal Server Error\r\n\r\n9.9.9.9", false},
        {"HTTP/1.0 404 Not Found\r\n\r\n9.9.9.9", false},
        {"HTTP/1.0 301 Moved Permanently\r\nLocation: /200\r\n\r\n9.9.9.9", false},
        {"HTTP/1.0 2000 OK\r\n\r\n9.9.9.9", false},
        {"HTTP/1.0\r\n200 OK\r\n\r\n9.9.9.9", false},
        {"200 OK\r\n\r\n9.9.9.9", false},
        {"", false},
    };
    for (const auto& [answer, ok] : cases)
        EXPECT_EQ(answerIsOk(answer), ok) << answer;
}

TEST(AnswerBodyStart, EndsTheHeadersAtTheSecondLineFeedInARow) {
    // The result is the offset of the first body byte: 17 for the status line, 6 for "A: b\r\n"
    // and 2 for the empty line make 25; with bare line feeds it is 16 + 5 + 1 = 22. It may equal
    // the length of the answer, as for "\n\n", when the body is empty.
    const std::pair<std::string, std::optional<std::size_t>> cases[] = {
        {"HTTP/1.0 200 OK\r\nA: b\r\n\r\n0.7", 25},
        {"HTTP/1.0 200 OK\nA: b\n\n0.7", 22},
        {"HTTP/1.0 200 OK\n\r\n", 18}, // a carriage return does not break the run
        {"\n\n", 2},
        {"HTTP/1.0 200 OK\r\nA: b\r\n", std::nullopt},
        {"HTTP/1.0 200 OK\r\n \r\n0.7", std::nullopt}, // a blank line is not empty
        {"", std::nullopt},
    };
    for (const auto& [answer, start] : cases)
        EXPECT_EQ(answerBodyStart(answer), start) << answer;
}

} // namespace
} // namespace mavora
