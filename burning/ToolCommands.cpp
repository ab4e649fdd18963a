#include "burning/ToolCommands.h"

#include "platform/CommandLine.h"
#include "platform/Paths.h"

namespace mavora {

std::string toolPath(const std::string& toolsFolder, const std::string& program) {
    return withTrailingBackslash(toolsFolder) + program;
}

std::string toolCommand(const std::string& toolsFolder, const std::string& program) {
    return quoteArgument(toolPath(toolsFolder, program));
}

} // namespace mavora
