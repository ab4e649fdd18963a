#include "authoring/ILLog.h"

#include "platform/Paths.h"

namespace mavora {

std::string logFilePath(const std::string& subFolder, const std::string& programTitle) {
    const std::string title = programTitle.empty() ? fileTitle(programPath()) : programTitle;
    const std::string folder = withTrailingBackslash(stateFolder()) + subFolder;
    return withTrailingBackslash(folder) + title + ".log";
}

ILLog::ILLog(const std::string& subFolder, const std::string& programTitle)
    : path_(logFilePath(subFolder, programTitle)), subFolder_(subFolder) {
    const std::string folder = withoutTrailingSeparator(directoryPart(path_));
    if (!fileExists(folder))
        createDirectoryTree(folder);
    file_ = std::fopen(path_.c_str(), "a");
}

ILLog::~ILLog() {
    if (file_)
        std::fclose(file_);
}

void ILLog::write(const std::string& text) {
    if (!file_)
        return;
    // The text is data, never a format; a NUL in it ends the line there.
    std::fprintf(file_, "%s\n", text.c_str());
    std::fflush(file_);
}

} // namespace mavora
