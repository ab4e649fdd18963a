#include "platform/Paths.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mavora {
namespace {

using test::ScopedEnvironment;
using test::TempDir;
using test::writeFile;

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

TEST_P(PathPartsTest, TakesThePathApartAtEitherSeparator) {
    const PartsCase& c = GetParam();
    EXPECT_EQ(directoryPart(c.path), c.directory);
    EXPECT_EQ(fileNamePart(c.path), c.name);
    EXPECT_EQ(fileTitle(c.path), c.title);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathPartsTest,
                         testing::Values(PartsCase{"/home/ann/b.txt", "/home/ann/", "b.txt", "b"},
                                         PartsCase{"C:\\a\\b.txt", "C:\\a\\", "b.txt", "b"},
                                         PartsCase{"C:/clips/a.avi", "C:/clips/", "a.avi", "a"},
                                         PartsCase{"/mixed\\x/y\\z.c.avi", "/mixed\\x/y\\",
                                                   "z.c.avi", "z.c"},
                                         PartsCase{"movie.avi", "", "movie.avi", "movie"},
                                         PartsCase{"/v/.avi", "/v/", ".avi", ""},
                                         PartsCase{"/v/noext", "/v/", "noext", "noext"},
                                         PartsCase{"/v.d/noext", "/v.d/", "noext", "noext"},
                                         PartsCase{"/v/folder/", "/v/folder/", "", ""},
                                         PartsCase{"/", "/", "", ""}, PartsCase{"", "", "", ""}));

TEST(PathsTest, AbsolutePathJoinsTheCurrentFolder) {
    char current[PATH_MAX];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    EXPECT_EQ(absolutePath("videos/a.mp4"), std::string(current) + "/videos/a.mp4");
    EXPECT_EQ(absolutePath("/srv/a.mp4"), "/srv/a.mp4");
    EXPECT_EQ(absolutePath(""), "");
}

TEST(PathsTest, TrailingSeparators) {
    const std::pair<std::string, std::string> withTrailing[] = {
        {"", ""}, {"/x", "/x/"}, {"/x/", "/x/"}, {"C:\\x\\", "C:\\x\\"}, {"C:\\x", "C:\\x/"}};
    for (const auto& [path, expected] : withTrailing)
        EXPECT_EQ(withTrailingBackslash(path), expected) << path;

    const std::pair<std::string, std::string> without[] = {
        {"", ""}, {"/", ""}, {"/x", "/x"}, {"/x//", "/x/"}, {"C:\\x\\\\", "C:\\x\\"}};
    for (const auto& [path, expected] : without)
        EXPECT_EQ(withoutTrailingSeparator(path), expected) << path;

    EXPECT_EQ(joinPath("/a", "b.ini"), "/a/b.ini");
    EXPECT_EQ(joinPath("/a/", "b.ini"), "/a/b.ini");
    EXPECT_EQ(joinPath("", "b.ini"), "b.ini");
    EXPECT_EQ(appendChar("/a", '/'), "/a/");
}

TEST(PathsTest, UserFoldersFollowTheXdgVariables) {
    TempDir home;
    ScopedEnvironment environment;
    environment.set("HOME", home.path() + "/");
    environment.set("XDG_CONFIG_HOME", "/somewhere/config/");
    environment.set("XDG_STATE_HOME", "/somewhere/state");
    EXPECT_EQ(homeFolder(), home.path());
    EXPECT_EQ(appDataFolder(), "/somewhere/config");
    EXPECT_EQ(stateFolder(), "/somewhere/state");

    // Unset, empty or relative values fall back to the folders below home.
    environment.unset("XDG_CONFIG_HOME");
    environment.set("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(appDataFolder(), home.path() + "/.config");
    EXPECT_EQ(stateFolder(), home.path() + "/.local/state");
    environment.set("XDG_CONFIG_HOME", "");
    EXPECT_EQ(appDataFolder(), home.path() + "/.config");
}

TEST(PathsTest, HomeFallsBackToThePasswordDatabase) {
    ScopedEnvironment environment;
    environment.unset("HOME");
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(homeFolder(), entry->pw_dir);
}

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
    ASSERT_NE(realpath(test::toolsFolder().c_str(), tools), nullptr);
    EXPECT_EQ(defaultToolsFolder(), tools);
}

// A tree with links that lead out of it, and a folder beside it that must survive.
class DeletePathTest : public testing::Test {
protected:
    void SetUp() override {
        createDirectoryTree(dir.file("outside"));
        writeFile(dir.file("outside/keep.txt"), "keep");
        createDirectoryTree(dir.file("tree/sub/deeper"));
        writeFile(dir.file("tree/a.txt"), "a");
        writeFile(dir.file("tree/sub/deeper/b.vob"), "b");
        link("outside", "tree/folderLink");
        link("outside/keep.txt", "tree/sub/fileLink");
        link("nowhere", "tree/dangling");
    }
    void link(const std::string& target, const std::string& name) {
        ASSERT_EQ(symlink(dir.file(target).c_str(), dir.file(name).c_str()), 0);
    }
    void expectOutsideIntact() { EXPECT_EQ(test::readFile(dir.file("outside/keep.txt")), "keep"); }

    TempDir dir;
};

TEST_F(DeletePathTest, RemovesAFolderTreeButNothingItsLinksPointTo) {
    EXPECT_TRUE(deletePath(dir.file("tree")));
    EXPECT_FALSE(fileExists(dir.file("tree")));
    expectOutsideIntact();
}

TEST_F(DeletePathTest, RemovesAFileOrALinkItself) {
    EXPECT_TRUE(deletePath(dir.file("tree/a.txt")));
    EXPECT_FALSE(fileExists(dir.file("tree/a.txt")));
    for (const char* name : {"tree/folderLink", "tree/dangling"}) {
        EXPECT_TRUE(deletePath(dir.file(name))) << name;
        EXPECT_FALSE(fileExists(dir.file(name))) << name;
    }
    expectOutsideIntact();
}

TEST_F(DeletePathTest, ATrailingSeparatorDoesNotLeadThroughALink) {
    EXPECT_TRUE(deletePath(dir.file("tree/folderLink/")));
    EXPECT_FALSE(fileExists(dir.file("tree/folderLink")));
    expectOutsideIntact();
    EXPECT_TRUE(deletePath(dir.file("tree/")));
    EXPECT_FALSE(fileExists(dir.file("tree")));
}

TEST_F(DeletePathTest, AMissingPathIsNothingToDo) {
    EXPECT_TRUE(deletePath(dir.file("missing")));
    EXPECT_FALSE(deletePath(""));
}

TEST_F(DeletePathTest, RemovesTreesDeeperThanItsOpenFolderLimit) {
    std::string deep = dir.file("deep");
    for (int level = 0; level < 60; ++level)
        deep += "/d";
    createDirectoryTree(deep);
    writeFile(deep + "/leaf", "x");
    EXPECT_TRUE(deletePath(dir.file("deep")));
    EXPECT_FALSE(fileExists(dir.file("deep")));
}

TEST_F(DeletePathTest, RefusesTheHomeFolderAndEveryFolderAboveIt) {
    createDirectoryTree(dir.file("users/ann"));
    writeFile(dir.file("users/ann/letter.txt"), "dear");
    ScopedEnvironment environment;
    environment.set("HOME", dir.file("users/ann"));
    for (const std::string& path : {dir.file("users/ann"), dir.file("users/ann/"),
                                    dir.file("users//ann/../ann"), dir.file("users")})
        EXPECT_FALSE(deletePath(path)) << path;
    EXPECT_EQ(test::readFile(dir.file("users/ann/letter.txt")), "dear");
}

TEST_F(DeletePathTest, RefusesTheCurrentFolderAndEveryFolderAboveIt) {
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.file("tree/sub").c_str()), 0);
    const bool removedCurrent = deletePath(".");
    const bool removedParent = deletePath(dir.file("tree"));
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_FALSE(removedCurrent);
    EXPECT_FALSE(removedParent);
    EXPECT_TRUE(fileExists(dir.file("tree/sub/deeper/b.vob")));
}

TEST_F(DeletePathTest, RefusesProtectedFoldersButNotWhatTheyHold) {
    createDirectoryTree(dir.file("work/My disc/VIDEO_TS"));
    const std::vector<std::string> protectedFolders = {dir.file("work/")};
    EXPECT_FALSE(deletePath(dir.file("work"), protectedFolders));
    EXPECT_FALSE(deletePath(dir.path(), protectedFolders));
    EXPECT_TRUE(deletePath(dir.file("work/My disc"), protectedFolders));
    EXPECT_TRUE(isDirectory(dir.file("work")));
    EXPECT_FALSE(fileExists(dir.file("work/My disc")));
}

// A bind mount of the same file system inside the tree is a wall: what it shows belongs to
// another folder. The mounts are made in a child process with a mount namespace of its own,
// so that none outlives the test.
TEST_F(DeletePathTest, StopsAtMountPointsBindMountsIncluded) {
    createDirectoryTree(dir.file("tree/sub/bound"));
    createDirectoryTree(dir.file("mounted"));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(dir.file("outside").c_str(), dir.file("tree/sub/bound").c_str(), nullptr, MS_BIND,
                  nullptr) != 0 ||
            mount(dir.file("outside").c_str(), dir.file("mounted").c_str(), nullptr, MS_BIND,
                  nullptr) != 0)
            _exit(77);
        // Neither the tree around the mount nor the mount point itself gives way.
        const bool removedTree = deletePath(dir.file("tree"));
        const bool removedMountPoint = deletePath(dir.file("mounted"));
        _exit(removedTree || removedMountPoint ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "needs the right to make mounts";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a removal reported success across a mount";
    expectOutsideIntact();
    // What lay beside the mount went; the folders on the way to it stay.
    EXPECT_FALSE(fileExists(dir.file("tree/a.txt")));
    EXPECT_TRUE(isDirectory(dir.file("tree/sub/bound")));
}

// Asking to remove "/" must be refused. To stay harmless even if it were not, the call runs
// in a child process shut in a throw-away root folder.
TEST_F(DeletePathTest, RefusesTheRootFolder) {
    writeFile(dir.file("tree/marker"), "m");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.file("tree").c_str()) != 0 || chroot(".") != 0)
            _exit(77);
        setenv("HOME", "/sub", 1);
        if (chdir("/sub") != 0)
            _exit(78);
        const bool removed = deletePath("/") || deletePath("/sub/..");
        _exit(removed ? 1 : access("/marker", F_OK) == 0 ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "needs the right to change the root folder";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fileExists(dir.file("tree/marker")));
}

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
    ASSERT_EQ(truncate(big.c_str(), 5LL * 1024 * 1024 * 1024), 0);
    EXPECT_EQ(folderSize(folder), 5LL * 1024 * 1024 * 1024 + 1024);
    EXPECT_EQ(folderSize(folder + "/"), folderSize(folder));
    EXPECT_EQ(folderSize(dir.file("missing")), 0);
}

} // namespace
} // namespace mavora
