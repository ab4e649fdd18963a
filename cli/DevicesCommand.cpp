/*
 * Prints one tab-separated line for each DVD writer found, with the write speeds of the medium in
 * it. The disc writer program is checked first, then ILCDRecord fills its list of burners, and the
 * list is printed. A program that cannot be started and an empty list both end with status 1 and a
 * message on stderr, so stdout stays empty then.
 */
#include "burning/ILCDRecord.h"
#include "burning/ToolCommands.h"
#include "cli/Commands.h"
#include "platform/Paths.h"

#include <cstdio>
#include <unistd.h>

namespace mavora::cli {

int devicesCommand(const Arguments& arguments) {
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::puts("Usage: mavora-cli devices\n"
                  "Lists the DVD writers: address, name and the write speeds of the medium in "
                  "each.");
        return 0;
    }
    if (!arguments.empty())
        return usageError("devices takes no arguments");
    ILCDRecord record(withoutTrailingSeparator(defaultToolsFolder()));
    const std::string writer = toolPath(record.toolsFolder, "cdrecord");
    if (access(writer.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "mavora-cli: The disc writer cannot be started: %s\n", writer.c_str());
        return 1;
    }
    record.discover();
    if (record.burners.empty()) {
        std::fprintf(stderr, "mavora-cli: No DVD writer was found.\n");
        return 1;
    }
    for (const ILBurner& drive : record.burners) {
        std::string speeds;
        for (const ILBurnerSpeed& speed : drive.speeds) {
            // The space goes before each speed but the first, so speeds 4 and 8 give "4x 8x".
            if (!speeds.empty())
                speeds += ' ';
            speeds += std::to_string(speed.speed) + "x";
        }
        std::printf("%s\t%s\t%s\n", drive.address.c_str(), drive.displayName.c_str(),
                    speeds.empty() ? "no writable medium" : speeds.c_str());
    }
    return 0;
}

} // namespace mavora::cli
