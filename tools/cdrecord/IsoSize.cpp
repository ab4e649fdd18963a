/*
 * Checks the primary volume descriptor in an image's first bytes and takes the sector count from
 * it, or gives -1 on the first check that fails.
 */
#include "IsoSize.h"

namespace cdrecord {

namespace {

std::uint32_t littleEndian(std::string_view bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    // Starts at the last byte, so 00 08 gives 0x0800 = 2048; the cast stops bytes from 0x80 up
    // from sign-extending over the rest.
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

} // namespace

std::int64_t isoVolumeSectors(std::string_view header) {
    // Guarantees a full descriptor at byte 32768, so the fixed offsets below stay in range.
    if (header.size() < isoHeaderBytes)
        return -1;
    const std::string_view descriptor = header.substr(16 * 2048, 2048);
    // Type 1 (primary), the standard identifier, version 1.
    if (descriptor[0] != 1 || descriptor.substr(1, 5) != "CD001" || descriptor[6] != 1)
        return -1;
    // Numbers are stored both ways round; a descriptor whose halves disagree is damaged.
    const std::uint32_t sectors = littleEndian(descriptor, 80, 4);
    const std::uint32_t blockSize = littleEndian(descriptor, 128, 2);
    // The count is in blocks, so it equals 2048-byte sectors only at this block size.
    if (sectors != bigEndian(descriptor, 84, 4) || blockSize != bigEndian(descriptor, 130, 2) ||
        blockSize != 2048 || sectors < 17)
        return -1;
    return sectors;
}

std::string notAnIsoImage(const std::string& trackFile) {
    return "'" + trackFile + "' is not an ISO 9660 image: its size cannot be read (-isosize).";
}

} // namespace cdrecord
