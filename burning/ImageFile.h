#pragma once
// The disc image writer and the image files it writes.

#include "burning/ImageWriterAddress.h"

#include <string>

namespace mavora {

// libburn's pseudo-drive on a file: "stdio:PATH".
bool isStdioAddress(const std::string& address);

// The first free name for an image of `name` in `folder`: "<name>.iso", then
// "<name> (2).iso", "<name> (3).iso" ... An existing file is never chosen. An empty name
// (or "." and "..") becomes "disc". A name too long for the suffix is cut so that the file's
// name fits in NAME_MAX (255 bytes).
std::string nextFreeImageFile(const std::string& folder, std::string name);

// A disc label as the name of its image: a '/' (which no file name can hold) becomes '-',
// control characters become blanks, blanks at either end go. Empty when nothing of it is
// left but dots and blanks.
std::string imageNameFromLabel(const std::string& label);

} // namespace mavora
