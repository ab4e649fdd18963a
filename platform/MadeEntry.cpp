/*
 * Makes files and folders, remembers them by device and inode, and later removes or renames them
 * through the folder descriptor held since then. The factory functions end in a record that owns a
 * duplicate of the parent's descriptor. The later operations first check that the name still leads
 * to the recorded object. Removing a folder empties it recursively, using its recorded birth time
 * to spare older entries moved in from elsewhere. An entry without a held parent counts as not
 * recorded, which is how failure and a forgotten record are both expressed.
 */
#include "platform/MadeEntry.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <utility>
#include <vector>

namespace mavora {

namespace {

// A successful statx may still lack the birth time, so the returned mask is tested as well as the
// result.
std::optional<struct timespec> birthOf(int folder, const char* name, int flags) {
    struct statx facts {};
    if (statx(folder, name, flags | AT_SYMLINK_NOFOLLOW, STATX_BTIME, &facts) != 0 ||
        !(facts.stx_mask & STATX_BTIME))
        return std::nullopt; // the file system does not keep birth times
    return timespec{static_cast<time_t>(facts.stx_btime.tv_sec),
                    static_cast<long>(facts.stx_btime.tv_nsec)};
}

// Strictly earlier: an entry born in the same instant as the folder is not before it and may still
// go.
bool before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// True when the entry is the root of a mount: another file system, or a bind mount of the
// same one, which only the kernel's mount attribute tells apart from an ordinary folder.
bool isMountRoot(int folder, const char* name, dev_t folderDevice, const struct stat& facts) {
    if (facts.st_dev != folderDevice)
        return true;
    // When the call fails or the kernel does not report this attribute, the entry counts as an
    // ordinary one and the device comparison above is the sole test.
    struct statx mount {};
    return statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &mount) ==
               0 &&
           (mount.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (mount.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// Inode numbers are unique within one file system only, so the device has to match too.
bool sameObject(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Works depth first and carries on past entries that stay, so one kept file does not stop its
// neighbours from going. The result turns false as soon as something stays, which in turn keeps
// the folders above it.
bool emptyContents(int folder, const RemovalRule& rule,
                   const std::optional<struct timespec>& bornAfter, int depth) {
    struct stat own {};
    if (fstat(folder, &own) != 0)
        return false;
    bool empty = true;
    // The names are collected in full before the first removal, so unlinking does not disturb a
    // listing in progress.
    for (const std::string& name : entryNames(folder)) {
        struct stat facts {};
        // The order matters: the later tests need the facts that fstatat fills in, and the rule is
        // asked last, about entries that passed the rest. An empty rule allows everything.
        const bool mayGo = fstatat(folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0 &&
                           facts.st_uid == geteuid() &&
                           !isMountRoot(folder, name.c_str(), own.st_dev, facts) &&
                           (!rule || rule(depth, name, facts));
        // An unknown birth time does not hold an entry back; the comparison below needs both
        // times.
        const auto birth = mayGo && bornAfter ? birthOf(folder, name.c_str(), 0) : std::nullopt;
        if (!mayGo || (birth && before(*birth, *bornAfter))) {
            empty = false;
            continue;
        }
        if (!S_ISDIR(facts.st_mode)) {
            // The unlink stands left of && so that it still runs after an earlier entry has made
            // the result false.
            empty = unlinkat(folder, name.c_str(), 0) == 0 && empty;
            continue;
        }
        // The name could lead elsewhere by now, so the opened folder is compared with the facts
        // judged above before anything inside it is touched.
        FileHandle child(
            openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (!child.valid() || fstat(child.get(), &opened) != 0 || !sameObject(opened, facts)) {
            empty = false; // swapped since it was looked at: not what was judged
            continue;
        }
        const bool childEmpty = emptyContents(child.get(), rule, bornAfter, depth + 1);
        // The folder itself is removed only after its contents went completely; otherwise the
        // unlink is skipped.
        empty = childEmpty && unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 && empty;
    }
    return empty;
}

} // namespace

std::vector<std::string> entryNames(int folder) {
    std::vector<std::string> names;
    // fdopendir takes over the descriptor and closedir closes it, so a duplicate is handed in and
    // the caller's stays open.
    const int listing = dup(folder);
    DIR* entries = listing < 0 ? nullptr : fdopendir(listing);
    if (!entries) {
        // A failed fdopendir has not taken the duplicate over, so it is closed here.
        if (listing >= 0)
            close(listing);
        return names;
    }
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(entries);
    return names;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0)
        close(fd_);
}

// The descriptor held so far is closed before the new one is taken over. Without the self check,
// an assignment to itself would close the descriptor it is meant to keep.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = other.release();
    }
    return *this;
}

// Ownership passes to the caller: the handle is left at -1, so its destructor closes nothing.
int FileHandle::release() {
    return std::exchange(fd_, -1);
}

FileHandle openFolder(const std::string& path) {
    return FileHandle(open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool removeFolderContents(int folder, const RemovalRule& rule,
                          const std::optional<struct timespec>& bornAfter) {
    return emptyContents(folder, rule, bornAfter, 0);
}

// The birth time is read in the body because it needs the parent and name already stored. It is
// kept for folders alone, as the lower bound for what may be removed from them.
MadeEntry::MadeEntry(FileHandle parent, std::string name, const struct stat& facts)
    : parent_(std::move(parent)), name_(std::move(name)), device_(facts.st_dev),
      inode_(facts.st_ino), folder_(S_ISDIR(facts.st_mode)) {
    if (folder_)
        birth_ = birthOf(parent_.get(), name_.c_str(), 0);
}

MadeEntry MadeEntry::makeFolder(int parent, const std::string& name, mode_t mode) {
    if (name.empty() || mkdirat(parent, name.c_str(), mode) != 0)
        return {};
    // Recorded through a handle on the new folder itself, so a link put in its place
    // meanwhile is never taken for it.
    const FileHandle made(
        openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat facts {};
    if (!made.valid() || fstat(made.get(), &facts) != 0)
        return {};
    // The record gets its own duplicate of the parent, so it stays usable after the caller closes
    // theirs.
    return MadeEntry(FileHandle(fcntl(parent, F_DUPFD_CLOEXEC, 0)), name, facts);
}

// O_EXCL makes an existing name fail with EEXIST, which makeTemporary relies on to try another.
// The handle is replaced even on failure, closing whatever file it held before.
MadeEntry MadeEntry::makeFile(int parent, const std::string& name, mode_t mode, int flags,
                              FileHandle& handle) {
    handle = FileHandle(
        openat(parent, name.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    struct stat facts {};
    if (!handle.valid() || fstat(handle.get(), &facts) != 0)
        return {};
    return MadeEntry(FileHandle(fcntl(parent, F_DUPFD_CLOEXEC, 0)), name, facts);
}

namespace {

// Makes an entry under `preferredName` when it fits, else under a short unique name, with
// `make` (false and errno set when it could not).
template <typename Make> MadeEntry makeTemporary(const std::string& preferredName, Make make) {
    if (preferredName.size() <= NAME_MAX) {
        MadeEntry made = make(preferredName);
        // Another name helps only against a name already taken; any other error, such as a full
        // disk, would come again, so it is returned at once.
        if (made.recorded() || errno != EEXIST)
            return made;
    }
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".mavora-";
        // Eight picks from 36 characters, the terminating NUL being left out by the - 1. With
        // prefix and ending the name is 8 + 8 + 5 = 21 bytes.
        for (int i = 0; i < 8; ++i)
            name.push_back(letters[random() % (sizeof letters - 1)]);
        MadeEntry made = make(name + ".part");
        if (made.recorded() || errno != EEXIST)
            return made;
    }
    return {};
}

} // namespace

MadeEntry MadeEntry::makeTemporaryFile(int parent, const std::string& preferredName, mode_t mode,
                                       FileHandle& handle) {
    return makeTemporary(preferredName, [&](const std::string& name) {
        return makeFile(parent, name, mode, O_WRONLY, handle);
    });
}

MadeEntry MadeEntry::makeTemporaryFolder(int parent, const std::string& preferredName,
                                         mode_t mode) {
    return makeTemporary(preferredName,
                         [&](const std::string& name) { return makeFolder(parent, name, mode); });
}

// A symbolic link is recorded as the link itself, not as what it points to.
MadeEntry MadeEntry::record(int parent, const std::string& name) {
    struct stat facts {};
    if (name.empty() || fstatat(parent, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return MadeEntry(FileHandle(fcntl(parent, F_DUPFD_CLOEXEC, 0)), name, facts);
}

bool MadeEntry::present() const {
    struct stat facts {};
    return recorded() && fstatat(parent_.get(), name_.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0 &&
           facts.st_dev == device_ && facts.st_ino == inode_;
}

// The identity is checked on the opened descriptor rather than on the name, so a swap between
// check and use cannot lead the caller into another folder.
FileHandle MadeEntry::open() const {
    if (!recorded() || !folder_)
        return {};
    FileHandle made(
        openat(parent_.get(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat facts {};
    if (!made.valid() || fstat(made.get(), &facts) != 0 || facts.st_dev != device_ ||
        facts.st_ino != inode_)
        return {};
    return made;
}

// When emptying or unlinking fails, the record is kept and the call can be repeated. When the name
// leads to something else, the record is dropped, though the result is false.
bool MadeEntry::remove(const RemovalRule& rule) {
    if (!recorded())
        return true;
    struct stat facts {};
    if (fstatat(parent_.get(), name_.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT) {
        forget(); // gone already
        return true;
    }
    if (!present()) {
        forget(); // something else has the name now: not ours, whatever it holds
        return false;
    }
    if (folder_) {
        const FileHandle made = open();
        if (!made.valid() || !removeFolderContents(made.get(), rule, birth_))
            return false;
        // Emptying can take a while, so the name is checked again right before the folder itself
        // goes.
        if (!present() || unlinkat(parent_.get(), name_.c_str(), AT_REMOVEDIR) != 0)
            return false;
    } else if (unlinkat(parent_.get(), name_.c_str(), 0) != 0) {
        return false;
    }
    forget();
    return true;
}

// Dropping the parent handle closes the held folder and makes recorded() false; device and inode
// keep their old values, which nothing consults then.
void MadeEntry::forget() {
    parent_ = FileHandle();
    name_.clear();
    birth_.reset();
}

bool MadeEntry::rename(const std::string& newName, unsigned flags) {
    if (!present()) {
        // An object replaced by another leaves no error from the system, so errno is set here for
        // the caller.
        errno = ENOENT;
        return false;
    }
    if (renameat2(parent_.get(), name_.c_str(), parent_.get(), newName.c_str(), flags) != 0)
        return false;
    // A rename within the folder changes neither device nor inode, so the name is all that needs
    // updating.
    name_ = newName;
    return true;
}

} // namespace mavora
