#pragma once
// The rules that prepare a run, the same for the wizard and the command line: where the DVD
// folder of a compilation goes, whether a folder already there may be replaced, the lock that
// keeps a second run out of it, the inputs and the disc label, and what may be removed after
// the run. Nothing here asks the user; the front ends ask and report.

#include "platform/MadeEntry.h"

#include <string>
#include <vector>

namespace mavora {

// The image builder takes a volume label of at most 32 bytes.
inline constexpr size_t maxDiscLabelBytes = 32;

// The authoring program keeps the names it writes in buffers of 1000 bytes: a longer name is
// cut and its file lands in another folder. With "/VIDEO_TS/VTS_01_1.VOB" and room to
// spare, the output folder's absolute path may hold this many bytes.
inline constexpr size_t maxOutputFolderBytes = 960;

// The default DVD folder: the first video's title inside the working folder. A title that
// would lead out of it ('.', '..', nothing but dots or blanks, empty) gives "DVD".
std::string defaultOutputFolder(const std::string& workingFolder, const std::string& firstVideo);

// Why the label cannot be used; empty when it can.
std::string discLabelProblem(const std::string& label);
// The disc label of a compilation whose label was left empty, made from its name (the
// folder's): "Summer trip 2024" gives "SUMMER_TRIP_2024"; a name with nothing usable "DVD".
std::string discLabelFromName(const std::string& name);

// Why a video cannot be read for a run (missing, a folder, a FIFO, a device, a socket);
// empty when it is a regular file.
std::string inputProblem(const std::string& path);

// Why the existing `folder` must not be replaced; empty when it is a DVD folder that may go:
// one that holds nothing but VIDEO_TS and AUDIO_TS with the files an authoring program writes
// there, holds none of the videos, is no link, and is neither the working folder nor a folder
// that holds it (nor the home folder, the current folder or '/').
std::string replaceRefusal(const std::string& folder, const std::vector<std::string>& videos,
                           const std::string& workingFolder);

// The DVD folder of one run: locked for the whole run so that no second run (of this or
// another process) writes into it, made when missing, and removed again after a failed run if
// this run made it. The folder it lies in and the folder itself are held open from the start:
// every removal goes through them, takes only what an authoring program writes (VIDEO_TS and
// AUDIO_TS with their DVD files), and happens only while the name still leads to the folder
// opened then. A folder put in its place meanwhile is never touched.
//
// A DVD folder that is replaced stays whole until the new one is complete: the run writes
// into a new folder made beside it, which takes the old one's place only when the run has
// succeeded (commit); a failed or cancelled run leaves the old one as it was and removes the
// new one.
class Compilation {
public:
    Compilation(std::string folder, std::vector<std::string> videos, std::string workingFolder);
    // Releases the lock; a folder this run made and did not keep is removed.
    ~Compilation();
    Compilation(const Compilation&) = delete;
    Compilation& operator=(const Compilation&) = delete;

    // Makes the folder when it is missing and locks it. Empty, or why not (the folder
    // cannot be made, or another run holds it).
    std::string open();
    const std::string& folder() const { return folder_; }
    // True when the folder was there before and holds something.
    bool holdsData() const { return holdsData_; }
    // Why the folder's content must not be replaced; empty when it may.
    std::string replaceRefusal() const;
    // Prepares the replacement of the folder's content, after checking the rules once more:
    // a new folder is made beside it for the run to write into; the old one stays as it is
    // until commit. Empty, or why not.
    std::string prepareReplacement();
    // The open folder the run writes into: the new folder of a replacement, else the folder
    // itself. -1 before open.
    int writeFolder() const;
    // The run succeeded: the folder it wrote takes the folder's name (a replaced one is then
    // removed) and stays. Empty, or why it could not (the run has then failed: what it wrote
    // goes as after a failure).
    std::string commit();
    // The folder stays as it is (a burn of an existing folder).
    void keep() { kept_ = true; }
    // The run failed or was cancelled: what it wrote goes, a folder it made goes with it,
    // and one that was there before stays as it was.
    void discard();
    // Removes the burned folder ("Remove data after burn"), when removalAfterBurnRefusal
    // allows it and it is still the folder this run opened. Empty, or why not.
    std::string removeAfterBurn();

private:
    void unlock();
    // Why the held folder may not be touched any more: its name leads elsewhere now.
    std::string swappedRefusal() const;
    std::string commitReplacement();
    void removeKilledReplacement(const std::string& name) const;

    std::string folder_;
    std::vector<std::string> videos_;
    std::string workingFolder_;
    FileHandle parent_;
    std::string name_;
    MadeEntry made_;
    // The folders above it that this run made for it, the outermost first.
    std::vector<MadeEntry> madeParents_;
    FileHandle lockHandle_;
    // The new folder of a replacement, made beside the folder, and held open (and locked).
    MadeEntry replacement_;
    FileHandle replacementHandle_;
    bool holdsData_ = false;
    bool kept_ = false;
};

// Whether the folder may be removed once it is burned: a DVD folder (as replaceRefusal
// says) that lies directly in the working folder. Empty, or why not.
std::string removalAfterBurnRefusal(const std::string& folder, const std::string& workingFolder);

} // namespace mavora
