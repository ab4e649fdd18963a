#include "engine/Compilation.h"

#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace mavora {

namespace {

const char* const fallbackTitle = "DVD";

std::vector<std::string> folderEntries(const std::string& folder) {
    if (folder.empty())
        return {};
    const FileHandle handle = openFolder(folder);
    return handle.valid() ? entryNames(handle.get()) : std::vector<std::string>{};
}

// The names an authoring program writes into VIDEO_TS: VIDEO_TS.IFO/.BUP/.VOB and
// VTS_nn_m.IFO/.BUP/.VOB, in capitals as they write them: on Linux "vts_01_1.vob" is another
// name, and not theirs.
bool isDvdFileName(const std::string& n) {
    if (n.size() < 4)
        return false;
    const std::string extension = n.substr(n.size() - 4);
    if (extension != ".IFO" && extension != ".BUP" && extension != ".VOB")
        return false;
    const std::string stem = n.substr(0, n.size() - 4);
    if (stem == "VIDEO_TS")
        return true;
    const auto digit = [&](size_t i) { return std::isdigit(static_cast<unsigned char>(stem[i])); };
    return stem.size() == 8 && stem.compare(0, 4, "VTS_") == 0 && digit(4) && digit(5) &&
           stem[6] == '_' && digit(7);
}

bool sameOrInside(const std::string& path, const std::string& folder) {
    const std::string inner = withTrailingBackslash(path);
    const std::string outer = withTrailingBackslash(folder);
    return inner.compare(0, outer.size(), outer) == 0;
}

std::string currentFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// What in a DVD subfolder (VIDEO_TS or AUDIO_TS) is not the program's own; empty when all is.
std::string foreignEntry(const std::string& subfolder) {
    for (const std::string& name : folderEntries(subfolder)) {
        const std::string path = joinPath(subfolder, name);
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !isDvdFileName(name))
            return path;
    }
    return {};
}

// What a removal may take from a DVD folder: its VIDEO_TS and AUDIO_TS and the files an
// authoring program writes into them.
bool isAuthoredEntry(int depth, const std::string& name, const struct stat& facts) {
    if (depth == 0)
        return S_ISDIR(facts.st_mode) && (name == "VIDEO_TS" || name == "AUDIO_TS");
    return depth == 1 && S_ISREG(facts.st_mode) && isDvdFileName(name);
}

// Opens the folder `path`, making those of its folders that are missing; each one made is
// recorded in `made`, the outermost first, and its path in `madePaths`. Invalid (errno set)
// when it cannot be done.
FileHandle openMakingFolders(const std::string& path, std::vector<MadeEntry>& made,
                             std::vector<std::string>& madePaths) {
    FileHandle current = openFolder(!path.empty() && path[0] == '/' ? "/" : ".");
    size_t start = 0;
    while (current.valid() && start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        const auto openPart = [&] {
            return FileHandle(
                openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        };
        FileHandle next = openPart();
        if (!next.valid() && errno == ENOENT) {
            MadeEntry entry = MadeEntry::makeFolder(current.get(), part, 0777);
            if (entry.recorded()) {
                next = entry.open();
                made.push_back(std::move(entry));
                madePaths.push_back(path.substr(0, end));
            } else if (errno == EEXIST) {
                next = openPart(); // made by someone else meanwhile
            }
        }
        current = std::move(next);
    }
    return current;
}

} // namespace

std::string defaultOutputFolder(const std::string& workingFolder, const std::string& firstVideo) {
    std::string title = fileTitle(firstVideo);
    if (title.find_first_not_of(". \t") == std::string::npos)
        title = fallbackTitle;
    return withTrailingBackslash(workingFolder) + title;
}

std::string discLabelProblem(const std::string& label) {
    if (label.size() > maxDiscLabelBytes)
        return "The disc label \"" + label + "\" is too long: a disc label holds at most " +
               std::to_string(maxDiscLabelBytes) + " bytes (" + std::to_string(label.size()) +
               " given).";
    // A tab, a line break or an escape would go into the disc's volume name as it stands,
    // where players show it as garbage or cut the name there.
    if (std::any_of(label.begin(), label.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7F;
        }))
        return "The disc label \"" + printableText(label) +
               "\" holds a control character (a tab, a line break or an escape, shown here as \\t, "
               "\\n or \\x1b): a disc label takes letters, digits, spaces and punctuation only. "
               "Type the label again without it.";
    return {};
}

std::string discLabelFromName(const std::string& name) {
    // An ISO 9660 volume name: capitals, digits and '_' (its d-characters), 32 at most. The
    // accented Latin letters (U+00C0 to U+00FF, two bytes in UTF-8) keep their base letter.
    static const char* const latinBase[64] = {
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
        "D", "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "TH", "SS",
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
        "D", "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "TH", "Y"};
    std::string label;
    const auto separate = [&label] {
        if (!label.empty() && label.back() != '_')
            label.push_back('_');
    };
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        if (byte < 0x80 && std::isalnum(byte)) {
            label.push_back(static_cast<char>(std::toupper(byte)));
        } else if (byte == 0xC3 && next >= 0x80 && next < 0xC0 && *latinBase[next - 0x80]) {
            label += latinBase[next - 0x80];
            ++i;
        } else {
            separate();
        }
    }
    if (label.size() > maxDiscLabelBytes)
        label.resize(maxDiscLabelBytes);
    while (!label.empty() && label.back() == '_')
        label.pop_back();
    return label.empty() ? fallbackTitle : label;
}

std::string inputProblem(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return path + ": " + std::strerror(errno) + ".";
    if (S_ISDIR(info.st_mode))
        return path + " is a folder, not a video file.";
    if (!S_ISREG(info.st_mode))
        return path + " is not a regular file (a pipe, a device or a socket), so it cannot be "
                      "read as a video.";
    return {};
}

std::string replaceRefusal(const std::string& folder, const std::vector<std::string>& videos,
                           const std::string& workingFolder) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0)
        return {};
    if (S_ISLNK(info.st_mode))
        return folder + " is a link; only a DVD folder itself is replaced.";
    if (!S_ISDIR(info.st_mode))
        return folder + " is a file, not a DVD folder.";
    const std::string target = canonicalPath(folder);
    const auto refuse = [&](const std::string& why) {
        return "The folder " + folder + " " + why +
               ". Mavora lite replaces only a DVD folder (VIDEO_TS and AUDIO_TS); choose another "
               "folder.";
    };
    for (const std::string& keep : {workingFolder, homeFolder(), currentFolder()})
        if (!keep.empty() && sameOrInside(canonicalPath(keep), target))
            return refuse(keep == workingFolder ? "is or holds the working folder"
                                                : "is or holds your home or current folder");
    for (const std::string& video : videos)
        if (!video.empty() && sameOrInside(canonicalPath(video), target))
            return refuse("holds the video " + video);
    for (const std::string& name : folderEntries(folder)) {
        const std::string path = joinPath(folder, name);
        struct stat entry {};
        const bool isFolder = lstat(path.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode);
        if (!isFolder || (name != "VIDEO_TS" && name != "AUDIO_TS"))
            return refuse("holds " + path + ", which is not part of a DVD");
        if (const std::string other = foreignEntry(path); !other.empty())
            return refuse("holds " + other + ", which is not part of a DVD");
    }
    return {};
}

std::string removalAfterBurnRefusal(const std::string& folder, const std::string& workingFolder) {
    const std::string target = canonicalPath(withoutTrailingSeparator(folder));
    const std::string working = canonicalPath(withoutTrailingSeparator(workingFolder));
    if (working.empty() || target == working || !sameOrInside(target, working))
        return "The folder " + folder + " is not in the working folder " + workingFolder +
               "; only compilations made there are removed.";
    return replaceRefusal(folder, {}, workingFolder);
}

Compilation::Compilation(std::string folder, std::vector<std::string> videos,
                         std::string workingFolder)
    : folder_(std::move(folder)), videos_(std::move(videos)),
      workingFolder_(std::move(workingFolder)) {
    while (folder_.size() > 1 && folder_.back() == '/')
        folder_.pop_back();
}

Compilation::~Compilation() {
    if (!kept_)
        discard();
    unlock();
}

std::string Compilation::open() {
    if (const size_t length = absolutePath(folder_).size(); length > maxOutputFolderBytes)
        return "The output folder " + folder_ + " has a path of " + std::to_string(length) +
               " bytes; the authoring program (dvdauthor) takes at most " +
               std::to_string(maxOutputFolderBytes) +
               " (a longer one makes it write elsewhere). Choose a folder with a shorter path.";
    const std::string parentPath = directoryPart(folder_);
    name_ = fileNamePart(folder_);
    if (name_.empty() || name_ == "." || name_ == "..")
        return "The output folder " + folder_ + " names no folder of its own; choose another one.";
    std::vector<std::string> madePaths;
    parent_ = openMakingFolders(parentPath.empty() ? "." : parentPath, madeParents_, madePaths);
    // The working folder is the user's place for compilations, made for them when missing:
    // it stays, and so do the folders above it.
    const std::string working = withoutTrailingSeparator(absolutePath(workingFolder_));
    for (size_t i = 0; i < madeParents_.size() && !workingFolder_.empty(); ++i) {
        const std::string made = withoutTrailingSeparator(absolutePath(madePaths[i]));
        if (working == made || startsWith(working, made + "/"))
            madeParents_[i].forget();
    }
    if (!parent_.valid())
        return "The folder " + (parentPath.empty() ? std::string(".") : parentPath) +
               " for the output cannot be opened: " + std::strerror(errno) + ".";
    struct stat info {};
    if (fstatat(parent_.get(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        made_ = MadeEntry::makeFolder(parent_.get(), name_, 0777);
        if (!made_.recorded() && errno != EEXIST)
            return "The output folder " + folder_ + " cannot be made: " + std::strerror(errno) +
                   ".";
    } else if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        // Not a folder of its own: the replace rules say why it stays as it is.
        holdsData_ = true;
        return {};
    }
    lockHandle_ = made_.recorded()
                      ? made_.open()
                      : FileHandle(openat(parent_.get(), name_.c_str(),
                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!lockHandle_.valid())
        return "The output folder " + folder_ + " cannot be opened: " + std::strerror(errno) + ".";
    // The lock is held on the folder itself, so nothing is left behind beside it. A lock
    // that an earlier attempt of this program has just let go may still be held for a moment
    // by a program being started (until it runs its program, a forked child holds our
    // descriptors): it is tried again for half a second before another run is named.
    bool locked = flock(lockHandle_.get(), LOCK_EX | LOCK_NB) == 0;
    for (int attempt = 0; !locked && errno == EWOULDBLOCK && attempt < 20; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        locked = flock(lockHandle_.get(), LOCK_EX | LOCK_NB) == 0;
    }
    if (!locked) {
        unlock();
        made_.forget();
        return "Another run is writing into " + folder_ +
               " right now. Wait for it to end, or choose another folder.";
    }
    holdsData_ = !made_.recorded() && !folderEntries(folder_).empty();
    return {};
}

std::string Compilation::replaceRefusal() const {
    return mavora::replaceRefusal(folder_, videos_, workingFolder_);
}

std::string Compilation::swappedRefusal() const {
    struct stat held {};
    struct stat named {};
    if (lockHandle_.valid() && fstat(lockHandle_.get(), &held) == 0 &&
        fstatat(parent_.get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        return {};
    return "The folder " + folder_ +
           " is no longer the folder this run opened (it was moved or replaced); it is left "
           "as it is.";
}

namespace {

bool leadsTo(int parent, const std::string& name, int held) {
    struct stat named {};
    struct stat opened {};
    return fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstat(held, &opened) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

} // namespace

void Compilation::removeKilledReplacement(const std::string& name) const {
    // A run that was killed while it wrote its replacement left it under this name; no run
    // holds it (ours holds the folder it replaces, so no other run is at work on it). What
    // an authoring program writes goes, and the folder if that leaves it empty.
    FileHandle left(
        openat(parent_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!left.valid() || flock(left.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    if (removeFolderContents(left.get(), isAuthoredEntry, std::nullopt) &&
        leadsTo(parent_.get(), name, left.get()))
        unlinkat(parent_.get(), name.c_str(), AT_REMOVEDIR);
}

std::string Compilation::prepareReplacement() {
    if (const std::string refusal = replaceRefusal(); !refusal.empty())
        return refusal;
    if (const std::string refusal = swappedRefusal(); !refusal.empty())
        return refusal;
    const std::string replacementName = "." + name_ + ".mavora-new";
    removeKilledReplacement(replacementName);
    replacement_ = MadeEntry::makeTemporaryFolder(parent_.get(), replacementName, 0777);
    if (!replacement_.recorded())
        return "A new folder beside " + folder_ + " cannot be made: " + std::strerror(errno) + ".";
    replacementHandle_ = replacement_.open();
    if (!replacementHandle_.valid() || flock(replacementHandle_.get(), LOCK_EX | LOCK_NB) != 0) {
        replacementHandle_ = FileHandle();
        replacement_.remove();
        return "The new folder beside " + folder_ + " cannot be opened.";
    }
    return {};
}

int Compilation::writeFolder() const {
    return replacementHandle_.valid() ? replacementHandle_.get() : lockHandle_.get();
}

std::string Compilation::commit() {
    if (kept_)
        return {};
    std::string problem = replacement_.recorded() ? commitReplacement() : swappedRefusal();
    if (!problem.empty()) {
        discard();
        return problem;
    }
    kept_ = true;
    return {};
}

std::string Compilation::commitReplacement() {
    const std::string replaced =
        "The folder " + folder_ +
        " was moved or replaced during the run; the new DVD was not put in its place.";
    if (!swappedRefusal().empty() || !replacement_.present())
        return replaced;
    const std::string newName = replacement_.name();
    std::string oldName = newName;
    if (!replacement_.rename(name_, RENAME_EXCHANGE)) {
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return "The new DVD could not take the place of " + folder_ + ": " +
                   std::strerror(errno) + ".";
        // A file system without exchange: the old folder steps aside first, under a name of
        // our own made free for it.
        MadeEntry aside =
            MadeEntry::makeTemporaryFolder(parent_.get(), "." + name_ + ".mavora-old", 0700);
        if (!aside.recorded())
            return "The new DVD could not take the place of " + folder_ + ": " +
                   std::strerror(errno) + ".";
        oldName = aside.name();
        aside.remove();
        if (renameat2(parent_.get(), name_.c_str(), parent_.get(), oldName.c_str(),
                      RENAME_NOREPLACE) != 0)
            return "The old folder " + folder_ +
                   " could not be moved aside: " + std::strerror(errno) + ".";
        if (!replacement_.rename(name_, RENAME_NOREPLACE)) {
            const int error = errno;
            renameat2(parent_.get(), oldName.c_str(), parent_.get(), name_.c_str(),
                      RENAME_NOREPLACE);
            return "The new DVD could not take the place of " + folder_ + ": " +
                   std::strerror(error) + ".";
        }
    }
    // What went aside must be the folder opened at the start; anything else put under the
    // name in the last moment goes back where it was.
    if (!leadsTo(parent_.get(), oldName, lockHandle_.get())) {
        if (oldName == newName)
            replacement_.rename(newName, RENAME_EXCHANGE);
        else if (replacement_.rename(newName, RENAME_NOREPLACE))
            renameat2(parent_.get(), oldName.c_str(), parent_.get(), name_.c_str(),
                      RENAME_NOREPLACE);
        return replaced;
    }
    // The old disc goes now, through the folder held since the start, and only what an
    // authoring program writes.
    if (removeFolderContents(lockHandle_.get(), isAuthoredEntry, std::nullopt) &&
        leadsTo(parent_.get(), oldName, lockHandle_.get()))
        unlinkat(parent_.get(), oldName.c_str(), AT_REMOVEDIR);
    // The new folder is the compilation from now on, with the lock.
    lockHandle_ = std::move(replacementHandle_);
    made_ = std::move(replacement_);
    holdsData_ = false;
    return {};
}

void Compilation::discard() {
    if (kept_)
        return;
    if (replacement_.recorded()) {
        // The new folder of a replacement, with what the run wrote; the old one stays whole.
        replacementHandle_ = FileHandle();
        replacement_.remove(isAuthoredEntry);
    } else if (!made_.recorded() && !holdsData_ && lockHandle_.valid() &&
               swappedRefusal().empty()) {
        // An empty folder that was there before: empty again.
        removeFolderContents(lockHandle_.get(), isAuthoredEntry, std::nullopt);
    }
    // Only what the authoring program wrote into the folder this run made, and only while
    // its name still leads to that folder.
    made_.remove(isAuthoredEntry);
    // The folders made to hold it go too while they are empty, the innermost first.
    const RemovalRule nothingInside = [](int, const std::string&, const struct stat&) {
        return false;
    };
    for (auto parent = madeParents_.rbegin(); parent != madeParents_.rend(); ++parent)
        if (!parent->remove(nothingInside))
            break;
    madeParents_.clear();
}

std::string Compilation::removeAfterBurn() {
    if (const std::string refusal = removalAfterBurnRefusal(folder_, workingFolder_);
        !refusal.empty())
        return refusal;
    if (const std::string refusal = swappedRefusal(); !refusal.empty())
        return refusal;
    if (!removeFolderContents(lockHandle_.get(), isAuthoredEntry, std::nullopt) ||
        !swappedRefusal().empty() || unlinkat(parent_.get(), name_.c_str(), AT_REMOVEDIR) != 0)
        return "The folder " + folder_ + " could not be deleted.";
    made_.forget();
    return {};
}

void Compilation::unlock() {
    // A child forked meanwhile by another thread holds a copy of the handle until it execs:
    // closing ours alone would leave the lock with that copy, and the next run would be
    // turned away as if another one were writing.
    if (lockHandle_.valid())
        flock(lockHandle_.get(), LOCK_UN);
    lockHandle_ = FileHandle();
}

} // namespace mavora
