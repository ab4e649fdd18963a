/*
 * Checks that splitCommandLine undoes quoteArgument: a quoted value placed in a command line must
 * come out of the split as one argument with the same bytes. Two tables first pin down each
 * function alone with exact expected text. expectRoundTrip then joins the two, fed by hand-picked
 * awkward values and after that by generated ones.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>
#include <random>

namespace mavora {
namespace {

using Arguments = std::vector<std::string>;

TEST(CommandLineTest, SplitsByTheQuotingRules) {
    // Backslashes are special only in a run that ends at a double quote: each pair gives one
    // backslash, and an odd one left over makes the quote literal. So \\\"x gives \"x, and \\"x y"
    // gives \x y with the quotes grouping, while the three in a\\\b stay three. A quote that is
    // never closed runs to the end of the line.
    const std::pair<std::string, Arguments> cases[] = {
        {"", {}},
        {" \t \n", {}},
        {"a b  c", {"a", "b", "c"}},
        {"\ta\r\nb\n", {"a", "b"}},
        {"\"/opt/my tools/ffmpeg\" -i x", {"/opt/my tools/ffmpeg", "-i", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"\"\" x \"\"", {"", "x", ""}},
        {"C:\\dir\\file", {"C:\\dir\\file"}},
        {"a\\\\\\b", {"a\\\\\\b"}},
        {"\\\"x\\\"", {"\"x\""}},
        {"\\\\\"x y\"", {"\\x y"}},
        {"\\\\\\\"x", {"\\\"x"}},
        {"\"a\\\\\" b", {"a\\", "b"}},
        {"\"open to the end", {"open to the end"}},
        {"-o /tmp/mavora-Xq/abcdef", {"-o", "/tmp/mavora-Xq/abcdef"}},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(splitCommandLine(line), expected) << "[" << line << "]";
}

TEST(CommandLineTest, QuotesEveryValue) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"a b", "\"a b\""},
        {"a\"b", "\"a\\\"b\""},
        {"C:\\x\\y", "\"C:\\x\\y\""},
        {"ends\\", "\"ends\\\\\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(quoteArgument(value), expected) << "[" << value << "]";
}

// Every quoted value comes back unchanged as exactly one argument, also between others.
void expectRoundTrip(const std::string& value) {
    EXPECT_EQ(splitCommandLine(quoteArgument(value)), Arguments{value})
        << "[" << value << "] quoted as [" << quoteArgument(value) << "]";
    const std::string line = "\"/usr/lib/mavora/ffmpeg\" -i " + quoteArgument(value) + " -y " +
                             quoteArgument(value + "2") + " pipe";
    EXPECT_EQ(splitCommandLine(line),
              (Arguments{"/usr/lib/mavora/ffmpeg", "-i", value, "-y", value + "2", "pipe"}))
        << "[" << line << "]";
}

TEST(CommandLineTest, QuotedHostileValuesComeBackUnchanged) {
    const std::string hostile[] = {
        "",
        " ",
        "\t",
        "a\" -y \"b.avi",
        "\"",
        "\"\"",
        "\\",
        "\\\\",
        "\\\"",
        "\\\\\"",
        "folder\\",
        "folder\\\\",
        "C:\\Program Files\\",
        "back\\slash\\\\ in \\\"the\\\\\" middle",
        "two\nlines",
        "cr\r\n",
        "$(rm -rf ~)",
        "`id`; echo $HOME && ls | cat > x",
        "-y",
        "--output=/etc/passwd",
        "'single' quotes",
        "Vid\xC3\xA9os d'\xC3\xA9t\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xAC.mkv",
        "\xFF\xFE raw bytes",
        "   leading and trailing   ",
    };
    for (const std::string& value : hostile)
        expectRoundTrip(value);
}

TEST(CommandLineTest, QuotedRandomValuesComeBackUnchanged) {
    // The fixed seed repeats the same values on every run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20261215);
    // Mostly the characters that matter to the rules, now and then any byte but NUL.
    const std::string special = "\"\\ \t\n\r$()'`-;&|*?<>=";
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<size_t> specialIndex(0, special.size() - 1);
    // Drawn as int because uniform_int_distribution is not defined for char types.
    std::uniform_int_distribution<int> anyByte(1, 255);
    for (int round = 0; round < 5000; ++round) {
        std::string value;
        for (int i = length(random); i > 0; --i)
            value += pick(random) < 7 ? special[specialIndex(random)]
                                      : static_cast<char>(anyByte(random));
        expectRoundTrip(value);
        // EXPECT_EQ does not end the test, so without this one broken rule could report thousands
        // of values.
        if (HasFailure())
            break;
    }
}

} // namespace
} // namespace mavora
