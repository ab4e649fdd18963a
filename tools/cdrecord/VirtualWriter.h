#pragma once
// The disc image writer: a writer without hardware that "burns" the track into an ISO image
// file. It is always listed by -scanbus, at virtualWriterAddress.
//
// Environment:
//   MAVORA_IMAGE             the image file to write. Without it the image goes into the
//                            working folder of the settings, named after the burned folder
//                            (MAVORA_SOURCE_FOLDER, which the burn job sets) with ".iso";
//                            "disc.iso" when that is not known either.
//   MAVORA_VIRTUAL_MEDIUM    the medium in the writer: dvd-r (the default, blank, 16x 8x 4x),
//                            dvd-rw-used, dvd+rw-used, cd-r or none.
//   MAVORA_VIRTUAL_CAPACITY  the size of the medium in 2048-byte sectors.
//
// The medium keeps its state between runs in $XDG_STATE_HOME/pellund/Mavora/virtual-disc:
// a blanked DVD-RW stays blank, a written DVD-R is no longer blank. A medium of another
// kind than the one recorded there, or a written one whose image file was removed, counts
// as a fresh disc put into the writer.

#include "Writer.h"

#include <memory>

namespace cdrecord {

inline constexpr const char* virtualWriterAddress = "1000,0,0";

// The -scanbus line of the disc image writer.
void printVirtualScanbusLine(int index);

// Reads the environment and the saved state; nullptr (and a message in `error`) when the
// environment names an unknown medium or a bad capacity.
std::unique_ptr<Writer> makeVirtualWriter(std::string& error);

} // namespace cdrecord
