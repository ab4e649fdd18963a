/*
 * Builds the program paths and the quoted arguments from which the burning side puts its command
 * lines together.
 */
#include "burning/ToolCommands.h"

#include "platform/CommandLine.h"
#include "platform/Paths.h"

namespace mavora {

std::string toolPath(const std::string& toolsFolder, const std::string& program) {
    return withTrailingBackslash(toolsFolder) + program;
}

std::string deviceArgument(const std::string& prefix, const std::string& address) {
    // A leading '-' or any character outside this list, such as a blank in a file's path, makes
    // the argument a quoted one, prefix included.
    const bool plain =
        !address.empty() && address.front() != '-' &&
        address.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                  "0123456789,:/._-") == std::string::npos;
    return plain ? prefix + address : quoteArgument(prefix + address);
}

std::string toolCommand(const std::string& toolsFolder, const std::string& program) {
    return quoteArgument(toolPath(toolsFolder, program));
}

} // namespace mavora
