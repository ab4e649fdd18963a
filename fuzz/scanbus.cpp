// The disc writer program's bus scan, read into drives: any output is read without harm,
// each drive comes from a line of its own, and a drive found in the table gets its name.

#include "burning/ILCDRecord.h"
#include "fuzz/FuzzSupport.h"

using namespace mavora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = fuzz::linesOf(fuzz::bytesOf(data, size));
    DriveLetterTable table(2);
    table[0] = {"sr0", 0, 0, 0, true, true};
    table[1] = {"sr1", 4, 0, 0, true, true};
    const std::vector<ILBurner> drives = burnersFromScanbus(lines, table);
    FUZZ_CHECK(drives.size() <= (lines.size() > 2 ? lines.size() - 2 : 0));
    for (const ILBurner& drive : drives) {
        FUZZ_CHECK(drive.address.find('\t') == std::string::npos);
        if (!drive.driveLetter.empty())
            FUZZ_CHECK(drive.displayName.starts_with("[" + drive.driveLetter + "] "));
    }
    return 0;
}
