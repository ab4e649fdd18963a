// Finding the optical drives: the disc writer program's bus scan and the engine's drive list,
// both pointed at a small sysfs tree of our own (MAVORA_SYSFS_ROOT).

#include "burning/ILCDRecord.h"
#include "platform/OpticalDrives.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace mavora {
namespace {

using test::TempDir;

// /sys/block with sr0 (a full drive), sr1 (no model file), sda (a disk, no optical drive)
// and sr2, whose device went away while the scan was under way (its link leads nowhere).
class FakeSysfs {
public:
    FakeSysfs() {
        drive("sr0", "host2/target2:0:0/2:0:0:0", "HL-DT-ST", "DVDRAM GH24NSD1", "LG00");
        drive("sr1", "host5/target5:0:3/5:0:3:1", "ASUS", "", "1.00");
        drive("sda", "host0/target0:0:0/0:0:0:0", "ATA", "Samsung SSD", "2B6Q");
        createDirectoryTree(tree.file("block/sr2"));
        EXPECT_EQ(symlink(tree.file("devices/gone/4:0:0:0").c_str(),
                          tree.file("block/sr2/device").c_str()),
                  0);
    }
    std::string root() const { return tree.path(); }

private:
    void drive(const std::string& name, const std::string& device, const std::string& vendor,
               const std::string& model, const std::string& revision) {
        const std::string folder = tree.file("devices/" + device);
        createDirectoryTree(folder);
        createDirectoryTree(tree.file("block/" + name));
        EXPECT_EQ(symlink(folder.c_str(), tree.file("block/" + name + "/device").c_str()), 0);
        test::writeFile(folder + "/vendor", vendor + "\n");
        if (!model.empty())
            test::writeFile(folder + "/model", model + "\n");
        test::writeFile(folder + "/rev", revision + "\n");
    }

    TempDir tree;
};

TEST(DriveDiscovery, TheScanFindsTheDrivesOfTheTreeItIsPointedAt) {
    FakeSysfs sys;
    test::ScopedEnvironment environment;
    environment.set("MAVORA_SYSFS_ROOT", sys.root());
    EXPECT_EQ(sysfsRoot(), sys.root()) << "one place for every scan";

    const std::vector<OpticalDrive> drives = opticalDrives();
    ASSERT_EQ(drives.size(), 2u) << "no disk, no vanished drive";
    EXPECT_EQ(drives[0].deviceName, "sr0");
    EXPECT_EQ(drives[0].address(), "2,0,0");
    EXPECT_EQ(drives[0].model, "DVDRAM GH24NSD1");
    EXPECT_EQ(drives[1].deviceName, "sr1");
    EXPECT_EQ(drives[1].address(), "5,3,1");
    EXPECT_EQ(drives[1].model, "");

    const test::RunResult scan = test::runProgram({test::toolsFolder() + "/cdrecord", "-scanbus"},
                                                  {"MAVORA_SYSFS_ROOT=" + sys.root()});
    ASSERT_EQ(scan.status, 0) << scan.output;
    EXPECT_TRUE(contains(scan.output, "\t2,0,0\t  0) 'HL-DT-ST' 'DVDRAM GH24NSD1' 'LG00' "
                                      "Removable CD-ROM\n"))
        << scan.output;
    EXPECT_TRUE(contains(scan.output, "\t5,3,1\t  1) 'ASUS' '' '1.00' Removable CD-ROM\n"))
        << scan.output;
    EXPECT_TRUE(contains(scan.output, "\t1000,0,0\t  2) 'Disc' 'image writer'")) << scan.output;
    EXPECT_FALSE(contains(scan.output, "Samsung")) << scan.output;
    EXPECT_FALSE(contains(scan.output, "4,0,0")) << scan.output;

    // The engine's list: the same drives with their device names, then the image writer.
    ILCDRecord record(test::toolsFolder());
    EXPECT_EQ(record.sysfsRoot, sys.root());
    record.discover();
    ASSERT_EQ(record.burners.size(), 3u);
    EXPECT_EQ(record.burners[0].address, "2,0,0");
    EXPECT_EQ(record.burners[0].displayName, "[sr0] HL-DT-ST DVDRAM GH24NSD1");
    EXPECT_EQ(record.burners[1].address, "5,3,1");
    EXPECT_EQ(record.burners[1].displayName, "[sr1] ASUS");
    EXPECT_EQ(record.burners[2].displayName, "Disc image writer");
}

} // namespace
} // namespace mavora
