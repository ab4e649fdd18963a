#pragma once
// Helpers of the fuzz targets: a check that stops the run with the input kept, a cutter
// that hands bytes out in blocks of varying size, the way reads from a pipe arrive, and the
// lines of a program's output.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "process/LineSplitter.h"

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace mavora::fuzz {

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Cuts `bytes` into blocks whose sizes (1 to 16) follow the bits of `pattern`.
inline std::vector<std::string_view> blocksOf(std::string_view bytes, std::uint8_t pattern) {
    std::vector<std::string_view> blocks;
    unsigned step = pattern;
    while (!bytes.empty()) {
        const std::size_t size = std::min<std::size_t>(bytes.size(), 1 + (step & 15u));
        blocks.push_back(bytes.substr(0, size));
        bytes.remove_prefix(size);
        step = step * 37u + 11u;
    }
    return blocks;
}

// The lines a program's output gives, cut as the command-line runner cuts them.
inline std::vector<std::string> linesOf(std::string_view bytes) {
    std::vector<std::string> lines;
    LineSplitter splitter([&](std::string_view line) { lines.emplace_back(line); });
    splitter.feed(bytes);
    splitter.finish();
    return lines;
}

} // namespace mavora::fuzz
