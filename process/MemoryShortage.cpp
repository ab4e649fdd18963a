#include "process/MemoryShortage.h"

#include <array>

namespace mavora {

bool tellsOfMemoryShortage(std::string_view line) {
    static constexpr std::array<std::string_view, 6> signs = {
        "Cannot allocate memory", "out of memory",         "std::bad_alloc",
        "failed to map segment",  "pthread_create failed", "Out of memory"};
    for (std::string_view sign : signs)
        if (line.find(sign) != std::string_view::npos)
            return true;
    return false;
}

} // namespace mavora
