/*
 * Runs mkisofs with -print-size to learn an image's size in sectors without writing it, and keeps
 * the output so that a failed measurement can be explained.
 */
#include "burning/ILMkisofsSizeCommand.h"

#include "burning/DiscWriterOutput.h"
#include "burning/ToolCommands.h"
#include "platform/CommandLine.h"

namespace mavora {

ILMkisofsSizeCommand::~ILMkisofsSizeCommand() = default;

std::int32_t ILMkisofsSizeCommand::measure(const std::string& folder,
                                           const std::string& videoFolder) {
    commandLine =
        toolCommand(folder, "mkisofs") + " -dvd-video -print-size " + quoteOperand(videoFolder);
    lastLines_ = execute();
    return parseImageSize(lastLines_);
}

} // namespace mavora
