// A disc folder written onto a disk that fills up while the authoring program writes.

#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/support/EngineFixture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>

using namespace mavora;
using namespace mavora::test;

namespace {

// A small tmpfs mounted for the test, unmounted at the end of the scope.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, const char* size, const std::string& more = "")
        : folder_(folder) {
        createDirectoryTree(folder_);
        const std::string options = std::string("size=") + size + ",mode=0755" + more;
        if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string error_;
};

class FullDisk : public EngineFixture {};

} // namespace

TEST_F(FullDisk, AuthoringOntoAFullDiskEndsWithAFailureReport) {
    const std::string clip = media.file("clip.mp4");
    makeVideo(clip, "testsrc2=size=160x120:rate=25", 3);
    const std::string clipBytes = readFile(clip);
    engine->addMovie(clip);

    // Room for the folder and the first megabyte of the disc, not for the whole video.
    SmallDisk disk(media.file("small"), "1m");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.error()
                     << "), so the full-disk case is not tested";

    convert(media.file("small/dvd"));
    EXPECT_EQ(reports.finished, 1);
    EXPECT_EQ(reports.cancelled, 0);
    EXPECT_FALSE(reports.ok);
    EXPECT_NE(reports.text.find("authoring program failed"), std::string::npos) << reports.text;
    // Named, whatever the program's own words ("Error 0 -- Success").
    EXPECT_NE(reports.text.find("no space left on the disk of " + media.file("small/dvd")),
              std::string::npos)
        << reports.text;
    RecordProperty("report", reports.text);
    expectNothingLeft("after the full disk");
    EXPECT_EQ(readFile(clip), clipBytes) << "the video itself was changed";

    // The same engine then converts onto a disk with room.
    convert(media.file("roomy"));
    EXPECT_EQ(reports.finished, 2);
    EXPECT_TRUE(reports.ok) << reports.text;
    EXPECT_TRUE(readDvd(media.file("roomy")).readable);
}

// The temporary folder, where a run keeps its FIFOs and the menu's pictures: a full disk and
// one out of inodes (a small tmpfs has few) are named as such, with the way out.
TEST_F(FullDisk, AFullTemporaryFolderIsNamedWithWhatIsWrong) {
    for (const char* name : {"first.mp4", "second.mp4"}) {
        makeVideo(media.file(name), "testsrc2=size=160x120:rate=25", 1);
        engine->addMovie(media.file(name));
    }
    struct Case {
        const char* what;
        std::string options;
        bool fill; // leave two pages free
        const char* told;
    };
    for (const Case& c : {Case{"no space", "", true, " is full ("},
                          Case{"no inodes", ",nr_inodes=5", false, "inodes"}}) {
        SCOPED_TRACE(c.what);
        SmallDisk disk(temporaryFolder(), "1m", c.options);
        if (!disk.mounted())
            GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.error() << ")";
        if (c.fill) {
            struct statvfs facts {};
            ASSERT_EQ(statvfs(temporaryFolder().c_str(), &facts), 0);
            writeFile(temporaryFolder() + "/filler",
                      std::string((facts.f_bavail - 2) * facts.f_frsize, 'x'));
        }
        convert(media.file(std::string("dvd ") + c.what));
        EXPECT_FALSE(reports.ok);
        EXPECT_TRUE(contains(reports.text, "the disk of " + temporaryFolder() + " "))
            << reports.text;
        EXPECT_TRUE(contains(reports.text, c.told)) << reports.text;
        EXPECT_TRUE(contains(reports.text, "set TMPDIR")) << reports.text;
        std::remove((temporaryFolder() + "/filler").c_str());
    }
}
