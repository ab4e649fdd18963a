#pragma once
// The run log: one plain-text file per user that only grows. Each line reaches the disk
// as soon as it is written, so a viewer opened during a run sees the newest lines.

#include <cstdio>
#include <functional>
#include <string>

namespace mavora {

class ILLog {
public:
    // Opens <state folder>/<subFolder>/<program title>.log for appending, creating the
    // folder and the file when missing. `programTitle` defaults to the running program's.
    explicit ILLog(const std::string& subFolder, const std::string& programTitle = {});
    virtual ~ILLog();
    ILLog(const ILLog&) = delete;
    ILLog& operator=(const ILLog&) = delete;

    // Appends the text as one line; dropped when the file could not be opened. The first
    // line that cannot be written (a full disk) sets problem() and calls onProblem.
    void write(const std::string& text);
    const std::string& path() const { return path_; }
    bool isOpen() const { return file_ != nullptr; }
    // Why the log cannot be written, naming the place ($XDG_STATE_HOME or the home folder's);
    // empty while it can.
    const std::string& problem() const { return problem_; }
    // Told once when writing fails after the log was opened, with problem(): the front end
    // warns, since the log would go on losing lines without a word.
    std::function<void(const std::string& problem)> onProblem;

private:
    std::string path_;
    std::string subFolder_;
    std::string problem_;
    std::FILE* file_ = nullptr;
};

// Full path of the program's log, as the "Show log" command opens it.
std::string logFilePath(const std::string& subFolder, const std::string& programTitle = {});

} // namespace mavora
