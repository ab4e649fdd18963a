#pragma once
// A real drive, driven through libburn. The drive is named by the address that -scanbus
// prints for it (host,target,lun of its /sys/block/sr* device).

#include "Writer.h"

#include <memory>

namespace cdrecord {

// Starts libburn and grabs the drive; nullptr (and a message in `error`) when no optical
// drive has that address or it cannot be opened.
std::unique_ptr<Writer> makeLibburnWriter(const std::string& address, std::string& error);

// "using libburn 1.5.4"
std::string libburnVersion();

} // namespace cdrecord
