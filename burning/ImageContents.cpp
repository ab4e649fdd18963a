/*
 * Checks a DVD folder before a burn and reads the image builder's output lines for files it left
 * out. The folder check walks the tree through open folder descriptors and stops at the first
 * entry that cannot go in, with paths built only for the message. The line reader tries one known
 * phrasing after the other and cuts the file's name out from between its fixed words. The two
 * share no state.
 */
#include "burning/ImageContents.h"

#include "platform/MadeEntry.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavora {

namespace {

// Returns the first problem in the order entryNames gives, or an empty string when this folder and
// all below it can go in. Entries are reached through the descriptor; `path` only serves the
// message.
std::string unburnableBelow(int folder, const std::string& path) {
    for (const std::string& name : entryNames(folder)) {
        const std::string entry = path + "/" + name;
        struct stat facts {};
        if (fstatat(folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0)
            return entry + " cannot be looked at: " + std::strerror(errno);
        // The look above did not follow links, so a link to a perfectly good file ends here too.
        // The second look does follow it, only to choose the wording.
        if (S_ISLNK(facts.st_mode)) {
            struct stat target {};
            return entry + (fstatat(folder, name.c_str(), &target, 0) != 0
                                ? " is a link that leads nowhere"
                                : " is a link, and the image builder takes no links");
        }
        if (S_ISDIR(facts.st_mode)) {
            const FileHandle inner(
                openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!inner.valid())
                return entry + " cannot be read: " + std::strerror(errno);
            if (std::string inside = unburnableBelow(inner.get(), entry); !inside.empty())
                return inside;
            continue;
        }
        if (!S_ISREG(facts.st_mode))
            return entry + " is not a regular file (a pipe, a device or a socket)";
        // The open itself is the test of readability; nothing is read. O_NONBLOCK keeps it from
        // waiting should a pipe have taken the file's place since the look above.
        const FileHandle file(
            openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (!file.valid())
            return entry + " cannot be read: " + std::strerror(errno);
    }
    return {};
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '.' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string unburnableEntry(const std::string& folder) {
    std::string shown = folder;
    // "/videos/DVD//" becomes "/videos/DVD", so joined paths show one slash; the size test leaves
    // "/" whole.
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    const FileHandle handle = openFolder(shown);
    if (!handle.valid())
        return shown + " cannot be read: " + std::strerror(errno);
    return unburnableBelow(handle.get(), shown);
}

std::optional<DroppedFile> droppedFile(std::string_view line) {
    // "genisoimage: " first, then a system error's words ended by ". " where one applies.
    if (const size_t colon = line.find(": ");
        colon != std::string_view::npos && line.substr(0, colon).find(' ') == std::string::npos)
        line.remove_prefix(colon + 2);
    // The head is sought from the left and the tail from the right, so a name that itself holds
    // the tail's words stays whole. Words before the head are added to the reason in brackets.
    const auto between = [&](std::string_view head, std::string_view tail,
                             const std::string& why) -> std::optional<DroppedFile> {
        const size_t start = line.find(head);
        if (start == std::string_view::npos)
            return std::nullopt;
        const size_t end = line.rfind(tail);
        if (end == std::string_view::npos || end < start + head.size())
            return std::nullopt;
        const std::string_view before = trimmed(line.substr(0, start));
        const std::string file(line.substr(start + head.size(), end - start - head.size()));
        return DroppedFile{file, before.empty() ? why : why + " (" + std::string(before) + ")"};
    };
    if (auto dropped = between("Symlink ", " ignored - continuing", "it is a link"))
        return dropped;
    // "Permission denied. File A.VOB is not readable - ignoring" gives the file "A.VOB" and the
    // reason "it is not readable (Permission denied)".
    if (auto dropped = between("File ", " is not readable - ignoring", "it is not readable"))
        return dropped;
    if (auto dropped =
            between("Unable to stat file ", " - ignoring and continuing", "it cannot be looked at"))
        return dropped;
    if (auto dropped = between("Unknown file type ", " - ignoring and continuing",
                               "it is not a regular file")) {
        // "(unallocated) X": the type stands first.
        if (const size_t close = dropped->file.find(") ");
            dropped->file.front() == '(' && close != std::string::npos)
            dropped->file.erase(0, close + 2);
        return dropped;
    }
    if (auto dropped = between("Directories too deep for '", "' (", "its folders lie too deep"))
        return dropped;
    if (line.rfind("Ignoring file ", 0) == 0)
        return DroppedFile{std::string(trimmed(line.substr(14))), "it was left out"};
    return std::nullopt;
}

} // namespace mavora
