#include "authoring/ILLog.h"

#include "platform/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavora {

namespace {

// Why a file cannot be made in `folder`: the first part of its path that is no folder, else
// the error of the attempt.
std::string whatBlocks(const std::string& folder, int error) {
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        struct stat info {};
        if (lstat(part.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
            !(S_ISLNK(info.st_mode) && isDirectory(part)))
            return part + " is not a folder";
        if (end == std::string::npos)
            break;
    }
    return std::strerror(error);
}

} // namespace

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
    const int openError = errno;
    if (!file_ && handle >= 0)
        close(handle);
    if (!file_)
        problem_ = "The run log " + path_ + " cannot be written: " +
                   (handle >= 0 ? "it is not a regular file" : whatBlocks(folder, openError)) +
                   "; this run is not logged.";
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
