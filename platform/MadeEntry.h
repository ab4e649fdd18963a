#pragma once
// Removal by identity. Whatever the program may remove later it records at the moment it
// makes it: the folder it was made in (held open), its name there, and its device and inode.
// Removing it goes through the held folder, and only after checking that the name still
// leads to the very object that was made; a path string is never turned back into something
// to remove. An object of the same name put there by anyone else stays, whatever it holds.

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace mavora {

// An open file descriptor, closed with its owner.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();

private:
    int fd_ = -1;
};

// Opens an existing folder to make things in or to look into (links on the way are followed:
// the path is the user's). Invalid, with errno set, when it cannot be opened.
FileHandle openFolder(const std::string& path);

// The names in the open folder `folder`, without "." and ".."; empty when it cannot be read.
std::vector<std::string> entryNames(int folder);

// Which entries of a folder being emptied may go. `depth` is 0 for the folder's own entries,
// 1 for those of its subfolders, and so on; `facts` are the entry's own (links not followed).
using RemovalRule =
    std::function<bool(int depth, const std::string& name, const struct stat& facts)>;

// Empties the open folder `folder` of what `rule` allows, never following a link (a link is
// removed as a link), never entering a mount point or another file system, never touching an
// entry of another user, and, with `bornAfter`, never an entry that came into being before
// that moment (a folder moved in from elsewhere keeps its older birth). A subfolder goes only
// when everything in it went. True when the folder is empty afterwards.
bool removeFolderContents(int folder, const RemovalRule& rule,
                          const std::optional<struct timespec>& bornAfter);

// One object this program made, by identity.
class MadeEntry {
public:
    MadeEntry() = default;

    // Makes the folder `name` inside the open folder `parent`. Nothing is recorded (and errno
    // tells why) when the name exists already or cannot be made.
    static MadeEntry makeFolder(int parent, const std::string& name, mode_t mode);
    // Makes and opens the new file `name` inside `parent` (never an existing one, never
    // through a link); `handle` receives the open file.
    static MadeEntry makeFile(int parent, const std::string& name, mode_t mode, int flags,
                              FileHandle& handle);
    // Makes a new file that is to be renamed into place later: `preferredName` when it is free
    // and fits in NAME_MAX, else a short unique name in the same folder, so that a temporary
    // name never makes a valid name too long and never takes a file it did not make.
    static MadeEntry makeTemporaryFile(int parent, const std::string& preferredName, mode_t mode,
                                       FileHandle& handle);
    // Makes a new folder that is to take another one's place later: `preferredName` when it is
    // free and fits in NAME_MAX, else a short unique name in the same folder.
    static MadeEntry makeTemporaryFolder(int parent, const std::string& preferredName, mode_t mode);
    // Records what `name` inside `parent` is now: an object the caller has just made there
    // by other means (a FIFO, a program's output). Nothing is recorded when it is missing.
    static MadeEntry record(int parent, const std::string& name);

    bool recorded() const { return parent_.valid(); }
    const std::string& name() const { return name_; }
    // The held folder it was made in.
    int parent() const { return parent_.get(); }
    // True when its name in the held folder still leads to the object made.
    bool present() const;
    // The made folder, opened after checking that it is still the one made; invalid otherwise.
    FileHandle open() const;
    // Removes it when its name still leads to the object made; a folder first loses the
    // entries `rule` allows that came into being after it (see removeFolderContents). True
    // when it is gone (or was never recorded); the record is forgotten then.
    bool remove(const RemovalRule& rule = {});
    // Gives up the record: the object stays and is never removed through this entry.
    void forget();
    // Gives the object a new name in the same held folder (renameat2 with `flags`), keeping
    // the record. False (errno set) when it is no longer there or the rename fails.
    bool rename(const std::string& newName, unsigned flags);

private:
    MadeEntry(FileHandle parent, std::string name, const struct stat& facts);

    FileHandle parent_;
    std::string name_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool folder_ = false;
    std::optional<struct timespec> birth_;
};

} // namespace mavora
