/*
 * Checks when checkForNewVersion asks the server and what it then tells the caller to do. The
 * settings and the point of the check decide whether a request goes out; the version that comes
 * back decides whether a reminder is due. Each case has its own HttpTestServer, whose request
 * count shows whether the network was used at all.
 */
#include "version/VersionCheck.h"
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>

namespace mavora {
namespace {

using test::HttpTestServer;

const std::string headers = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";

// Replaces the host alone; the other members keep their defaults.
VersionServer serverAt(const HttpTestServer& server) {
    VersionServer versionServer;
    versionServer.host = server.hostAndPort();
    return versionServer;
}

struct SettingsCase {
    bool checkVersion;
    bool checkVersionRemind;
    VersionCheckPoint point;
    bool asked;
    bool reminderDue;
    bool openHomePageOnYes;
};

TEST(CheckForNewVersion, AsksOnlyWhenTheUserWantsBothCheckAndReminderAtEitherPoint) {
    using enum VersionCheckPoint;
    // Both settings must be on for a request. The point changes only openHomePageOnYes, which is
    // true at the first activation and false at the deferred start.
    const SettingsCase cases[] = {
        {true, true, firstActivation, true, true, true},
        {true, true, deferredStart, true, true, false},
        // "Do not see this message anymore" holds at both points, whatever the date.
        {true, false, firstActivation, false, false, false},
        {true, false, deferredStart, false, false, false},
        {false, true, firstActivation, false, false, false},
        {false, true, deferredStart, false, false, false},
        {false, false, deferredStart, false, false, false},
    };
    for (const SettingsCase& c : cases) {
        const std::string name = "checkVersion " + std::to_string(c.checkVersion) +
                                 ", checkVersionRemind " + std::to_string(c.checkVersionRemind) +
                                 (c.point == firstActivation ? ", first" : ", deferred");
        // The server offers a newer version in every case, so a missing reminder can only come
        // from the settings.
        HttpTestServer server({headers + "0.7.0.0"});
        MavoraSetting settings;
        settings.checkVersion = c.checkVersion;
        settings.checkVersionRemind = c.checkVersionRemind;
        const NewVersionCheck check = checkForNewVersion(settings, c.point, serverAt(server));
        EXPECT_EQ(check.asked, c.asked) << name;
        EXPECT_EQ(check.reminderDue, c.reminderDue) << name;
        EXPECT_EQ(check.openHomePageOnYes, c.openHomePageOnYes) << name;
        EXPECT_EQ(server.requests().size(), c.asked ? 1u : 0u) << name;
        // The two versions are compared only after a request; without one this test expects
        // nothing of them.
        if (c.asked) {
            EXPECT_EQ(check.own.text(), "0.6.0.0") << name;
            EXPECT_EQ(check.online.text(), "0.7.0.0") << name;
        }
    }
}

TEST(CheckForNewVersion, NoReminderWithoutANewerVersion) {
    const std::pair<const char*, test::HttpAnswer> cases[] = {
        {"same version", {headers + "0.6.0.0"}},
        {"older version", {headers + "0.5.0.0"}},
        {"no version", {headers + "1.0"}},
    };
    for (const auto& [name, answer] : cases) {
        for (const VersionCheckPoint point :
             {VersionCheckPoint::firstActivation, VersionCheckPoint::deferredStart}) {
            HttpTestServer server(answer);
            // The default settings must have both the check and the reminder on, or asked would be
            // false here.
            const NewVersionCheck check =
                checkForNewVersion(MavoraSetting(), point, serverAt(server));
            EXPECT_TRUE(check.asked) << name;
            EXPECT_FALSE(check.reminderDue) << name;
            EXPECT_FALSE(check.openHomePageOnYes) << name;
        }
    }
}

} // namespace
} // namespace mavora
