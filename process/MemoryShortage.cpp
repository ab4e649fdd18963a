#include "process/MemoryShortage.h"

#include <array>

namespace mavora {

bool tellsOfMemoryShortage(std::string_view line) {
    // The system encoder's own words too: a frame or packet it could not get memory for.
    static constexpr std::array<std::string_view, 8> signs = {
        "Cannot allocate memory", "out of memory",
        "std::bad_alloc",         "failed to map segment",
        "pthread_create failed",  "Out of memory",
        "get_buffer() failed",    "Failed to allocate packet"};
    for (std::string_view sign : signs)
        if (line.find(sign) != std::string_view::npos)
            return true;
    return false;
}

} // namespace mavora
