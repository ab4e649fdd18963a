// The line splitter of a program's output: whatever the bytes and however the reads cut
// them, the same lines come out, none holds a line end or a NUL, none is longer than the
// buffer, and without NULs no byte but the line ends is lost.

#include "fuzz/FuzzSupport.h"
#include "process/LineSplitter.h"

#include <string>

using namespace mavora;

namespace {

std::vector<std::string> linesOf(const std::vector<std::string_view>& blocks) {
    std::vector<std::string> lines;
    LineSplitter splitter([&](std::string_view line) { lines.emplace_back(line); });
    for (const std::string_view block : blocks)
        splitter.feed(block);
    splitter.finish();
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view bytes = fuzz::bytesOf(data + 1, size - 1);
    const std::vector<std::string> whole = linesOf({bytes});
    const std::vector<std::string> pieces = linesOf(fuzz::blocksOf(bytes, data[0]));
    FUZZ_CHECK(whole == pieces);

    std::string joined;
    for (const std::string& line : whole) {
        FUZZ_CHECK(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
        FUZZ_CHECK(line.size() <= LineSplitter::bufferSize);
        joined += line;
    }
    if (bytes.find('\0') == std::string_view::npos) {
        std::string expected;
        for (const char c : bytes)
            if (c != '\r' && c != '\n')
                expected.push_back(c);
        FUZZ_CHECK(joined == expected);
        for (const std::string& line : whole)
            FUZZ_CHECK(!line.empty());
    }
    return 0;
}
