#include "cli/Commands.h"
#include "version/ILOnlineVersion.h"
#include "version/ILVersion.h"

#include <cstdio>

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
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "--help" || argument == "-h") {
            std::printf(checkVersionUsage, versionServerHost);
            return 0;
        }
        if (argument == "--host") {
            if (at + 1 == arguments.size() || arguments[at + 1].empty())
                return usageError("check-version: --host needs a HOST or HOST:PORT");
            host = arguments[++at];
        } else {
            return usageError("check-version: unknown argument '" + argument + "' (see --help)");
        }
    }
    const ILVersion own;
    const ILOnlineVersion online(host, versionFilePath, versionAgent);
    if (online.isUnknown())
        std::printf("no version from %s (no answer, or the answer held no version)\n",
                    host.c_str());
    std::printf("own %s online %s %s\n", own.text().c_str(), online.text().c_str(),
                own.isOlderThan(online) ? "newer" : "not newer");
    return online.isUnknown() ? 1 : 0;
}

} // namespace mavora::cli
