/*
 * Asks a server for the newest version and prints it beside this program's own. The options are
 * taken first, then the online version is fetched by constructing its object, and one fixed last
 * line gives both numbers and the outcome. The exit status tells whether the server gave a
 * version, not whether it is newer.
 */
#include "cli/Commands.h"
#include "cli/Options.h"
#include "version/ILOnlineVersion.h"
#include "version/ILVersion.h"

#include <cstdio>
#include <optional>

namespace mavora::cli {

namespace {

const char* const checkVersionUsage =
    "Usage: mavora-cli check-version [--host HOST[:PORT]]\n"
    "Asks the maker's web server for the newest version of Mavora lite and compares it with\n"
    "this one. The last line reads \"own A.B.C.D online E.F.G.H newer\" or \"... not newer\";\n"
    "the online version is 0.0.0.0 when the server could not be asked or gave no version.\n"
    "\n"
    "Options:\n"
    "  --host HOST[:PORT]     the server to ask (default: %s, port 80)\n"
    "  --help                 show this help\n"
    "\n"
    "Exit status: 0 when the server gave a version, 1 when it did not, 2 on bad usage.\n";

} // namespace

int checkVersionCommand(const Arguments& arguments) {
    std::string host = versionServerHost;
    const OptionTable table = {
        {"--help", false,
         [](const std::string&) -> std::optional<int> {
             // The usage text is a printf format with one %s for the default host; a percent sign
             // added to it must be doubled.
             std::printf(checkVersionUsage, versionServerHost);
             return 0;
         }},
        {"-h", false,
         [](const std::string&) -> std::optional<int> {
             std::printf(checkVersionUsage, versionServerHost);
             return 0;
         }},
        textOption("--host", host),
    };
    Arguments operands;
    const auto unknownOption = [](const std::string& option) {
        return "check-version: unknown argument '" + option + "' (see --help)";
    };
    if (const auto status = takeOptions(arguments, table, operands, unknownOption))
        return *status;
    // This command takes no operands, so a stray word is reported like an unknown option.
    if (!operands.empty())
        return usageError("check-version: unknown argument '" + operands.front() +
                          "' (see --help)");
    const ILVersion own;
    const ILOnlineVersion online(host, versionFilePath, versionAgent);
    // This is an extra line; the line with both versions follows in either case, so a script can
    // rely on the last one.
    if (online.isUnknown())
        std::printf("no version from %s (no answer, or the answer held no version)\n",
                    host.c_str());
    std::printf("own %s online %s %s\n", own.text().c_str(), online.text().c_str(),
                own.isOlderThan(online) ? "newer" : "not newer");
    // A newer version also ends with 0; only the word in the last line tells it.
    return online.isUnknown() ? 1 : 0;
}

} // namespace mavora::cli
