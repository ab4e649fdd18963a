#pragma once
// The disc image writer and the image files it writes.

#include <string>

namespace mavora {

// The address of the disc image writer of our cdrecord; it is always listed.
inline constexpr const char* imageWriterAddress = "1000,0,0";

// libburn's pseudo-drive on a file: "stdio:PATH".
bool isStdioAddress(const std::string& address);

// The first free name for an image of `name` in `folder`: "<name>.iso", then
// "<name> (2).iso", "<name> (3).iso" ... An existing file is never chosen. An empty name
// (or "." and "..") becomes "disc".
std::string nextFreeImageFile(const std::string& folder, std::string name);

} // namespace mavora
