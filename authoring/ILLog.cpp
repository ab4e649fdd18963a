#include "authoring/ILLog.h"

#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Opened without waiting, and kept only when it is a regular file: a FIFO or a device
    // put in its place must not hold up the program.
    const int handle =
        open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat info {};
    if (handle >= 0 && fstat(handle, &info) == 0 && S_ISREG(info.st_mode)) {
        fcntl(handle, F_SETFL, O_APPEND);
        file_ = fdopen(handle, "a");
    }
    if (!file_ && handle >= 0)
        close(handle);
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
