#pragma once
// The optical drives the kernel knows: /sys/block/sr*, with their SCSI address taken from
// the device link (.../host0/target0:0:0/0:0:0:0) and their inquiry strings.

#include <string>
#include <vector>

namespace mavora {

struct OpticalDrive {
    std::string deviceName; // "sr0"
    bool hasAddress = false;
    int host = 0;
    int channel = 0;
    int target = 0;
    int lun = 0;
    std::string vendor;
    std::string model;
    std::string revision;

    // "/dev/sr0"
    std::string devicePath() const { return "/dev/" + deviceName; }
    // The address the disc writer program prints and accepts: host, target and lun joined
    // by commas (the channel is not part of it).
    std::string address() const;
};

// Where the drives are looked for: "/sys", or the folder that MAVORA_SYSFS_ROOT names (tests
// point it at a small tree of their own). Every scan of the drives starts here.
std::string sysfsRoot();

// Drives in the order of their device numbers (sr0, sr1, ... sr10). A drive that vanishes
// while it is being read is left out.
std::vector<OpticalDrive> opticalDrives(const std::string& root = sysfsRoot());

} // namespace mavora
