// The "Write Speed:" lines of the disc writer program's capability report: any report is
// read without harm and gives at most one speed per line, each above 0.

#include "burning/DiscWriterOutput.h"
#include "fuzz/FuzzSupport.h"

using namespace mavora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = fuzz::linesOf(fuzz::bytesOf(data, size));
    const std::vector<ILBurnerSpeed> speeds = parseWriteSpeeds(lines);
    FUZZ_CHECK(speeds.size() <= lines.size());
    for (const ILBurnerSpeed& speed : speeds)
        FUZZ_CHECK(speed.speed > 0);
    return 0;
}
