/*
 * Scans the block folder of a sysfs tree for names made of "sr" and digits and builds a record for
 * each drive found there. The device link gives the SCSI address, and small text files beside it
 * give the inquiry strings. The root is a parameter, so the same scan runs on a substitute tree.
 * The list is sorted at the end because readdir promises no order.
 */
#include "platform/OpticalDrives.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>

namespace mavora {

namespace {

// First line of a small sysfs attribute, without the line end (inquiry strings keep their
// padding blanks).
std::string readAttribute(const std::string& path) {
    // A file that is missing or unreadable gives an empty string, so a drive without one of these
    // attributes is still listed.
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

std::string joined(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Skips the two letters "sr"; the scan has already checked that digits follow.
int deviceNumber(const std::string& name) {
    return std::atoi(name.c_str() + 2);
}

} // namespace

std::string OpticalDrive::address() const {
    return std::to_string(host) + "," + std::to_string(target) + "," + std::to_string(lun);
}

std::string sysfsRoot() {
    const char* root = std::getenv("MAVORA_SYSFS_ROOT");
    // A variable that is set but empty counts as unset.
    return root && *root ? root : "/sys";
}

std::vector<OpticalDrive> opticalDrives(const std::string& root) {
    std::vector<OpticalDrive> drives;
    const std::string blockFolder = joined(root, "block");
    DIR* folder = opendir(blockFolder.c_str());
    if (!folder)
        return drives;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        // Turns away "sr" alone, which is too short, and names like "sr0a", with something other
        // than digits after the prefix.
        if (name.size() < 3 || name.compare(0, 2, "sr") != 0 ||
            name.find_first_not_of("0123456789", 2) != std::string::npos)
            continue;
        OpticalDrive drive;
        drive.deviceName = name;
        const std::string device = joined(joined(blockFolder, name), "device");
        // The device link ends in the SCSI address "host:channel:target:lun". A link that
        // leads nowhere is a drive that was unplugged while we looked.
        char target[PATH_MAX];
        if (!realpath(device.c_str(), target))
            continue;
        {
            const std::string resolved = target;
            const std::string address = resolved.substr(resolved.rfind('/') + 1);
            char rest = 0;
            // The trailing %c detects leftover text: "1:0:0:0" fills four fields and is accepted,
            // "1:0:0:0x" fills five and is not. A partial match may leave some numbers set, so
            // hasAddress decides whether they count.
            if (std::sscanf(address.c_str(), "%d:%d:%d:%d%c", &drive.host, &drive.channel,
                            &drive.target, &drive.lun, &rest) == 4)
                drive.hasAddress = true;
        }
        drive.vendor = readAttribute(joined(device, "vendor"));
        drive.model = readAttribute(joined(device, "model"));
        drive.revision = readAttribute(joined(device, "rev"));
        drives.push_back(drive);
    }
    closedir(folder);
    // Compared as numbers, since as text "sr10" would come before "sr2".
    std::sort(drives.begin(), drives.end(), [](const auto& a, const auto& b) {
        return deviceNumber(a.deviceName) < deviceNumber(b.deviceName);
    });
    return drives;
}

} // namespace mavora
