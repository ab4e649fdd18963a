// The encoder's progress reader, fed the way the encoder runner feeds it: the output cut
// into lines, each line read for "time=". A line without it reads as no position.

#include "authoring/ILProcessChain.h"
#include "fuzz/FuzzSupport.h"
#include "process/LineSplitter.h"

using namespace mavora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    FUZZ_CHECK(parseTime(bytes) == -1.0 || bytes.find("time=") != std::string_view::npos);
    LineSplitter splitter([](std::string_view line) {
        const double position = parseTime(line);
        if (line.find("time=") == std::string_view::npos)
            FUZZ_CHECK(position == -1.0);
    });
    splitter.feed(bytes);
    splitter.finish();
    return 0;
}
