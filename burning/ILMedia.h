#pragma once
// The facts of the medium in a writer.

#include <cstdint>
#include <string>

namespace mavora {

class ILBurner;

struct ILMedia {
    std::string type; // "DVD-R sequential recording", "DVD+RW", "CD-R"; empty: no type line
    // 1 when the report named a medium (a type line), else 0. The disc check reads it to
    // tell a written disc from an empty drive.
    std::uint32_t reserved = 0;
    bool erasable = false;
    bool blank = false;
    std::int64_t capacity = 0; // bytes
};

// Asks the disc writer program about the medium in the drive. Every output line also goes
// to the drive's onJobLine behind "[cdr] ".
ILMedia inspectMedia(ILBurner& drive);

} // namespace mavora
