#pragma once
// The start-up step that compares the program's own version with the one on the maker's web
// server and tells the window whether to show the new-version reminder.

#include "settings/MavoraSetting.h"
#include "version/ILOnlineVersion.h"
#include "version/ILVersion.h"

#include <string>

namespace mavora {

// The two moments of start-up at which the window checks.
enum class VersionCheckPoint {
    firstActivation, // after the settings are loaded and applied
    deferredStart,   // when the one-shot start timer fires
};

// Where to ask; the defaults are those of the build.
struct VersionServer {
    std::string host = versionServerHost;
    std::string path = versionFilePath;
    std::string agent = versionAgent;
    ExchangeLimits limits;
};

struct NewVersionCheck {
    // False when the settings turned the check off: nothing was asked.
    bool asked = false;
    ILVersion own{0, 0, 0, 0};
    ILVersion online{0, 0, 0, 0};
    // The server knows a version greater than ours: show the reminder.
    bool reminderDue = false;
    // A YES in that reminder opens the home page (only at the first activation).
    bool openHomePageOnYes = false;
};

// Asks the server only when the user wants both the check and the reminder (`checkVersion`
// and `checkVersionRemind`), at either point and whatever the date. Blocks for the network
// exchange, which has time limits; a failed exchange gives an unknown online version and no
// reminder.
NewVersionCheck checkForNewVersion(const MavoraSetting& settings, VersionCheckPoint point,
                                   const VersionServer& server = {});

} // namespace mavora
