// The verdict on a run of the disc writer program from its lines: any output is judged
// without harm, and a run that did not exit with 0 never counts as a success.

#include "burning/DiscWriterOutput.h"
#include "fuzz/FuzzSupport.h"

using namespace mavora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool expectFixation = data[0] & 1;
    const int exitStatus = data[0] >> 1;
    WriterVerdict verdict(expectFixation);
    for (const std::string& line : fuzz::linesOf(fuzz::bytesOf(data + 1, size - 1)))
        verdict.see(line);
    verdict.exited(exitStatus);
    if (exitStatus != 0)
        FUZZ_CHECK(!verdict.succeeded());
    if (!verdict.succeeded())
        FUZZ_CHECK(!verdict.reason("cdrecord").empty());
    return 0;
}
