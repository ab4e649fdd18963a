#pragma once
// Path and file helpers. Paths are UTF-8 strings. When a path is taken apart both '/'
// and '\' count as separators; the program itself joins paths with '/'.

#include <cstdint>
#include <span>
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
// The file name without the text from its last '.' on.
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
// Removes a file or a whole folder tree without following symbolic links out of it and
// without entering a mount point (another file system or a bind mount of the same one). A trailing
// '/' is ignored, so a link is removed as a link. Refuses the empty path, the home folder, the
// current folder, every folder in `protectedFolders`, and every folder that holds one of them ('/'
// among them). True when nothing is left.
bool deletePath(const std::string& path, std::span<const std::string> protectedFolders = {});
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
