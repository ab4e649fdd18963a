/*
 * Finds the user's standard folders and the program's own, and takes paths apart or joins them as
 * plain strings. The folder lookups try an environment variable first and fall back to a place
 * below the home folder. The string helpers never touch the disk, while the others ask the system
 * and report failure through an empty, false or unchanged result. Most of the code rests on
 * directoryPart and joinPath, so their handling of empty paths and separators carries through to
 * the rest.
 */
#include "platform/Paths.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavora {

namespace {

// Only '/' separates the parts of a path: a backslash, a colon or a dot is an ordinary
// character of a name.
bool isSeparator(char c) {
    return c == '/';
}

// Unset and empty look the same to callers, and both lead to their fallback.
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string xdgFolder(const char* variable, const char* fallbackBelowHome) {
    std::string value = environmentValue(variable);
    // A relative value is ignored, as the XDG rules ask, and the fallback is used.
    if (!value.empty() && value.front() == '/')
        return withoutTrailingSeparator(value);
    const std::string home = homeFolder();
    return home.empty() ? std::string() : joinPath(home, fallbackBelowHome);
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
        // The length test makes sure that the final quote is a second one, not the opening quote
        // that ends the key.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        // Cuts out the text between the quotes: from "$HOME/Documents" the next step drops the
        // five characters of $HOME and puts the home folder in front.
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        // A line naming a folder that does not exist is passed over, and the search goes on with
        // the lines after it.
        if (!value.empty() && value.front() == '/' && isDirectory(value))
            return withoutTrailingSeparator(value);
    }
    const std::string documents = joinPath(home, "Documents");
    return isDirectory(documents) ? documents : home;
}

// The index stays one above the character looked at, so the unsigned count stops at 0 without
// wrapping. "a/b.txt" gives "a/".
std::string directoryPart(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i)
        if (isSeparator(path[i - 1]))
            return path.substr(0, i);
    return {};
}

// Complements directoryPart: the two results joined give the path back.
std::string fileNamePart(const std::string& path) {
    return path.substr(directoryPart(path).size());
}

std::string fileTitle(const std::string& path) {
    const std::string name = fileNamePart(path);
    // A leading dot starts no extension: ".mp4" is a (hidden) name of its own.
    const size_t dot = name.rfind('.');
    // Only the last extension goes: "a.tar.gz" becomes "a.tar".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string withTrailingBackslash(const std::string& path) {
    if (path.empty() || isSeparator(path.back()))
        return path;
    return path + '/';
}

std::string appendChar(const std::string& text, char c) {
    return text + c;
}

// A lone "/" becomes empty, which ends the climb in createDirectoryTree.
std::string withoutTrailingSeparator(const std::string& path) {
    if (!path.empty() && isSeparator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    // An empty folder adds no separator, so a relative name does not turn into one below "/".
    if (folder.empty())
        return name;
    return withTrailingBackslash(folder) + name;
}

// Climbs to the nearest existing folder, then creates downwards as the calls return. For "/a/b/c"
// with only "/a" present, it makes "/a/b" first and "/a/b/c" after it. A folder that exists
// already makes mkdir fail harmlessly.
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
    // lstat looks at a link itself, whereas isDirectory uses stat and follows it to its target.
    return !path.empty() && lstat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Links to folders are not descended into, but a link to a regular file adds its target's size. An
// error while advancing ends the walk with the total so far.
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

// The path is only joined: dots and links stay in it, and it need not exist. If the current folder
// cannot be read, the path comes back relative.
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
    // readlink writes no terminating NUL, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}

std::string defaultToolsFolder() {
    const std::string folder =
        joinPath(withoutTrailingSeparator(directoryPart(programPath())), MAVORA_TOOLS_RELATIVE_DIR);
    // Resolving fails when the tools folder does not exist; the joined path is then returned
    // unresolved.
    return canonicalPath(folder);
}

} // namespace mavora
