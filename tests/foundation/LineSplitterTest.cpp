/*
 * Checks how LineSplitter turns chunks of program output into lines, wherever the reads happen to
 * cut them. Most cases go through split, which feeds the reads in order, finishes, and returns the
 * collected lines. The two tests at the end cover lines longer than the buffer and the moment at
 * which a line is handed out.
 */
#include "process/LineSplitter.h"

#include <gtest/gtest.h>

namespace mavora {
namespace {

using Lines = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::vector<std::string> reads; // the bytes of each read, in order
    Lines expected;
};

// Test names show the case, not its bytes.
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

// The callback copies each string_view into a string, so the collected lines do not depend on the
// splitter's memory. finish must come last: it hands out text that had no line end, such as the
// tail in "one\ntail".
Lines split(const std::vector<std::string>& reads) {
    Lines lines;
    LineSplitter splitter([&](std::string_view line) { lines.emplace_back(line); });
    for (const std::string& bytes : reads)
        splitter.feed(bytes);
    splitter.finish();
    return lines;
}

class LineSplitterCases : public testing::TestWithParam<SplitCase> {};

TEST_P(LineSplitterCases, CutsOutputIntoLines) {
    EXPECT_EQ(split(GetParam().reads), GetParam().expected);
}

// Built from a count and a character, because a string made from the literal "\0" would stop at
// the NUL and be empty.
const std::string nul(1, '\0');

// Carriage return and line feed each end a line, and empty lines are dropped; that is why CR LF
// gives one line even when a read ends between the two. A NUL hides the rest of its line, also
// across reads: "ab", NUL, "c" and then "d\nef\n" give only ab and ef.
INSTANTIATE_TEST_SUITE_P(
    Output, LineSplitterCases,
    testing::Values(SplitCase{"CrLfPairs", {"one\r\ntwo\r\n"}, {"one", "two"}},
                    SplitCase{"BlankLines", {"one\n\n\r\n\ntwo\n"}, {"one", "two"}},
                    SplitCase{"LeadingLineEnds", {"\r\n\nfirst\n"}, {"first"}},
                    SplitCase{"RedrawnWithCarriageReturns",
                              {"frame=1 time=0.04\rframe=2 time=0.08\rframe=3 time=0.12\n"},
                              {"frame=1 time=0.04", "frame=2 time=0.08", "frame=3 time=0.12"}},
                    SplitCase{"NulCutsTheLine", {"ab" + nul + "cd\nef\n"}, {"ab", "ef"}},
                    SplitCase{"NulAcrossReads", {"ab" + nul + "c", "d\nef\n"}, {"ab", "ef"}},
                    SplitCase{"LastLineWithoutEnd", {"one\ntail"}, {"one", "tail"}},
                    SplitCase{"LineAcrossReads",
                              {"Track 01:   1 of ", "100 MB written\n"},
                              {"Track 01:   1 of 100 MB written"}},
                    SplitCase{"TerminatorEndsARead", {"one\n", "two\n"}, {"one", "two"}},
                    SplitCase{"CrLfAcrossReads", {"one\r", "\ntwo\r", "\n"}, {"one", "two"}},
                    SplitCase{"OnlyLineEnds", {"\r\n", "\n\r"}, {}}, SplitCase{"Nothing", {}, {}},
                    SplitCase{"HighBytesUnchanged", {"\xE9t\xC3\xA9\n"}, {"\xE9t\xC3\xA9"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineSplitterTest, ALineLongerThanTheBufferComesInPieces) {
    const size_t size = LineSplitter::bufferSize;
    // Two full buffers and four more bytes, which must arrive as three pieces in order, with the
    // following line kept apart.
    const std::string longLine = std::string(size, 'a') + std::string(size, 'b') + "tail";
    EXPECT_EQ(split({longLine + "\nnext\n"}),
              (Lines{std::string(size, 'a'), std::string(size, 'b'), "tail", "next"}));
    // A line of exactly the buffer size followed by its end gives no empty piece.
    EXPECT_EQ(split({std::string(size, 'x'), "\r\n", "y"}), (Lines{std::string(size, 'x'), "y"}));
    // Pieces are counted across reads too.
    EXPECT_EQ(split({std::string(size - 1, 'x'), "yz\n"}),
              (Lines{std::string(size - 1, 'x') + "y", "z"}));
}

TEST(LineSplitterTest, HandsOutEachLineAsSoonAsItsEndArrives) {
    Lines lines;
    LineSplitter splitter([&](std::string_view line) { lines.emplace_back(line); });
    // The carriage return completes the first line at once, which lets progress be shown while a
    // program is still running; time=2 has to wait for its end.
    splitter.feed("time=1.00\rtime=2");
    EXPECT_EQ(lines, Lines{"time=1.00"});
    splitter.feed(".00\r");
    EXPECT_EQ(lines, (Lines{"time=1.00", "time=2.00"}));
    splitter.finish();
    // A second finish with nothing pending must not add an empty line or repeat the last one.
    splitter.finish();
    EXPECT_EQ(lines.size(), 2u);
}

} // namespace
} // namespace mavora
