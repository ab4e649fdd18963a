/*
 * Pins down how ILIniFile reads and writes settings text, down to the exact bytes. Parsing is
 * driven by a table: contents are written to a temporary file, loaded, and compared as plain
 * nested maps. The save tests compare the file's bytes and, in places, load them again to show
 * what survives the trip. The last tests work on single values without a file and cover the
 * conversions between text, bool and int.
 */
#include "settings/ILIniFile.h"

#include "platform/Paths.h"
#include "tests/support/TestSupport.h"

#include <climits>
#include <gtest/gtest.h>

namespace mavora {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;
using Model = std::map<std::string, std::map<std::string, std::string>>;

// Copies the file into nested maps so that one comparison covers names, keys and texts. A section
// without keys leaves no entry, because model[name] is reached only through a key; a test that
// cares about empty sections has to look at sections() itself.
Model modelOf(const ILIniFile& file) {
    Model model;
    for (const auto& [name, section] : file.sections())
        for (const auto& [key, value] : section.keys())
            model[name][key] = value.text();
    return model;
}

// One file to parse: name becomes the test's name, so it must be unique and made of letters and
// digits; contents are the raw bytes, line ends included.
struct LoadCase {
    const char* name;
    std::string contents;
    Model expected;
};

// Test names show the case, not its bytes.
void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.name;
}

class IniLoadTest : public testing::TestWithParam<LoadCase> {};

TEST_P(IniLoadTest, ReadsTheFileIntoTheModel) {
    TempDir dir;
    writeFile(dir.file("settings.ini"), GetParam().contents);
    ILIniFile file;
    // load reports success even when the file holds no sections, as in the case Empty; false is
    // kept for a file that cannot be read.
    EXPECT_TRUE(file.load(dir.file("settings.ini")));
    EXPECT_EQ(modelOf(file), GetParam().expected);
    // Every section that was read holds keys: empty headers make nothing.
    for (const auto& [name, section] : file.sections())
        EXPECT_FALSE(section.keys().empty()) << "[" << name << "]";
}

// Parsing is literal. A header loses its first and last character whatever they are, so "[Window]
// " names the section "Window]" and a lone "[" names the empty one. A repeated header starts its
// section afresh: the second [Burner] keeps burnerSpeed and drops eject and burnerIndex. Only the
// one carriage return directly before a line feed belongs to the line end, so "k=a\rb\r\r\n" gives
// "a\rb\r". Byte 0x1a ends the reading, and the [T] behind it is lost.
INSTANTIATE_TEST_SUITE_P(
    Files, IniLoadTest,
    testing::Values(
        LoadCase{"CrLf",
                 "[Window]\r\nvistaTheme=false\r\n\r\n",
                 {{"Window", {{"vistaTheme", "false"}}}}},
        LoadCase{"LfOnly", "[Window]\nvistaTheme=false\n", {{"Window", {{"vistaTheme", "false"}}}}},
        LoadCase{"EmptyHeaderMakesNothing",
                 "[Window]\r\n[Format]\r\nquality=1\r\n",
                 {{"Format", {{"quality", "1"}}}}},
        LoadCase{"LastBlockWins",
                 "[Burner]\r\neject=false\r\nburnerIndex=1\r\n[Format]\r\n"
                 "quality=2\r\n[Burner]\r\nburnerSpeed=8\r\n",
                 {{"Burner", {{"burnerSpeed", "8"}}}, {"Format", {{"quality", "2"}}}}},
        LoadCase{"LastKeyOfABlockWins", "[F]\r\nk=1\r\nk=2\r\n", {{"F", {{"k", "2"}}}}},
        LoadCase{"KeysBeforeAnyHeader",
                 "loose=1\r\n[A]\r\nk=v\r\n",
                 {{"", {{"loose", "1"}}}, {"A", {{"k", "v"}}}}},
        LoadCase{"EmptySectionName", "[]\r\nk=v\r\n", {{"", {{"k", "v"}}}}},
        LoadCase{"OneCharacterHeader", "[\r\nk=v\r\n", {{"", {{"k", "v"}}}}},
        LoadCase{"SplitAtTheFirstEquals",
                 "[S]\r\nkey=a=b\r\n=empty key\r\n",
                 {{"S", {{"key", "a=b"}, {"", "empty key"}}}}},
        LoadCase{"BlanksKept", "[S]\r\n key = x \r\n", {{"S", {{" key ", " x "}}}}},
        LoadCase{"CaseSensitive",
                 "[S]\r\nKey=1\r\nkey=2\r\n[s]\r\nkey=3\r\n",
                 {{"S", {{"Key", "1"}, {"key", "2"}}}, {"s", {{"key", "3"}}}}},
        LoadCase{"OtherLinesIgnored",
                 "[S]\r\njust text\r\n\r\n; note=x\r\n",
                 {{"S", {{"; note", "x"}}}}},
        LoadCase{"BracketInAValue",
                 "[Encoding]\r\nworkingFolder=/home/a/[dvd] work\r\n",
                 {{"Encoding", {{"workingFolder", "/home/a/[dvd] work"}}}}},
        LoadCase{"HeaderWithTrailingBlank", "[Window] \r\nk=v\r\n", {{"Window]", {{"k", "v"}}}}},
        LoadCase{"LastLineWithoutEnd", "[S]\r\nk=v", {{"S", {{"k", "v"}}}}},
        LoadCase{"LoneCarriageReturnsStay",
                 "[S]\r\nk=a\rb\r\r\nend=x\r",
                 {{"S", {{"k", "a\rb\r"}, {"end", "x\r"}}}}},
        LoadCase{"EndOfFileMark", "[S]\r\nk=v\r\n\x1a[T]\r\nk=lost\r\n", {{"S", {{"k", "v"}}}}},
        LoadCase{"Utf8Unchanged",
                 "[Encoding]\r\nworkingFolder=/home/\xC3\xA9lodie/Vid\xC3\xA9os\r\n",
                 {{"Encoding", {{"workingFolder", "/home/\xC3\xA9lodie/Vid\xC3\xA9os"}}}}},
        LoadCase{"LongLine",
                 "[S]\r\nk=" + std::string(10000, 'v') + "\r\nnext=1\r\n",
                 {{"S", {{"k", std::string(10000, 'v')}, {"next", "1"}}}}},
        LoadCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFileTest, AMissingFileGivesAnEmptyModelAndDefaults) {
    TempDir dir;
    ILIniFile file;
    // Filled beforehand to show that a failed load also discards what the model held.
    file.section("Old").value("k").setText("v");
    EXPECT_FALSE(file.load(dir.file("missing.ini")));
    EXPECT_TRUE(file.sections().empty());
    // The fallback is only returned, not stored: the text is still empty on the next line.
    EXPECT_TRUE(file.section("Window").value("vistaTheme").readBool(true));
    EXPECT_EQ(file.section("Window").value("vistaTheme").text(), "");
    // A folder can exist under the name and still not be readable as a file. The section calls
    // above have put Window into the model, so this failing load again has something to clear.
    createDirectoryTree(dir.file("folder.ini"));
    EXPECT_FALSE(file.load(dir.file("folder.ini")));
    EXPECT_TRUE(file.sections().empty());
}

TEST(IniFileTest, SavesSortedSectionsAndKeysWithCrLf) {
    TempDir dir;
    ILIniFile file;
    file.section("Encoding").value("workingFolder").setText("/home/\xC3\xA9lodie/[dvd]");
    // Entered out of order on purpose. Sorting goes by bytes, so the empty name comes first, and
    // Zoom stands before burnEnabled because capitals sort before small letters.
    file.section("Burner").value("burnerIndex").setText("0");
    file.section("Burner").value("burnEnabled").setText("true");
    file.section("Burner").value("Zoom").setText("1");
    file.section("").value("loose").setText("x");
    // Asking for a section is enough to create it, and save writes its header even without keys.
    file.section("Empty");
    // The folders deep and er do not exist yet; save has to create them.
    const std::string path = dir.file("deep/er/settings.ini");
    EXPECT_TRUE(file.save(path));
    EXPECT_EQ(readFile(path), "[]\r\nloose=x\r\n\r\n"
                              "[Burner]\r\nZoom=1\r\nburnEnabled=true\r\nburnerIndex=0\r\n\r\n"
                              "[Empty]\r\n\r\n"
                              "[Encoding]\r\nworkingFolder=/home/\xC3\xA9lodie/[dvd]\r\n\r\n");

    ILIniFile again;
    EXPECT_TRUE(again.load(path));
    // The expectation is taken from the model that was saved, so the second load is checked
    // against the same data and not against another hand-written copy.
    Model expected = modelOf(file);
    expected.erase("Empty"); // a section without keys does not come back
    EXPECT_EQ(modelOf(again), expected);
}

TEST(IniFileTest, SavingReplacesTheWholeFile) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    // The old contents are far longer than the new ones, so a save that overwrote from the start
    // without cutting the file would leave old bytes behind the new section.
    writeFile(path, std::string(5000, '#') + "\r\n[Old]\r\nk=v\r\n");
    ILIniFile file;
    file.section("New").value("k").writeInt(1);
    EXPECT_TRUE(file.save(path));
    EXPECT_EQ(readFile(path), "[New]\r\nk=1\r\n\r\n");
    // A model without sections still replaces the file, leaving it with no bytes, rather than
    // keeping the old settings.
    ILIniFile empty;
    EXPECT_TRUE(empty.save(path));
    EXPECT_EQ(readFile(path), "");
}

TEST(IniFileTest, TextsThatBreakTheFormatChangeOnTheWayBack) {
    TempDir dir;
    ILIniFile file;
    // Nothing is escaped on saving. The key a=b with text 1 is written as a=b=1, which splits at
    // the first equals sign into a and b=1. The line end inside the second text makes two lines,
    // so lines=x comes back as a key of its own.
    file.section("S").value("a=b").setText("1");
    file.section("S").value("k").setText("two\r\nlines=x");
    ASSERT_TRUE(file.save(dir.file("f.ini")));
    ILIniFile again;
    ASSERT_TRUE(again.load(dir.file("f.ini")));
    EXPECT_EQ(modelOf(again), (Model{{"S", {{"a", "b=1"}, {"k", "two"}, {"lines", "x"}}}}));
}

TEST(IniFileTest, AFailedSaveReportsItAndKeepsTheOldFile) {
    TempDir dir;
    writeFile(dir.file("file"), "in the way");
    ILIniFile file;
    file.section("S").value("k").setText("v");
    // The parent of settings.ini is a regular file here, so the folder cannot be created and save
    // must give up without touching that file.
    EXPECT_FALSE(file.save(dir.file("file/settings.ini")));
    EXPECT_EQ(readFile(dir.file("file")), "in the way");

    // A folder where the file should be: nothing is written, nothing is lost.
    createDirectoryTree(dir.file("taken.ini/inside"));
    EXPECT_FALSE(file.save(dir.file("taken.ini")));
    EXPECT_TRUE(isDirectory(dir.file("taken.ini/inside")));
}

TEST(IniFileTest, ReadBool) {
    // Each row is text, fallback, expected. The fallback counts only for an empty text; otherwise
    // exactly "true" is true and everything else is false. The rows with text use the opposite
    // fallback to the expected result, so returning the fallback by mistake would show.
    const std::tuple<std::string, bool, bool> cases[] = {
        {"", true, true},      {"", false, false}, {"true", false, true},  {"false", true, false},
        {"TRUE", true, false}, {"1", true, false}, {" true", true, false}, {"true ", true, false}};
    for (const auto& [text, fallback, expected] : cases) {
        ILIniFileValueUntyped value;
        value.setText(text);
        EXPECT_EQ(value.readBool(fallback), expected) << "[" << text << "]";
    }
}

TEST(IniFileTest, ReadInt) {
    // Leading blanks and one sign are accepted, then digits up to the first other character: 12abc
    // gives 12. Without a digit straight after the sign the fallback 42 comes back, as for "- 3".
    // Numbers out of range stop at the nearest limit, so 2147483648, one above INT_MAX, reads as
    // INT_MAX instead of wrapping to a negative number.
    const std::pair<std::string, int> cases[] = {{"", 42},
                                                 {"007", 7},
                                                 {" -3", -3},
                                                 {"\t+5", 5},
                                                 {"12abc", 12},
                                                 {"258", 258},
                                                 {"-0", 0},
                                                 {"abc", 42},
                                                 {"-", 42},
                                                 {"- 3", 42},
                                                 {"2147483647", INT_MAX},
                                                 {"2147483648", INT_MAX},
                                                 {"99999999999999999999", INT_MAX},
                                                 {"-2147483648", INT_MIN},
                                                 {"-99999999999999999999", INT_MIN}};
    for (const auto& [text, expected] : cases) {
        ILIniFileValueUntyped value;
        value.setText(text);
        EXPECT_EQ(value.readInt(42), expected) << "[" << text << "]";
    }
}

TEST(IniFileTest, WriteBoolAndInt) {
    ILIniFileValueUntyped value;
    value.writeBool(true);
    EXPECT_EQ(value.text(), "true");
    value.writeBool(false);
    EXPECT_EQ(value.text(), "false");
    // Both limits must survive writing and reading. INT_MIN is the delicate one: its magnitude,
    // 2147483648, does not fit in an int, so code that negates first would overflow.
    const std::pair<int, std::string> numbers[] = {
        {0, "0"}, {5644, "5644"}, {-1, "-1"}, {INT_MIN, "-2147483648"}, {INT_MAX, "2147483647"}};
    for (const auto& [number, text] : numbers) {
        // The same value object is reused, so each write must replace the earlier text and not add
        // to it.
        value.writeInt(number);
        EXPECT_EQ(value.text(), text);
        EXPECT_EQ(value.readInt(42), number);
    }
}

} // namespace
} // namespace mavora
