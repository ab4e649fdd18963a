#pragma once
// The folder a burn writes onto the disc: a DVD-Video folder holds a VIDEO_TS folder with
// the disc's files, and the image builder refuses anything else with words no user can act
// on. A VIDEO_TS folder picked itself (a common pick) stands for the DVD folder above it.

#include <cstdint>
#include <string>

namespace mavora {

// The DVD's rule: each VOB file holds at most 1 GiB (524,287 sectors of 2048 bytes).
inline constexpr std::uint64_t maxVobBytes = 1073739776;

struct BurnFolder {
    std::string folder;  // the folder to burn (the picked one, or the DVD folder above it)
    std::string problem; // why nothing can be burned from the pick, with the way out
};

// Checks the picked folder: it (or, for a VIDEO_TS folder, the folder above it when that
// holds nothing but VIDEO_TS and AUDIO_TS) must hold VIDEO_TS/VIDEO_TS.IFO, and no file of
// VIDEO_TS may break the 1 GB rule.
BurnFolder burnFolderFor(const std::string& picked);

} // namespace mavora
