#include "platform/DiskRoom.h"

#include <cstring>
#include <sys/statvfs.h>

namespace mavora {

std::string diskRoomProblem(const std::string& folder) {
    struct statvfs facts {};
    if (statvfs(folder.c_str(), &facts) != 0)
        return {};
    // Less than a small file's worth of room is full for every file a run writes there.
    const unsigned long long room =
        static_cast<unsigned long long>(facts.f_bavail) * facts.f_frsize;
    if (room < 64 * 1024)
        return "the disk of " + folder + " is full (" + std::to_string(room / 1024) + " KB free)";
    // A file system without a count of files (f_files 0) never runs out of them.
    if (facts.f_files > 0 && facts.f_favail == 0)
        return "the disk of " + folder +
               " has no room for another file (its inodes, one for each file, are used up)";
    return {};
}

std::string temporaryWriteProblem(const std::string& folder, int error) {
    if (const std::string problem = diskRoomProblem(folder); !problem.empty())
        return problem + "; free some room there, or set TMPDIR to a folder on a disk with room";
    return error != 0 ? std::string(std::strerror(error)) : std::string("unknown error");
}

} // namespace mavora
