/*
 * Runs the burn of a finished DVD folder from the command line. The arguments are taken and
 * checked first, so that wrong usage ends the command before an engine exists. Then the stop
 * signals are set up, the settings loaded, the folder and the writer handed to the engine, and the
 * run passes to prepareAndBurn, whose result becomes the exit status.
 */
#include "cli/BurnRun.h"
#include "cli/Commands.h"
#include "cli/StopSignals.h"
#include "cli/Terminal.h"
#include "engine/Mavora.h"
#include "engine/RunBanner.h"
#include "platform/Paths.h"
#include "settings/MavoraSetting.h"

#include <cstdio>

namespace mavora::cli {

namespace {

const char* const burnUsage =
    "Usage: mavora-cli burn [--device ADDR | --iso FILE] [--speed N] [--label TEXT] [--eject]\n"
    "                       [--] FOLDER\n"
    "Writes a DVD-Video folder to the disc in a writer, or with --iso into an ISO image file\n"
    "(through the disc image writer). A used DVD-RW is blanked first; a DVD+RW is written over.\n"
    "\n"
    "  --device ADDR  the writer's address, as 'mavora-cli devices' lists it, or stdio:FILE\n"
    "                 for libburn's pseudo-drive that writes the disc into FILE (a new or\n"
    "                 empty file) exactly as onto a real drive\n"
    "  --iso FILE     write the image into FILE (which must not exist yet)\n"
    "  --speed N      write speed as a multiple of the single DVD speed (default: fastest)\n"
    "  --label TEXT   volume label of the disc (at most 32 characters)\n"
    "  --eject        open the tray after a successful burn\n"
    "  --verbose      show the programs' own lines too (the run log always has them)\n"
    "\n"
    "Every option's value may also follow an '=': --iso=FILE.\n"
    "The disc image writer (address 1000,0,0) is always listed. Without --iso it writes into\n"
    "the working folder of the settings, named after the burned folder: FOLDER.iso, or\n"
    "\"FOLDER (2).iso\", \"FOLDER (3).iso\" ... when that exists; no file is ever written over,\n"
    "and the run says which file it wrote. Each image file is a new blank disc.\n"
    "For tests, MAVORA_VIRTUAL_MEDIUM picks the image writer's medium: dvd-r (blank, the\n"
    "default), dvd-rw-used, dvd+rw-used, cd-r or none; MAVORA_VIRTUAL_CAPACITY sets its size\n"
    "in 2048-byte sectors.\n";

} // namespace

int burnCommand(const Arguments& arguments) {
    // Help is recognised only as the first argument here; the table below has no entry for it.
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::fputs(burnUsage, stdout);
        return 0;
    }
    BurnChoice choice;
    Arguments folders;
    const auto unknownOption = [](const std::string& option) {
        return "unknown option '" + option + "' (see burn --help)";
    };
    // The table's entries write straight into `choice`, which therefore has to outlive it.
    OptionTable table = burnOptions(choice);
    table.push_back(verboseOption());
    if (const auto status = takeOptions(arguments, table, folders, unknownOption))
        return *status;
    if (const auto status = checkBurnChoice(choice))
        return *status;
    // takeOptions has gathered what is no option in `folders`; exactly one must be there.
    if (folders.size() != 1)
        return usageError(folders.empty() ? "burn needs the folder to burn (see burn --help)"
                                          : "burn takes one folder");

    // Ctrl-C, kill and a closed terminal end the program as before, except while the disc
    // is being written.
    handleStopSignals([](int signal) {
        if (!DiscWorkUnderway::holdsStopSignal())
            endBySignal(signal);
    });
    Mavora engine;
    // Trouble with the settings is only a warning; the run goes on.
    if (const std::string warning = engine.loadSettings(settingsFilePath()); !warning.empty())
        std::fprintf(stderr, "mavora-cli: warning: %s\n", warning.c_str());
    std::string folder = withoutTrailingSeparator(folders[0]);
    // Should nothing be left once the separator is gone, as can be with "/", the argument is used
    // as it was typed.
    if (folder.empty())
        folder = folders[0];
    engine.setOutputFolder(folder);
    // The choice comes after loadSettings because it starts from the stored writer and overwrites
    // the writer's index and speed in the settings.
    if (const int status = chooseWriter(engine, choice))
        return status;
    writeBurnBanner(engine.log);
    warnOfLogProblems(engine.log);
    // True asks for the checks of folder, disc and size, since no conversion has made them before.
    return prepareAndBurn(engine, choice, true);
}

} // namespace mavora::cli
