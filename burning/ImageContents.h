#pragma once
// What of a DVD folder reaches the disc image. The image builder leaves out, with a warning
// and a happy exit, every file it cannot take (a link, a file it may not read, something that
// is no file): a disc without its VOB is no disc. The folder is looked over before the burn,
// and the builder's warnings that a file was left out fail the burn.

#include <optional>
#include <string>
#include <string_view>

namespace mavora {

// The first entry below `folder` that the image builder would leave out, and why: a link
// (it takes none, and a dangling one leads nowhere), something that is no regular file or
// folder, or a file that cannot be opened for reading. Empty when everything can go in.
std::string unburnableEntry(const std::string& folder);

// A file the image builder says it left out, and why, in its own words.
struct DroppedFile {
    std::string file;
    std::string why;
};
// Reads an output line of the image builder (genisoimage): "Symlink X ignored - continuing.",
// "Permission denied. File X is not readable - ignoring", "Unable to stat file X - ignoring
// and continuing.", "Unknown file type (T) X - ignoring and continuing.", "Ignoring file X"
// and the folders too deep to go in. nullopt for every other line.
std::optional<DroppedFile> droppedFile(std::string_view line);

} // namespace mavora
