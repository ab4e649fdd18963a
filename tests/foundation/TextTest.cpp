/*
 * Pins down the text helpers on literal bytes. A table of inputs runs through widen(), one named
 * test per row, and two plain tests cover widening twice and the small lower-case, prefix and
 * search helpers. Expected strings are spelled as UTF-8 bytes, so the checks don't depend on the
 * encoding of the source.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace mavora {
namespace {

struct WidenCase {
    // Becomes the end of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    std::string bytes;
    std::string expected;
};

// Test names show the case, not its bytes.
void PrintTo(const WidenCase& c, std::ostream* out) {
    *out << c.name;
}

class WidenTest : public testing::TestWithParam<WidenCase> {};

TEST_P(WidenTest, KeepsValidUtf8AndTakesOtherBytesAsLatin1) {
    EXPECT_EQ(widen(GetParam().bytes), GetParam().expected);
}

// Bytes that form no valid sequence turn one by one into the two-byte form of the Latin-1
// character of that value: the cut E2 82 gives C3 A2 C2 82. The explicit length 3 keeps the NUL,
// where a plain literal would end.
INSTANTIATE_TEST_SUITE_P(
    Bytes, WidenTest,
    testing::Values(WidenCase{"Ascii", "frame= 25 time=1.00", "frame= 25 time=1.00"},
                    WidenCase{"Empty", "", ""},
                    WidenCase{"NulKept", std::string("a\0b", 3), std::string("a\0b", 3)},
                    WidenCase{"TwoByteUtf8", "Vid\xC3\xA9o", "Vid\xC3\xA9o"},
                    WidenCase{"ThreeByteUtf8", "\xE2\x82\xAC", "\xE2\x82\xAC"},
                    WidenCase{"FourByteUtf8", "\xF0\x9D\x84\x9E", "\xF0\x9D\x84\x9E"},
                    WidenCase{"LoneLatin1", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
                    WidenCase{"ByteFF", "\xFF", "\xC3\xBF"},
                    WidenCase{"StrayContinuation", "\x80", "\xC2\x80"},
                    WidenCase{"Overlong", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
                    WidenCase{"OverlongThreeByte", "\xE0\x80\xAF", "\xC3\xA0\xC2\x80\xC2\xAF"},
                    WidenCase{"Surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
                    WidenCase{"PastLastCodePoint", "\xF4\x90\x80\x80",
                              "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
                    WidenCase{"CutAtEnd", "ab\xE2\x82", "ab\xC3\xA2\xC2\x82"},
                    WidenCase{"CutBeforeAscii", "\xC3z", "\xC3\x83z"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextTest, WideningValidOutputOfItsOwnChangesNothing) {
    // Mixes stray bytes, which get widened, with a valid C3 A9, which stays.
    const std::string once = widen("\xE9\xFF\x80 abc \xC3\xA9");
    EXPECT_EQ(widen(once), once);
}

TEST(TextTest, SmallHelpers) {
    // Bytes outside ASCII stay as they are: C3 89 does not become C3 A9.
    EXPECT_EQ(asciiLower("DVD+RW \xC3\x89"), "dvd+rw \xC3\x89");
    EXPECT_TRUE(startsWith("time=12.5", "time="));
    EXPECT_FALSE(startsWith("tim", "time="));
    EXPECT_TRUE(startsWith("x", ""));
    EXPECT_TRUE(contains("Track 01:  12 of 100 MB", "of"));
    EXPECT_FALSE(contains("Track", "track"));
}

} // namespace
} // namespace mavora
