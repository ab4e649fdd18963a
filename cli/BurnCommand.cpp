#include "app/Mavora.h"
#include "app/RunBanner.h"
#include "cli/BurnRun.h"
#include "cli/Commands.h"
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
    "  --device ADDR  the writer's address, as 'mavora-cli devices' lists it\n"
    "  --iso FILE     write the image into FILE (which must not exist yet)\n"
    "  --speed N      write speed as a multiple of the single DVD speed (default: fastest)\n"
    "  --label TEXT   volume label of the disc\n"
    "  --eject        open the tray after a successful burn\n"
    "\n"
    "The disc image writer (address 1000,0,0) is always listed. It writes into the file that\n"
    "MAVORA_IMAGE names (--iso sets it), else into the working folder of the settings, named\n"
    "after the burned folder with \".iso\". MAVORA_VIRTUAL_MEDIUM picks its medium: dvd-r\n"
    "(blank, the default), dvd-rw-used, dvd+rw-used, cd-r or none; MAVORA_VIRTUAL_CAPACITY\n"
    "sets its size in 2048-byte sectors. The medium keeps its state in\n"
    "$XDG_STATE_HOME/pellund/Mavora/virtual-disc: a written DVD-R stays written until its\n"
    "image file is removed, a blanked DVD-RW stays blank.\n";

} // namespace

int burnCommand(const Arguments& given) {
    Arguments arguments = given;
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::fputs(burnUsage, stdout);
        return 0;
    }
    BurnChoice choice;
    std::string error;
    if (!takeBurnOptions(arguments, choice, error))
        return usageError(error);
    // Before "--" a word that starts with "--" is an unknown option; after it, a folder.
    Arguments folders;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (!optionsEnded && argument == "--")
            optionsEnded = true;
        else if (!optionsEnded && argument.size() > 1 && argument[0] == '-')
            return usageError("unknown option '" + argument + "' (see burn --help)");
        else
            folders.push_back(argument);
    }
    if (folders.size() != 1)
        return usageError(folders.empty() ? "burn needs the folder to burn (see burn --help)"
                                          : "burn takes one folder");
    arguments = folders;

    Mavora engine;
    engine.loadSettings(settingsFilePath());
    std::string folder = withoutTrailingSeparator(arguments[0]);
    if (folder.empty())
        folder = arguments[0];
    engine.setOutputFolder(folder);
    if (const int status = chooseWriter(engine, choice))
        return status;
    writeBurnBanner(engine.log);
    return prepareAndBurn(engine, choice, true);
}

} // namespace mavora::cli
