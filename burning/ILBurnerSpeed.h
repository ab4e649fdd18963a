#pragma once

#include <cstdint>

namespace mavora {

// One write speed of a drive for the medium in it, as a multiple of the single DVD speed.
struct ILBurnerSpeed {
    std::int32_t speed = 0;
    bool operator==(const ILBurnerSpeed&) const = default;
};

} // namespace mavora
