/*
 * Decides whether a reminder is due by comparing the compiled-in version with the server's, after
 * the settings have allowed the question.
 */
#include "version/VersionCheck.h"

namespace mavora {

NewVersionCheck checkForNewVersion(const MavoraSetting& settings, VersionCheckPoint point,
                                   const VersionServer& server) {
    NewVersionCheck check;
    if (!settings.checkVersion || !settings.checkVersionRemind)
        return check;
    check.asked = true;
    check.own = ILVersion();
    // The constructor does the network exchange; the assignment keeps only the four version parts.
    check.online = ILOnlineVersion(server.host, server.path, server.agent, server.limits);
    check.reminderDue = !check.online.isUnknown() && check.own.isOlderThan(check.online);
    check.openHomePageOnYes = check.reminderDue && point == VersionCheckPoint::firstActivation;
    return check;
}

} // namespace mavora
