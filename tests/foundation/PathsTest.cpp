/*
 * Runs the path helpers over strings, environment variables and real temporary folders. The
 * splitting and joining helpers are checked against tables of input and expected text, in which
 * only a slash separates and a backslash is an ordinary character. The user-folder tests first set
 * or unset HOME and the XDG variables, then create the files and folders the lookup reads, and
 * call the helper last, because its answer depends on both. The remaining tests build a small tree
 * and check what is created, found or counted in it.
 */
#include "platform/Paths.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavora {
namespace {

using test::ScopedEnvironment;
using test::TempDir;
using test::writeFile;

// One path and the three parts expected from it. In every row directory followed by name gives
// path back, so a new row should keep to that too; title is name without its extension.
struct PartsCase {
    std::string path;
    std::string directory;
    std::string name;
    std::string title;
};

// Test names show the case, not its bytes.
void PrintTo(const PartsCase& c, std::ostream* out) {
    *out << "[" << c.path << "]";
}

class PathPartsTest : public testing::TestWithParam<PartsCase> {};

// The directory runs up to and including the last slash, and the name is what follows. The title
// is the name cut at its last dot, unless that dot is its first character: "...mp4" is cut at its
// third dot and leaves "..", while ".avi" stays whole.
TEST_P(PathPartsTest, TakesThePathApartAtSlashesOnly) {
    const PartsCase& c = GetParam();
    EXPECT_EQ(directoryPart(c.path), c.directory);
    EXPECT_EQ(fileNamePart(c.path), c.name);
    EXPECT_EQ(fileTitle(c.path), c.title);
}

// A backslash, a colon, a newline or a leading dot is part of a name; names may be 255 bytes.
const std::string longPart(250, 'n');

// Rows cover the edges of both cuts. In "/v.d/noext" the dot belongs to the folder and must not
// shorten the title, and "/v/folder/" ends in a slash, so name and title are empty. The dots of
// "Music\.." are no parent folder: the last one is cut like the start of an extension.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathPartsTest,
    testing::Values(PartsCase{"/home/ann/b.txt", "/home/ann/", "b.txt", "b"},
                    PartsCase{"C:\\a\\b.txt", "", "C:\\a\\b.txt", "C:\\a\\b"},
                    PartsCase{"C:/clips/a.avi", "C:/clips/", "a.avi", "a"},
                    PartsCase{"/mixed\\x/y\\z.c.avi", "/mixed\\x/", "y\\z.c.avi", "y\\z.c"},
                    PartsCase{"my\\clip.mp4", "", "my\\clip.mp4", "my\\clip"},
                    PartsCase{"Photos\\2019", "", "Photos\\2019", "Photos\\2019"},
                    PartsCase{"/w/Music\\..", "/w/", "Music\\..", "Music\\."},
                    PartsCase{"/w/..\\..\\x.mp4", "/w/", "..\\..\\x.mp4", "..\\..\\x"},
                    PartsCase{"/w/a\nb.mp4", "/w/", "a\nb.mp4", "a\nb"},
                    PartsCase{"/w/" + longPart + ".mp4", "/w/", longPart + ".mp4", longPart},
                    PartsCase{"/" + longPart + "/" + longPart, "/" + longPart + "/", longPart,
                              longPart},
                    PartsCase{"movie.avi", "", "movie.avi", "movie"},
                    PartsCase{"/v/.avi", "/v/", ".avi", ".avi"},
                    PartsCase{"/v/.hidden.mp4", "/v/", ".hidden.mp4", ".hidden"},
                    PartsCase{"/v/...mp4", "/v/", "...mp4", ".."},
                    PartsCase{"/v/noext", "/v/", "noext", "noext"},
                    PartsCase{"/v.d/noext", "/v.d/", "noext", "noext"},
                    PartsCase{"/v/folder/", "/v/folder/", "", ""}, PartsCase{"/", "/", "", ""},
                    PartsCase{"", "", "", ""}));

// The current folder is read at run time because the tests may be started from anywhere. An
// absolute path passes through unchanged, and an empty one stays empty instead of turning into the
// current folder.
TEST(PathsTest, AbsolutePathJoinsTheCurrentFolder) {
    char current[PATH_MAX];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    EXPECT_EQ(absolutePath("videos/a.mp4"), std::string(current) + "/videos/a.mp4");
    EXPECT_EQ(absolutePath("/srv/a.mp4"), "/srv/a.mp4");
    EXPECT_EQ(absolutePath(""), "");
}

TEST(PathsTest, TrailingSeparators) {
    // What is added is a slash, whatever the helper is called, and a backslash at the end does not
    // count as one: "C:\x\" becomes "C:\x\/". Empty stays empty, since a slash added to it would
    // name the root.
    const std::pair<std::string, std::string> withTrailing[] = {
        {"", ""}, {"/x", "/x/"}, {"/x/", "/x/"}, {"C:\\x\\", "C:\\x\\/"}, {"C:\\x", "C:\\x/"}};
    for (const auto& [path, expected] : withTrailing)
        EXPECT_EQ(withTrailingBackslash(path), expected) << path;

    // At most one slash goes, so "/x//" keeps its first, and the root turns into an empty string.
    // Callers that pass "/" must expect that.
    const std::pair<std::string, std::string> without[] = {
        {"", ""},      {"/", ""}, {"/x", "/x"}, {"/x//", "/x/"}, {"C:\\x\\\\", "C:\\x\\\\"},
        {"a\\", "a\\"}};
    for (const auto& [path, expected] : without)
        EXPECT_EQ(withoutTrailingSeparator(path), expected) << path;

    // A slash is put in just where the folder lacks one. With an empty folder the name stays
    // relative and does not land in the root.
    EXPECT_EQ(joinPath("/a", "b.ini"), "/a/b.ini");
    EXPECT_EQ(joinPath("/a/", "b.ini"), "/a/b.ini");
    EXPECT_EQ(joinPath("", "b.ini"), "b.ini");
    EXPECT_EQ(appendChar("/a", '/'), "/a/");
}

TEST(PathsTest, UserFoldersFollowTheXdgVariables) {
    TempDir home;
    ScopedEnvironment environment;
    // The trailing slash is there to be dropped: homeFolder must return the path without it, or
    // the fallbacks below would hold a double slash.
    environment.set("HOME", home.path() + "/");
    environment.set("XDG_CONFIG_HOME", "/somewhere/config/");
    environment.set("XDG_STATE_HOME", "/somewhere/state");
    EXPECT_EQ(homeFolder(), home.path());
    EXPECT_EQ(appDataFolder(), "/somewhere/config");
    EXPECT_EQ(stateFolder(), "/somewhere/state");

    // Unset, empty or relative values fall back to the folders below home.
    environment.unset("XDG_CONFIG_HOME");
    // The XDG base directory rules accept absolute paths only, so a relative value counts as
    // unset.
    environment.set("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(appDataFolder(), home.path() + "/.config");
    EXPECT_EQ(stateFolder(), home.path() + "/.local/state");
    environment.set("XDG_CONFIG_HOME", "");
    EXPECT_EQ(appDataFolder(), home.path() + "/.config");
}

// With HOME gone, the answer must match the password entry of the real user id. getpwuid returns
// null for a user without an entry, so that is ruled out before pw_dir is read.
TEST(PathsTest, HomeFallsBackToThePasswordDatabase) {
    ScopedEnvironment environment;
    environment.unset("HOME");
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(homeFolder(), entry->pw_dir);
}

// One home folder to build and the answer expected from it. The name also becomes the end of the
// test's name, so it must be unique and hold no spaces or punctuation.
struct DocumentsCase {
    const char* name;
    std::string userDirsLine; // empty: no user-dirs.dirs
    std::vector<std::string> folders;
    std::string expected; // below home; empty means home itself
};

void PrintTo(const DocumentsCase& c, std::ostream* out) {
    *out << c.name;
}

class DocumentsFolderTest : public testing::TestWithParam<DocumentsCase> {};

TEST_P(DocumentsFolderTest, FindsTheDocumentsFolder) {
    const DocumentsCase& c = GetParam();
    TempDir home;
    ScopedEnvironment environment;
    environment.set("HOME", home.path());
    // Without this variable the lookup goes to .config below HOME, which is where the file is
    // written next.
    environment.unset("XDG_CONFIG_HOME");
    createDirectoryTree(home.file(".config"));
    if (!c.userDirsLine.empty())
        writeFile(home.file(".config/user-dirs.dirs"),
                  "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" +
                      c.userDirsLine + "\n");
    for (const std::string& folder : c.folders)
        createDirectoryTree(home.file(folder));
    EXPECT_EQ(documentsFolder(), c.expected.empty() ? home.path() : home.file(c.expected));
}

// The rows fix the order of choice: the folder named in the file if it exists, then Documents,
// then home. "NamedButMissing" names Papiers without creating it and gets Documents; "HomeItself"
// names home and gets it even though Documents exists.
INSTANTIATE_TEST_SUITE_P(
    UserDirs, DocumentsFolderTest,
    testing::Values(
        DocumentsCase{
            "Named", "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"", {"Papiers", "Documents"}, "Papiers"},
        DocumentsCase{
            "NamedButMissing", "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"", {"Documents"}, "Documents"},
        DocumentsCase{"HomeItself", "XDG_DOCUMENTS_DIR=\"$HOME/\"", {"Documents"}, ""},
        DocumentsCase{"NoUserDirs", "", {"Documents"}, "Documents"},
        DocumentsCase{"NothingAtAll", "", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The value here holds no $HOME and points outside the home folder, and the file is found through
// XDG_CONFIG_HOME. The closing slash of the value must not come back.
TEST(PathsTest, DocumentsFolderMayBeAnAbsolutePath) {
    TempDir home, elsewhere;
    ScopedEnvironment environment;
    environment.set("HOME", home.path());
    environment.set("XDG_CONFIG_HOME", home.file("cfg"));
    createDirectoryTree(home.file("cfg"));
    writeFile(home.file("cfg/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"" + elsewhere.path() + "/\"\n");
    EXPECT_EQ(documentsFolder(), elsewhere.path());
}

TEST(PathsTest, CreateDirectoryTreeMakesEveryMissingParent) {
    TempDir dir;
    createDirectoryTree(dir.file("a/b/c"));
    EXPECT_TRUE(isDirectory(dir.file("a/b/c")));
    createDirectoryTree(dir.file("x/y/"));
    EXPECT_TRUE(isDirectory(dir.file("x/y")));

    // An existing folder stays as it is.
    writeFile(dir.file("a/b/c/keep"), "kept");
    createDirectoryTree(dir.file("a/b/c"));
    EXPECT_EQ(test::readFile(dir.file("a/b/c/keep")), "kept");

    // A file in the way is neither replaced nor reported.
    writeFile(dir.file("file"), "");
    createDirectoryTree(dir.file("file/sub"));
    EXPECT_FALSE(isDirectory(dir.file("file")));
    EXPECT_FALSE(fileExists(dir.file("file/sub")));
}

// The two checks treat links differently. fileExists asks about the entry itself, so a dangling
// link exists; isDirectory follows the link, so folderLink is a folder and the dangling one is
// not.
TEST(PathsTest, FileExistsForFilesFoldersAndLinks) {
    TempDir dir;
    writeFile(dir.file("file"), "x");
    ASSERT_EQ(symlink(dir.file("gone").c_str(), dir.file("dangling").c_str()), 0);
    ASSERT_EQ(symlink(dir.path().c_str(), dir.file("folderLink").c_str()), 0);

    EXPECT_TRUE(fileExists(dir.file("file")));
    EXPECT_TRUE(fileExists(dir.path()));
    EXPECT_TRUE(fileExists(dir.file("dangling")));
    EXPECT_FALSE(fileExists(dir.file("missing")));
    EXPECT_FALSE(fileExists(""));

    EXPECT_TRUE(isDirectory(dir.path()));
    EXPECT_TRUE(isDirectory(dir.file("folderLink")));
    EXPECT_FALSE(isDirectory(dir.file("file")));
    EXPECT_FALSE(isDirectory(dir.file("dangling")));
}

// An existing path comes back unchanged; an empty result tells the caller that nothing is there.
TEST(PathsTest, ShortPathIsEmptyUntilTheFileExists) {
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    EXPECT_EQ(shortPath(path), "");
    writeFile(path, "");
    EXPECT_EQ(shortPath(path), path);
}

TEST(PathsTest, ProgramAndToolsFolder) {
    EXPECT_EQ(fileNamePart(programPath()), "foundation_tests");
    char tools[PATH_MAX];
    // The tools folder is compared in resolved form, so links or dots in the path given by the
    // test support make no difference.
    ASSERT_NE(realpath(test::toolsFolder().c_str(), tools), nullptr);
    EXPECT_EQ(defaultToolsFolder(), tools);
}

// Only file contents count, not the folders: 1000 + 24 bytes make the 1024 added to the big file's
// 5368709120. A size kept in 32 bits would wrap to 1 GB for the big file. A missing folder has
// size 0.
TEST(FolderSize, CountsEveryFileBelowTheFolder) {
    TempDir dir;
    const std::string folder = dir.file("dvd");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder + "/VIDEO_TS").c_str(), 0700), 0);
    writeFile(folder + "/VIDEO_TS/a.ifo", std::string(1000, 'a'));
    writeFile(folder + "/b", std::string(24, 'b'));
    // A sparse file of 5 GB: its full size counts, beyond 32 bits.
    const std::string big = folder + "/VIDEO_TS/big.vob";
    writeFile(big, "");
    // truncate needs an existing file, hence the empty write before it. The LL makes the product
    // 64 bits wide, as it does not fit an int.
    ASSERT_EQ(truncate(big.c_str(), 5LL * 1024 * 1024 * 1024), 0);
    EXPECT_EQ(folderSize(folder), 5LL * 1024 * 1024 * 1024 + 1024);
    EXPECT_EQ(folderSize(folder + "/"), folderSize(folder));
    EXPECT_EQ(folderSize(dir.file("missing")), 0);
}

} // namespace
} // namespace mavora
