#pragma once
// The disc image writer: a writer without hardware that "burns" the track into an ISO image
// file. It is always listed by -scanbus, at imageWriterAddress.
//
// Environment (the engine sets it on each run of the program, never for the whole session):
//   MAVORA_IMAGE             the image file: the disc in the writer. A write needs it.
//   MAVORA_VIRTUAL_MEDIUM    the kind of medium: dvd-r (the default, blank, 16x 8x 4x),
//                            dvd-rw-used, dvd+rw-used, cd-r or none (for tests).
//   MAVORA_VIRTUAL_CAPACITY  the size of the medium in 2048-byte sectors.
//
// The medium is tied to its image file and to nothing else: no image file yet is a fresh
// disc of that kind (a used DVD-RW or DVD+RW holds data), an empty file is a blank disc
// (blanking leaves one), a file with data is a written disc. A written DVD-R cannot be
// written again; a new image file is a new blank disc.

#include "Writer.h"

#include "burning/ImageWriterAddress.h"

#include <memory>

namespace cdrecord {

using mavora::imageWriterAddress;

// The -scanbus line of the disc image writer.
void printVirtualScanbusLine(int index);

// Reads the environment; nullptr (and a message in `error`) when the
// environment names an unknown medium or a bad capacity.
std::unique_ptr<Writer> makeVirtualWriter(std::string& error);

} // namespace cdrecord
