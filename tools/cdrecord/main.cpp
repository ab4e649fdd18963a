// The disc writer program of the tools folder: finds the writers, reports their speeds and
// media, resets, blanks, ejects and writes a track, with the arguments and report lines of
// the classic cdrecord. Real drives go through libburn; the disc image writer writes an ISO
// image file instead (see VirtualWriter.h).

#include "LibburnWriter.h"
#include "Options.h"
#include "VirtualWriter.h"

#include "platform/OpticalDrives.h"

#include <csignal>
#include <cstdio>

using namespace cdrecord;

namespace {

int scanbus() {
    std::printf("Cdrecord for Mavora lite %s (%s)\n", MAVORA_VERSION_TEXT,
                libburnVersion().c_str());
    std::printf("scsibus: optical drives of %s/block, then the disc image writer\n",
                mavora::sysfsRoot().c_str());
    int index = 0;
    for (const mavora::OpticalDrive& drive : mavora::opticalDrives()) {
        if (!drive.hasAddress)
            continue;
        std::printf("\t%s\t%3d) '%s' '%s' '%s' Removable CD-ROM\n", drive.address().c_str(),
                    index++, drive.vendor.c_str(), drive.model.c_str(), drive.revision.c_str());
    }
    printVirtualScanbusLine(index);
    return 0;
}

int runOn(Writer& writer, const Options& options) {
    int status = 0;
    if (options.capabilities)
        status = writer.printCapabilities();
    else if (options.mediaInfo)
        status = writer.printMediaInfo();
    else if (!options.blankMode.empty())
        status = writer.blank(options.blankMode == "fast");
    else if (!options.trackFile.empty())
        status =
            writer.write({options.trackFile, options.trackSectors, options.isoSize, options.speed});
    else if (options.reset)
        status = writer.reset();
    if (status == 0 && options.eject)
        status = writer.eject();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // A reader that went away ends a report, not the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::string error;
    const auto options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        printError(error);
        return 2;
    }
    if (options->version) {
        std::printf("Cdrecord for Mavora lite %s (%s)\n", MAVORA_VERSION_TEXT,
                    libburnVersion().c_str());
        return 0;
    }
    if (options->scanbus)
        return scanbus();
    const bool hasWork = options->capabilities || options->mediaInfo || options->reset ||
                         options->eject || !options->blankMode.empty() ||
                         !options->trackFile.empty();
    if (!hasWork) {
        printError("Nothing to do (use -scanbus, -prcap, -minfo, -reset, blank=, -eject or a "
                   "track file).");
        return 2;
    }
    if (options->device.empty()) {
        printError("No device given (use dev=ADDRESS; -scanbus lists them).");
        return 2;
    }
    if (!options->trackFile.empty() && (options->trackSectors < 0) == !options->isoSize) {
        printError(options->isoSize
                       ? "Give the track size with -tsize or -isosize, not both."
                       : "The track size must be given with -tsize=SECTORSs or -isosize.");
        return 2;
    }
    const auto writer = options->device == imageWriterAddress
                            ? makeVirtualWriter(error)
                            : makeLibburnWriter(options->device, error);
    if (!writer) {
        printError(error);
        return 1;
    }
    return runOn(*writer, *options);
}
