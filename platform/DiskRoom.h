#pragma once
// Why a disk takes no more files: out of space, or out of inodes (each file, folder and FIFO
// takes one, and a small tmpfs runs out of them long before its space).

#include <string>

namespace mavora {

// "the disk of FOLDER is full (12 KB free)", "the disk of FOLDER has no room for another
// file (its inodes are used up)", or empty when neither is so (or the disk cannot be asked).
std::string diskRoomProblem(const std::string& folder);

// A failure to write into the temporary folder: the disk's problem with the way out, else
// the system's words for `error` (an errno value; 0 for none).
std::string temporaryWriteProblem(const std::string& folder, int error);

} // namespace mavora
