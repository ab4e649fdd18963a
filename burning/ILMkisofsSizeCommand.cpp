#include "burning/ILMkisofsSizeCommand.h"

#include "burning/DiscWriterOutput.h"
#include "burning/ToolCommands.h"
#include "platform/CommandLine.h"

#include <filesystem>

namespace mavora {

ILMkisofsSizeCommand::~ILMkisofsSizeCommand() = default;

std::int32_t ILMkisofsSizeCommand::measure(const std::string& folder,
                                           const std::string& videoFolder) {
    commandLine =
        toolCommand(folder, "mkisofs") + " -dvd-video -print-size " + quoteOperand(videoFolder);
    lastLines_ = execute();
    return parseImageSize(lastLines_);
}

std::int64_t folderSize(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::int64_t total = 0;
    fs::recursive_directory_iterator entry(path, fs::directory_options::skip_permission_denied,
                                           error);
    for (const fs::recursive_directory_iterator end; !error && entry != end;
         entry.increment(error)) {
        std::error_code sizeError;
        if (entry->is_regular_file(sizeError)) {
            const auto size = entry->file_size(sizeError);
            if (!sizeError)
                total += static_cast<std::int64_t>(size);
        }
    }
    return total;
}

} // namespace mavora
