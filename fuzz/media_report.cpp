// The disc writer program's medium report: any report is read without harm, a medium is
// named exactly when a type was read, and the capacity is a whole number of sectors.

#include "burning/DiscWriterOutput.h"
#include "fuzz/FuzzSupport.h"

using namespace mavora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ILMedia media = parseMediaReport(fuzz::linesOf(fuzz::bytesOf(data, size)));
    FUZZ_CHECK(media.reserved == (media.type.empty() ? 0u : 1u));
    FUZZ_CHECK(media.capacity >= 0 && media.capacity % 2048 == 0);
    return 0;
}
