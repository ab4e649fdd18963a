// Removal by identity: only what was recorded when it was made goes, reached through the
// folder it was made in, and only while its name still leads to it.

#include "platform/MadeEntry.h"
#include "platform/Paths.h"

#include "tests/support/TestSupport.h"

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace mavora {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

class MadeEntryTest : public testing::Test {
protected:
    void SetUp() override {
        folder = openFolder(dir.path());
        ASSERT_TRUE(folder.valid());
        createDirectoryTree(dir.file("outside"));
        writeFile(dir.file("outside/keep.txt"), "keep");
    }
    MadeEntry makeTree(const std::string& name) {
        MadeEntry made = MadeEntry::makeFolder(folder.get(), name, 0755);
        EXPECT_TRUE(made.recorded()) << name;
        const std::string tree = dir.file(name);
        createDirectoryTree(tree + "/sub/deeper");
        writeFile(tree + "/a.txt", "a");
        writeFile(tree + "/sub/deeper/b.vob", "b");
        EXPECT_EQ(symlink(dir.file("outside").c_str(), (tree + "/folderLink").c_str()), 0);
        EXPECT_EQ(symlink(dir.file("outside/keep.txt").c_str(), (tree + "/sub/fileLink").c_str()),
                  0);
        return made;
    }
    void expectOutsideIntact() { EXPECT_EQ(readFile(dir.file("outside/keep.txt")), "keep"); }

    TempDir dir;
    FileHandle folder;
};

// Odd names are names: a backslash, dots, `..` inside a backslash name, a newline, 250 bytes.
TEST_F(MadeEntryTest, RemovesWhatItMadeButNothingItsLinksPointTo) {
    const std::vector<std::string> names = {
        "tree", "Photos\\2019", "Music\\..",           "..\\..\\up",
        "a\nb", ".hidden",      std::string(250, 'x'), std::string(NAME_MAX, 'y')};
    for (const std::string& name : names) {
        MadeEntry made = makeTree(name);
        EXPECT_TRUE(made.present()) << name;
        EXPECT_TRUE(made.remove()) << name;
        EXPECT_FALSE(fileExists(dir.file(name))) << name;
        EXPECT_FALSE(made.recorded()) << name;
        expectOutsideIntact();
    }
    EXPECT_TRUE(isDirectory(dir.path()));
}

TEST_F(MadeEntryTest, ANameThatIsTakenIsNotMadeAndNotRecorded) {
    createDirectoryTree(dir.file("Photos/2019"));
    for (const char* name : {"outside", "", ".", ".."}) {
        EXPECT_FALSE(MadeEntry::makeFolder(folder.get(), name, 0755).recorded()) << name;
        FileHandle handle;
        EXPECT_FALSE(MadeEntry::makeFile(folder.get(), name, 0644, O_WRONLY, handle).recorded())
            << name;
    }
    // A link in the place of a file is never followed.
    ASSERT_EQ(symlink(dir.file("outside/new").c_str(), dir.file("link").c_str()), 0);
    FileHandle handle;
    EXPECT_FALSE(MadeEntry::makeFile(folder.get(), "link", 0644, O_WRONLY, handle).recorded());
    EXPECT_FALSE(fileExists(dir.file("outside/new")));
    expectOutsideIntact();
}

// The user's folder put in place of the one made (moved away, a folder of the same name made)
// is left as it is, and so is the moved one: neither is reached through the name any more.
TEST_F(MadeEntryTest, AFolderSwappedInUnderTheSameNameIsNeverTouched) {
    for (const std::string name : {"dvd", "Photos\\2019"}) {
        MadeEntry made = makeTree(name);
        ASSERT_EQ(rename(dir.file(name).c_str(), dir.file("moved").c_str()), 0);
        ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0);
        writeFile(dir.file(name + "/pic.jpg"), "picture");
        EXPECT_FALSE(made.present());
        EXPECT_FALSE(made.open().valid());
        EXPECT_FALSE(made.remove());
        EXPECT_EQ(readFile(dir.file(name + "/pic.jpg")), "picture") << name;
        EXPECT_EQ(readFile(dir.file("moved/a.txt")), "a") << name;
        test::runProgram({"/bin/rm", "-rf", dir.file("moved")});
    }
    // A file swapped for another likewise.
    FileHandle handle;
    MadeEntry file = MadeEntry::makeFile(folder.get(), "x.iso.part", 0644, O_WRONLY, handle);
    ASSERT_TRUE(file.recorded());
    ASSERT_EQ(unlink(dir.file("x.iso.part").c_str()), 0);
    writeFile(dir.file("x.iso.part"), "the user's");
    EXPECT_FALSE(file.remove());
    EXPECT_EQ(readFile(dir.file("x.iso.part")), "the user's");
}

// What was moved into a made folder from elsewhere came into being before it: it stays, and
// so does the folder around it.
TEST_F(MadeEntryTest, WhatWasMovedInFromElsewhereStays) {
    createDirectoryTree(dir.file("Photos/2019"));
    writeFile(dir.file("Photos/2019/pic.jpg"), "picture");
    const auto birth = [&](const std::string& name) {
        struct statx facts {};
        if (statx(AT_FDCWD, dir.file(name).c_str(), 0, STATX_BTIME, &facts) != 0 ||
            !(facts.stx_mask & STATX_BTIME))
            return std::pair<long long, long long>(-1, 0);
        return std::pair<long long, long long>(facts.stx_btime.tv_sec, facts.stx_btime.tv_nsec);
    };
    if (birth("Photos").first < 0)
        GTEST_SKIP() << "this file system keeps no birth times";
    // Birth times come from a coarse clock: the run's folder is made once it has moved on.
    do {
        rmdir(dir.file("probe").c_str());
        ASSERT_EQ(mkdir(dir.file("probe").c_str(), 0700), 0);
    } while (birth("probe") <= birth("Photos"));
    MadeEntry made = makeTree("dvd");
    ASSERT_EQ(rename(dir.file("Photos").c_str(), dir.file("dvd/Photos").c_str()), 0);
    EXPECT_FALSE(made.remove());
    EXPECT_EQ(readFile(dir.file("dvd/Photos/2019/pic.jpg")), "picture");
    EXPECT_FALSE(fileExists(dir.file("dvd/a.txt"))) << "what the run made inside still goes";
    expectOutsideIntact();
}

TEST_F(MadeEntryTest, ARuleKeepsWhatItDoesNotAllow) {
    MadeEntry made = makeTree("dvd");
    const RemovalRule onlyVobs = [](int, const std::string& name, const struct stat& facts) {
        return S_ISDIR(facts.st_mode) || name.ends_with(".vob");
    };
    EXPECT_FALSE(made.remove(onlyVobs));
    EXPECT_FALSE(fileExists(dir.file("dvd/sub/deeper")));
    EXPECT_EQ(readFile(dir.file("dvd/a.txt")), "a");
    EXPECT_TRUE(made.present()) << "the record stays while something is left";
}

TEST_F(MadeEntryTest, RemovesTreesDeeperThanItsOpenFolderLimit) {
    MadeEntry made = MadeEntry::makeFolder(folder.get(), "deep", 0755);
    std::string deep = dir.file("deep");
    for (int level = 0; level < 60; ++level)
        deep += "/d";
    createDirectoryTree(deep);
    writeFile(deep + "/leaf", "x");
    EXPECT_TRUE(made.remove());
    EXPECT_FALSE(fileExists(dir.file("deep")));
}

TEST_F(MadeEntryTest, AnEntryGoneAlreadyIsNothingToDo) {
    MadeEntry made = MadeEntry::makeFolder(folder.get(), "gone", 0755);
    ASSERT_EQ(rmdir(dir.file("gone").c_str()), 0);
    EXPECT_TRUE(made.remove());
    EXPECT_TRUE(MadeEntry().remove());
}

// A temporary name never makes a valid name too long, and never takes a file that is there.
TEST_F(MadeEntryTest, TemporaryFilesFitBesideTheLongestNames) {
    writeFile(dir.file("taken.iso.part"), "the user's");
    for (const std::string& finalName :
         {std::string("a.iso"), std::string("taken.iso"), std::string(250, 'n') + ".iso",
          std::string(NAME_MAX, 'm')}) {
        FileHandle handle;
        MadeEntry temporary =
            MadeEntry::makeTemporaryFile(folder.get(), finalName + ".part", 0644, handle);
        ASSERT_TRUE(temporary.recorded()) << finalName;
        EXPECT_LE(temporary.name().size(), static_cast<size_t>(NAME_MAX));
        ASSERT_EQ(write(handle.get(), "data", 4), 4);
        EXPECT_TRUE(temporary.rename(finalName, RENAME_NOREPLACE)) << finalName;
        EXPECT_EQ(readFile(dir.file(finalName)), "data");
        temporary.forget();
    }
    EXPECT_EQ(readFile(dir.file("taken.iso.part")), "the user's");
}

// A bind mount inside a made folder is a wall: what it shows belongs to another folder. The
// mount is made in a child process with a mount namespace of its own.
TEST_F(MadeEntryTest, StopsAtMountPointsBindMountsIncluded) {
    MadeEntry made = makeTree("tree");
    createDirectoryTree(dir.file("tree/sub/bound"));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(dir.file("outside").c_str(), dir.file("tree/sub/bound").c_str(), nullptr, MS_BIND,
                  nullptr) != 0)
            _exit(77);
        _exit(made.remove() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "needs the right to make mounts";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a removal reported success across a mount";
    expectOutsideIntact();
    EXPECT_FALSE(fileExists(dir.file("tree/a.txt")));
    EXPECT_TRUE(isDirectory(dir.file("tree/sub/bound")));
}

} // namespace
} // namespace mavora
