#include "process/MemoryShortage.h"

#include <array>
#include <sys/resource.h>

namespace mavora {

bool tellsOfMemoryShortage(std::string_view line) {
    static constexpr std::array<std::string_view, 10> signs = {
        "Cannot allocate memory",
        "out of memory",
        "Out of memory",
        "std::bad_alloc",
        "failed to map segment",
        "pthread_create failed",
        // A thread that finds no room for its stack fails with EAGAIN, which the encoder
        // then reports wherever it wanted the thread (a decoder, a filter).
        "Resource temporarily unavailable",
        "get_buffer() failed (-12",
        // the encoder, when it finds no memory for a packet it has encoded
        "Failed to allocate packet",
        // fontconfig, when it cannot allocate the buffer it reads its configuration into
        "cannot get parse buffer",
    };
    for (std::string_view sign : signs)
        if (line.find(sign) != std::string_view::npos)
            return true;
    return false;
}

std::string memoryLimitNote() {
    rlimit limit = {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return {};
    return "there may not have been enough memory: every program of the run may use at most " +
           std::to_string(limit.rlim_cur / (1024 * 1024)) + " MB (ulimit -v)";
}

} // namespace mavora
