#pragma once
// The disc side of a run on the command line: choosing the writer, the disc checks, the
// disc preparation and the burn, with their lines printed as the wizard's message list
// shows them and a progress bar from the writer's "Track" lines.

#include "cli/Commands.h"
#include "cli/Options.h"
#include "engine/DiscCheck.h"

#include <optional>
#include <string>

namespace mavora {
class Mavora;
}

namespace mavora::cli {

struct BurnChoice {
    std::string device; // a writer's address; empty: the settings' writer
    std::string iso;    // burn through the disc image writer into this file
    int speed = 0;      // 0: the writer's fastest
    std::string label;
    bool eject = false;
};

// The burn options (--device, --iso, --speed, --label, --eject), filling `choice`.
OptionTable burnOptions(BurnChoice& choice);
// What can only be checked once every option is taken: the label fits on a disc, and
// --device and --iso are not both given. The exit status of a usage error, or nothing.
std::optional<int> checkBurnChoice(const BurnChoice& choice);

// Finds the writers and sets the engine's writer, speed and label from the choice. Returns
// 0, or the exit status after printing why not.
int chooseWriter(Mavora& engine, const BurnChoice& choice);

// The questions of a run answered as the command line can: a written rewritable disc is
// erased (as the wizard's OK would), an existing DVD folder is replaced only with `force`,
// every other question is answered with Cancel; refusals are printed.
DiscDialogs commandLineDialogs(Mavora& engine, bool force);

// Prepares the disc and burns the engine's output folder; a burn-only run first checks the
// folder, the disc and the size. Returns 0 only for a successful burn.
int prepareAndBurn(Mavora& engine, const BurnChoice& choice, bool burnOnly);

} // namespace mavora::cli
