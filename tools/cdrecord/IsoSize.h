#pragma once
// The size of an ISO 9660 image as its primary volume descriptor gives it (cdrecord's
// -isosize). The descriptor sits in sector 16, so the first 17 sectors of an image hold it
// and a writer can learn the size of a track from its start, without being told.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cdrecord {

inline constexpr std::size_t isoHeaderBytes = 17 * 2048;

// The image's size in 2048-byte sectors; -1 when `header` (the image's first bytes) does not
// start an ISO 9660 image of 2048-byte blocks.
std::int64_t isoVolumeSectors(std::string_view header);

// What a writer says of a track whose size -isosize cannot read.
std::string notAnIsoImage(const std::string& trackFile);

} // namespace cdrecord
