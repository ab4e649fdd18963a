#include "platform/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mavora {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string xdgFolder(const char* variable, const char* fallbackBelowHome) {
    std::string value = environmentValue(variable);
    if (!value.empty() && value.front() == '/')
        return withoutTrailingSeparator(value);
    const std::string home = homeFolder();
    return home.empty() ? std::string() : joinPath(home, fallbackBelowHome);
}

// The mount points of this process (field 5 of /proc/self/mountinfo, with its octal escapes
// of blanks and the like undone).
std::vector<std::string> mountPoints() {
    std::vector<std::string> points;
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, raw;
        if (!(fields >> id >> parent >> device >> root >> raw))
            continue;
        std::string point;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 3 < raw.size()) {
                point.push_back(
                    static_cast<char>(std::strtol(raw.substr(i + 1, 3).c_str(), nullptr, 8)));
                i += 3;
            } else {
                point.push_back(raw[i]);
            }
        }
        points.push_back(point);
    }
    return points;
}

// True when the folder `name` in `parent` is the root of a mount: another file system, or a
// bind mount of the same one, which only the kernel's mount attribute (or the mount table)
// tells apart from an ordinary folder.
bool isMountRoot(int parent, const char* name, const std::string& path, dev_t parentDevice,
                 const struct stat& info) {
    if (info.st_dev != parentDevice)
        return true;
    struct statx facts {};
    if (statx(parent, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &facts) ==
            0 &&
        (facts.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return (facts.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    for (const std::string& point : mountPoints())
        if (point == path)
            return true;
    return false;
}

// Removes everything in the open folder `folder` (at `path`) without following a link and
// without entering a mount; true when it is empty afterwards.
bool removeContents(int folder, const std::string& path, dev_t device) {
    const int listing = dup(folder);
    DIR* entries = listing < 0 ? nullptr : fdopendir(listing);
    if (!entries) {
        if (listing >= 0)
            close(listing);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(entries);
    bool empty = true;
    for (const std::string& name : names) {
        struct stat info {};
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            empty = false;
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            empty = unlinkat(folder, name.c_str(), 0) == 0 && empty;
            continue;
        }
        const std::string childPath = path + "/" + name;
        if (isMountRoot(folder, name.c_str(), childPath, device, info)) {
            empty = false; // a wall: nothing behind it is ours to remove
            continue;
        }
        const int child =
            openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            empty = false;
            continue;
        }
        removeContents(child, childPath, device);
        close(child);
        empty = unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 && empty;
    }
    return empty;
}

} // namespace

std::string homeFolder() {
    std::string home = environmentValue("HOME");
    if (!home.empty())
        return withoutTrailingSeparator(home);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

std::string appDataFolder() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string stateFolder() {
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

std::string documentsFolder() {
    const std::string home = homeFolder();
    if (home.empty())
        return {};
    // user-dirs.dirs holds lines like XDG_DOCUMENTS_DIR="$HOME/Documents".
    std::ifstream dirs(joinPath(appDataFolder(), "user-dirs.dirs"));
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(dirs, line)) {
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        if (!value.empty() && value.front() == '/' && isDirectory(value))
            return withoutTrailingSeparator(value);
    }
    const std::string documents = joinPath(home, "Documents");
    return isDirectory(documents) ? documents : home;
}

std::string directoryPart(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i)
        if (isSeparator(path[i - 1]))
            return path.substr(0, i);
    return {};
}

std::string fileNamePart(const std::string& path) {
    return path.substr(directoryPart(path).size());
}

std::string fileTitle(const std::string& path) {
    const std::string name = fileNamePart(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string withTrailingBackslash(const std::string& path) {
    if (path.empty() || isSeparator(path.back()))
        return path;
    return path + '/';
}

std::string appendChar(const std::string& text, char c) {
    return text + c;
}

std::string withoutTrailingSeparator(const std::string& path) {
    if (!path.empty() && isSeparator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return withTrailingBackslash(folder) + name;
}

void createDirectoryTree(const std::string& path) {
    const std::string parent =
        withoutTrailingSeparator(directoryPart(withoutTrailingSeparator(path)));
    if (!parent.empty() && parent != path && !isDirectory(parent))
        createDirectoryTree(parent);
    if (!path.empty())
        mkdir(path.c_str(), 0777);
}

bool fileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && lstat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

bool deletePath(const std::string& requested, std::span<const std::string> protectedFolders) {
    // "link/" names the folder a link points to; without the trailing '/' it names the link.
    std::string path = requested;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty() || !fileExists(path))
        return !path.empty();
    struct stat info {};
    lstat(path.c_str(), &info);
    if (!S_ISDIR(info.st_mode))
        return unlink(path.c_str()) == 0; // a file or a link: never what it points to

    // Never the home folder, the current folder or a protected folder, nor a folder that
    // holds one of them ('/' holds them all).
    const std::string target = canonicalPath(path);
    const std::string targetFolder = withTrailingBackslash(target);
    const auto holds = [&](const std::string& other) {
        if (other.empty())
            return false;
        const std::string folder = withTrailingBackslash(canonicalPath(other));
        return folder.compare(0, targetFolder.size(), targetFolder) == 0;
    };
    char current[PATH_MAX];
    if (holds(homeFolder()) || (getcwd(current, sizeof current) && holds(current)))
        return false;
    for (const std::string& folder : protectedFolders)
        if (holds(folder))
            return false;

    // A mount is a wall: neither the folder a file system is mounted on nor anything in a
    // mount below it is removed, bind mounts of the same file system included.
    const std::string parent = withoutTrailingSeparator(directoryPart(target));
    const int parentFolder =
        open(parent.empty() ? "/" : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFolder < 0)
        return false;
    struct stat parentInfo {};
    fstat(parentFolder, &parentInfo);
    const std::string name = fileNamePart(target);
    const int folder =
        openat(parentFolder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat folderInfo {};
    if (folder < 0 || fstat(folder, &folderInfo) != 0 ||
        isMountRoot(parentFolder, name.c_str(), target, parentInfo.st_dev, folderInfo)) {
        if (folder >= 0)
            close(folder);
        close(parentFolder);
        return false;
    }
    const bool empty = removeContents(folder, target, folderInfo.st_dev);
    close(folder);
    const bool removed = empty && unlinkat(parentFolder, name.c_str(), AT_REMOVEDIR) == 0;
    close(parentFolder);
    return removed;
}

std::string absolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return path;
    char current[PATH_MAX];
    return getcwd(current, sizeof current) ? joinPath(current, path) : path;
}

std::string canonicalPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer))
        return buffer;
    return path;
}

std::string shortPath(const std::string& path) {
    return fileExists(path) ? path : std::string();
}

std::string programPath() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}

std::string defaultToolsFolder() {
    const std::string folder =
        joinPath(withoutTrailingSeparator(directoryPart(programPath())), MAVORA_TOOLS_RELATIVE_DIR);
    return canonicalPath(folder);
}

} // namespace mavora
