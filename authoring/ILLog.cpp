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

// What the log's name leads to, when that is no file a log can grow in.
std::string whatItIs(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {};
    if (S_ISDIR(info.st_mode))
        return "it is a folder, not a file";
    if (S_ISFIFO(info.st_mode))
        return "it is a FIFO (a named pipe), not a file";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "it is a device, not a file";
    if (!S_ISREG(info.st_mode))
        return "it is not a regular file";
    return {};
}

const char* const notLogged = "; remove it or set XDG_STATE_HOME to another folder. This run is "
                              "not logged.";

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
    if (!file_) {
        const std::string kind = whatItIs(path_);
        problem_ = "The run log " + path_ + " cannot be written: " +
                   (!kind.empty() ? kind + notLogged
                    : handle >= 0 ? "it is not a regular file" + std::string(notLogged)
                                  : whatBlocks(folder, openError) + "; this run is not logged.");
    }
}

ILLog::~ILLog() {
    if (file_)
        std::fclose(file_);
}

void ILLog::write(const std::string& text) {
    if (!file_)
        return;
    // The text is data, never a format; a NUL in it ends the line there.
    const bool written = std::fprintf(file_, "%s\n", text.c_str()) >= 0;
    if ((std::fflush(file_) == 0 && written) || !problem_.empty())
        return;
    const int error = errno;
    problem_ = "The run log " + path_ + " cannot be written: " + std::strerror(error) +
               "; lines of this run are being lost.";
    std::clearerr(file_);
    if (onProblem)
        onProblem(problem_);
}

} // namespace mavora
