#pragma once
// Path and file helpers. Paths are byte strings (UTF-8 as a rule) with Linux's rules: '/' is
// the only separator, and every other byte but NUL (a backslash, a colon, a leading dot, a
// newline) is part of a name. Names may be NAME_MAX (255) bytes, paths longer than PATH_MAX.

#include <cstdint>
#include <string>

namespace mavora {

// $XDG_CONFIG_HOME, else ~/.config; empty when no home folder is known.
std::string appDataFolder();
// $XDG_STATE_HOME, else ~/.local/state; empty when no home folder is known.
std::string stateFolder();
// XDG_DOCUMENTS_DIR of ~/.config/user-dirs.dirs, else ~/Documents, else the home folder.
std::string documentsFolder();
// $HOME, else the password database's entry; empty when neither is known.
std::string homeFolder();

// Everything up to and including the last separator; empty if there is none.
std::string directoryPart(const std::string& path);
// Everything after the last separator; the whole path if there is none.
std::string fileNamePart(const std::string& path);
// The file name without the text from its last '.' on (a leading dot starts no extension).
std::string fileTitle(const std::string& path);
// The path with '/' appended, unless it is empty or already ends with a separator.
std::string withTrailingBackslash(const std::string& path);
std::string appendChar(const std::string& text, char c);
// The path without its last character if that is a separator (one character only).
std::string withoutTrailingSeparator(const std::string& path);
// Joins a folder and a name with exactly one '/'.
std::string joinPath(const std::string& folder, const std::string& name);

// Creates the folder and every missing parent; failures are ignored.
void createDirectoryTree(const std::string& path);
// True for an existing file or folder (a dangling symbolic link counts too).
bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);
// Total size in bytes of every file below the folder; what cannot be read adds 0.
std::int64_t folderSize(const std::string& path);
// A relative path joined to the current folder; an absolute or empty path as it stands.
std::string absolutePath(const std::string& path);
// The canonical form of an existing path (links and dots resolved), else the path as given.
std::string canonicalPath(const std::string& path);
// The path itself when it exists, else empty.
std::string shortPath(const std::string& path);

// Full path of the running program.
std::string programPath();
// The folder of the external tools, relative to the running program.
std::string defaultToolsFolder();

} // namespace mavora
