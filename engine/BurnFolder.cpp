/*
 * Settles which folder a burn writes, or gives a text for the user that says why the pick cannot
 * be burned. The pick itself is tested first for its VIDEO_TS.IFO; the folder above it is
 * considered only when that fails and the pick is named VIDEO_TS. The folder settled on then has
 * its file sizes checked, and an empty problem means that no objection was found. The disk is read
 * afresh at each call and nothing on it is changed.
 */
#include "engine/BurnFolder.h"

#include "platform/Paths.h"

#include <cstdio>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace mavora {

namespace {

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    // Closes the directory on every way out; a folder that cannot be opened gives the same empty
    // list as an empty one.
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(folder.c_str()), closedir);
    if (!entries)
        return names;
    while (const dirent* entry = readdir(entries.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

bool holdsDiscFiles(const std::string& folder) {
    struct stat facts {};
    // stat follows links, so a link to a regular file counts, while a folder of that name does
    // not.
    return stat(joinPath(joinPath(folder, "VIDEO_TS"), "VIDEO_TS.IFO").c_str(), &facts) == 0 &&
           S_ISREG(facts.st_mode);
}

// A folder that holds the disc and nothing else, so that burning it adds nothing of yours.
bool isDvdFolder(const std::string& folder) {
    // Must come before the loop: a folder with no entries would pass the loop.
    if (!holdsDiscFiles(folder))
        return false;
    for (const std::string& name : entriesOf(folder))
        if (name != "VIDEO_TS" && name != "AUDIO_TS")
            return false;
    return true;
}

std::string sizeText(std::uint64_t bytes) {
    char text[32];
    // Counted in units of 10^9 bytes, so a file just over maxVobBytes (1.0737…) reads "1.1 GB".
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
    return text;
}

std::string vobRuleProblem(const std::string& folder) {
    const std::string videoTs = joinPath(folder, "VIDEO_TS");
    // Every regular file is measured, whatever its ending; the first one over the limit is
    // reported, and one of exactly maxVobBytes passes.
    for (const std::string& name : entriesOf(videoTs)) {
        struct stat facts {};
        const std::string path = joinPath(videoTs, name);
        if (stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) &&
            static_cast<std::uint64_t>(facts.st_size) > maxVobBytes)
            return "The file " + path + " holds " +
                   sizeText(static_cast<std::uint64_t>(facts.st_size)) +
                   ": a DVD's files hold at most 1 GB each (the DVD-Video rule; players read no "
                   "larger one). Author the folder again with its video split into files of 1 GB "
                   "at most, or convert the videos with Mavora lite, which does so.";
    }
    return {};
}

} // namespace

BurnFolder burnFolderFor(const std::string& picked) {
    std::string folder = withoutTrailingSeparator(picked);
    if (folder.empty())
        folder = picked;
    if (!holdsDiscFiles(folder)) {
        // Made absolute first, so that a relative pick of just "VIDEO_TS" has a folder above it to
        // look at.
        const std::string parent = withoutTrailingSeparator(directoryPart(absolutePath(folder)));
        if (fileNamePart(folder) == "VIDEO_TS" && !parent.empty() && isDvdFolder(parent)) {
            folder = parent;
        } else if (fileNamePart(folder) == "VIDEO_TS" && !parent.empty() &&
                   holdsDiscFiles(parent)) {
            return {folder, "The folder " + folder +
                                " is the disc's VIDEO_TS folder, and the folder above it holds "
                                "other files too, which would go onto the disc. Put VIDEO_TS "
                                "(and AUDIO_TS) into a folder of their own and choose that."};
        } else {
            return {folder, "The folder " + folder +
                                " holds no disc: a DVD-Video folder must hold a VIDEO_TS "
                                "folder with the disc's files (VIDEO_TS.IFO and the VOB files). "
                                "Choose the folder that holds VIDEO_TS."};
        }
    }
    return {folder, vobRuleProblem(folder)};
}

} // namespace mavora
