// Starting a run from the wizard. The disc check and the two starts are the window's
// hooks into the engine's runs; until the run handling is in place they refuse, and the
// wizard stays on the burning page.

#include "app/ui/TfrmMain.h"

namespace mavora {

bool TfrmMain::checkDisc() {
    return false;
}

bool TfrmMain::launchConversion() {
    return false;
}

bool TfrmMain::launchBurn() {
    return false;
}

} // namespace mavora
