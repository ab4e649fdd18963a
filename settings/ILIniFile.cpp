/*
 * Reads a sectioned key=value file into nested maps and writes them back. Loading takes the whole
 * file into memory, cuts it into lines and stores one section block at a time; saving builds the
 * whole text first and then swaps it in by a rename. Values stay text throughout and are converted
 * only when one is read or written as a bool or an int.
 */
#include "settings/ILIniFile.h"

#include "platform/MadeEntry.h"
#include "platform/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace mavora {

namespace {

// The whole file, or nothing when it cannot be opened or read (missing, a folder, a read
// error). Only a regular file of at most maxIniFileBytes is read: a FIFO would keep the
// start waiting for a writer, a device such as /dev/zero would fill the memory; such a file
// is named in `problem`.
std::optional<std::string> readWholeFile(const std::string& path, std::string& problem) {
    if (path.empty())
        return std::nullopt;
    struct stat facts {};
    // Checked before open(), because merely opening a device can have effects. A missing file or a
    // folder leaves `problem` empty.
    if (stat(path.c_str(), &facts) != 0 || S_ISDIR(facts.st_mode))
        return std::nullopt;
    const auto refuse = [&](const std::string& why) -> std::optional<std::string> {
        problem = path + " " + why;
        return std::nullopt;
    };
    if (!S_ISREG(facts.st_mode))
        return refuse("is not a regular file (a pipe, a device or a socket)");
    // The path may have changed since stat(): O_NONBLOCK keeps the open from waiting on a FIFO,
    // and fstat() below judges the file really opened.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string data;
    std::optional<std::string> why;
    if (fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode))
        why = "is not a regular file (a pipe, a device or a socket)";
    char buffer[8192];
    ssize_t count = 0;
    while (!why && (count = read(fd, buffer, sizeof buffer)) > 0) {
        data.append(buffer, static_cast<size_t>(count));
        // Counted while reading, so a file that grows meanwhile is caught too. Exactly 1048576
        // bytes still pass.
        if (data.size() > maxIniFileBytes)
            why = "is larger than a settings file can be (" +
                  std::to_string(maxIniFileBytes / (1024 * 1024)) + " MB)";
    }
    close(fd);
    if (why)
        return refuse(*why);
    if (count < 0)
        return std::nullopt;
    return data;
}

} // namespace

bool ILIniFileValueUntyped::readBool(bool defaultValue) const {
    if (text_.empty())
        return defaultValue;
    return text_ == "true";
}

int ILIniFileValueUntyped::readInt(int defaultValue) const {
    if (text_.empty())
        return defaultValue;
    size_t i = 0;
    while (i < text_.size() && (text_[i] == ' ' || (text_[i] >= '\t' && text_[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-'))
        negative = text_[i++] == '-';
    if (i >= text_.size() || text_[i] < '0' || text_[i] > '9')
        return defaultValue;
    long long value = 0;
    for (; i < text_.size() && text_[i] >= '0' && text_[i] <= '9'; ++i) {
        value = value * 10 + (text_[i] - '0');
        // Capping at every digit keeps the next step within long long however long the number is.
        // The cap is one above INT_MAX so that "-2147483648" still gives INT_MIN, while
        // "99999999999" ends as INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void ILIniFileValueUntyped::writeBool(bool value) {
    text_ = value ? "true" : "false";
}

void ILIniFileValueUntyped::writeInt(int value) {
    text_ = std::to_string(value);
}

bool ILIniFile::load(const std::string& path) {
    sections_.clear();
    problem_.clear();
    std::optional<std::string> contents = readWholeFile(shortPath(path), problem_);
    if (!contents)
        return false;
    std::string data = std::move(*contents);
    // The text ends at the first Ctrl-Z, the old DOS end-of-file mark.
    if (const size_t end = data.find('\x1a'); end != std::string::npos)
        data.resize(end);

    // Keys before the first header belong to the section with the empty name.
    std::string current;
    std::map<std::string, std::string> pending;
    // A block replaces its section's earlier keys rather than joining them: [A] x=1 followed by
    // [A] y=2 leaves only y. A block without keys changes nothing and creates no section.
    const auto store = [&] {
        if (pending.empty())
            return;
        ILIniFileValue& target = sections_[current];
        target.keys().clear();
        for (auto& [key, text] : pending)
            target.value(key).setText(text);
        pending.clear();
    };

    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        const bool lastLine = end == std::string::npos;
        if (lastLine)
            end = data.size();
        std::string line = data.substr(start, end - start);
        // Only a line that ended in LF loses its CR; a last line without LF keeps it as part of
        // the value.
        if (!lastLine && !line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;

        if (!line.empty() && line.front() == '[') {
            // The gathered keys belong to the previous header, so they are stored before `current`
            // changes.
            store();
            current = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
        } else if (const size_t equals = line.find('='); equals != std::string::npos) {
            // The first '=' splits the line: "a=b=c" gives key "a" with text "b=c". A key repeated
            // within a block keeps its last text, and a line without '=' is skipped.
            pending[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    // No header follows the last block, so it is stored here.
    store();
    return true;
}

bool ILIniFile::save(const std::string& path) const {
    createDirectoryTree(withoutTrailingSeparator(directoryPart(path)));
    std::string data;
    for (const auto& [name, section] : sections_) {
        data += "[" + name + "]\r\n";
        for (const auto& [key, value] : section.keys())
            data += key + "=" + value.text() + "\r\n";
        data += "\r\n";
    }
    // Written beside the file under a temporary name of our own and renamed over it, so
    // that a reader never sees half a file; a failed save removes only that temporary.
    const std::string folder = directoryPart(path);
    // The temporary is made in the target's own folder because a rename cannot cross file systems.
    const FileHandle parent = openFolder(folder.empty() ? "." : folder);
    FileHandle handle;
    MadeEntry temporary;
    if (parent.valid())
        temporary =
            MadeEntry::makeTemporaryFile(parent.get(), fileNamePart(path) + ".tmp", 0644, handle);
    if (!temporary.recorded())
        return false;
    // write() may take only part of the data or be interrupted by a signal, so the loop goes on
    // from what was written.
    for (size_t written = 0; written < data.size();) {
        const ssize_t count = ::write(handle.get(), data.data() + written, data.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            temporary.remove();
            return false;
        }
        written += static_cast<size_t>(count);
    }
    // Closed by hand because close() can still report a failed write; the rename then does not
    // happen and the old file stays.
    if (close(handle.release()) != 0 || !temporary.rename(fileNamePart(path), 0)) {
        temporary.remove();
        return false;
    }
    temporary.forget();
    return true;
}

} // namespace mavora
