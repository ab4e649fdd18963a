// The image builder's size line ("Total extents scheduled to be written = N"): any output is
// read without harm, and output without that line gives 0.

#include "burning/DiscWriterOutput.h"
#include "fuzz/FuzzSupport.h"

using namespace mavora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    const std::int32_t sectors = parseImageSize(fuzz::linesOf(bytes));
    FUZZ_CHECK(sectors >= 0);
    if (bytes.find("Total extents scheduled to be written =") == std::string_view::npos)
        FUZZ_CHECK(sectors == 0);
    return 0;
}
