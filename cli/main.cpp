/*
 * Runs the subcommand named by the first argument and gives its result back as the exit status.
 * Help and version requests are answered before the command table is searched, a missing or
 * unknown command ends with status 2, and otherwise the handler gets the arguments that follow its
 * name. Running out of memory, in an allocation or in starting a thread, becomes a message and
 * status 1.
 */
#include "cli/Commands.h"
#include "platform/ChildProcess.h"

#include <cstdio>
#include <functional>
#include <map>
#include <new>
#include <system_error>

namespace {

const char* const usage =
    "Usage: mavora-cli COMMAND [OPTIONS] [ARGUMENTS]\n"
    "Turns video files into a DVD-Video disc, a DVD-Video folder or an ISO image.\n"
    "\n"
    "Commands:\n"
    "  probe FILE...          show what Mavora lite sees in each video\n"
    "  convert [OPTIONS] FILE...\n"
    "                         convert videos into a DVD-Video folder (and burn it)\n"
    "  burn [OPTIONS] FOLDER  write a DVD-Video folder to a disc or an ISO image\n"
    "  devices                list the DVD writers\n"
    "  check-version          ask the maker's server for a newer version\n"
    "\n"
    "Options:\n"
    "  --help                 show this help (also: COMMAND --help)\n"
    "  --version              show the version\n";

} // namespace

int main(int argc, char** argv) {
    mavora::ignoreBrokenPipes();
    const mavora::cli::Arguments arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        // No command counts as a misuse: the help goes to standard error with status 2, while
        // --help prints the same text on standard output with status 0.
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string& first = arguments.front();
    if (first == "--help" || first == "-h") {
        std::fputs(usage, stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("%s\n", MAVORA_VERSION_TEXT);
        return 0;
    }
    // A handler is not passed its own name: `burn --help` reaches burnCommand as the single
    // argument `--help`.
    const std::map<std::string, std::function<int(const mavora::cli::Arguments&)>> commands = {
        {"probe", mavora::cli::probeCommand},
        {"convert", mavora::cli::convertCommand},
        {"burn", mavora::cli::burnCommand},
        {"devices", mavora::cli::devicesCommand},
        {"check-version", mavora::cli::checkVersionCommand},
    };
    const auto command = commands.find(first);
    if (command == commands.end())
        return mavora::cli::usageError("unknown command '" + first + "' (see --help)");
    try {
        return command->second(mavora::cli::Arguments(arguments.begin() + 1, arguments.end()));
    } catch (const std::bad_alloc&) {
        // The run's programs, pipes and folders went with the unwinding.
        std::fputs("mavora-cli: out of memory: there is not enough memory for the run; close "
                   "other programs or lower aheadBufferMegabytes in the settings.\n",
                   stderr);
        return 1;
    } catch (const std::system_error& error) {
        // A thread that could not be started: the system refused its stack.
        if (error.code() != std::errc::resource_unavailable_try_again)
            throw;
        // Other system errors were thrown on above; with no handler left in main they end the
        // program.
        std::fputs("mavora-cli: out of memory: there is not enough memory to start the run's "
                   "threads; close other programs or raise the memory limit (ulimit -v).\n",
                   stderr);
        return 1;
    }
}
