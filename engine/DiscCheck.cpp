/*
 * Decides whether a conversion or a burn may go ahead on the chosen writer, and words the messages
 * shown when it may not. The checks hold no state: they read the engine, inspect the medium afresh
 * and speak only through the caller's dialogs, where tell reports and ask returns the user's
 * choice. checkCompilationFits works from expected sizes, before anything is converted.
 * checkBurnStart works from the finished folder and calls checkDisc before it compares sizes.
 */
#include "engine/DiscCheck.h"

#include "authoring/EncoderParameters.h"
#include "burning/ILMedia.h"
#include "engine/Mavora.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mavora {

namespace {

const char* const insertCaption = "Insert DVD disk.";

// The medium in the chosen writer; an empty record when there is no such writer.
ILMedia chosenMedium(Mavora& engine) {
    ILBurner drive;
    if (!engine.chosenBurner(drive))
        return {};
    return inspectMedia(drive);
}

} // namespace

DiscMessage wrongMediumMessage(const std::string& type) {
    return {"You must insert a DVD Disk. You have inserted a " + type, insertCaption, iconError};
}

DiscMessage insertDiscMessage() {
    return {"Please insert a DVD disk.", insertCaption, iconError};
}

// Cancel is made the default here and in replaceFolderQuestion, the two questions where going on
// destroys data; insertDiscQuestion leaves it out.
DiscMessage eraseDiscQuestion() {
    return {"The target DVD disk seems contain datas. if you continue, all datas will be erased "
            "and replaced by your great video!",
            "Erase DVD disk.", iconQuestion | okCancel | defaultCancel};
}

DiscMessage insertDiscQuestion() {
    return {"Please insert a DVD disk.", insertCaption, iconQuestion | okCancel};
}

DiscMessage missingFolderMessage() {
    return {"The folder does not exist. Burn is not possible.", "Invalid compilation.",
            iconQuestion | okCancel};
}

DiscMessage folderTooBigMessage() {
    return {"The compiled movie is too big. Burn is not possible. Try to compile again in lower "
            "quality or burn on dual layer DVD",
            "Movie to big to burn.", iconWarning};
}

DiscMessage replaceFolderQuestion(const std::string& folder) {
    return {"The folder " + folder +
                " already holds a video DVD. If you continue, that DVD folder will be deleted "
                "and replaced by the new one.",
            replaceFolderCaption, iconQuestion | okCancel | defaultCancel};
}

DiscMessage folderNotRemovedMessage(const std::string& folder, const std::string& reason) {
    return {"The folder " + folder + " could not be deleted. Choose another working folder." +
                (reason.empty() ? "" : "\n" + reason),
            replaceFolderCaption, iconError};
}

namespace {

// Decimal gigabytes, 1e9 bytes each, so 4,700,000,000 bytes reads "4.70 GB".
std::string gigabytes(std::int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1e9);
    return text;
}

std::string hoursAndMinutes(double seconds) {
    // Rounded up before the hour is split off, so a length is never understated: 3541 seconds
    // become 60 minutes and read "1 h 00 min".
    const long minutes = static_cast<long>(std::ceil(seconds / 60.0));
    char text[32];
    if (minutes >= 60)
        std::snprintf(text, sizeof text, "%ld h %02ld min", minutes / 60, minutes % 60);
    else
        std::snprintf(text, sizeof text, "%ld min", minutes);
    return text;
}

} // namespace

DiscMessage compilationTooBigMessage(double totalSeconds, std::int64_t neededBytes,
                                     std::int64_t capacityBytes, std::int64_t audioBits) {
    // Positive only when the need exceeds the capacity; checkCompilationFits calls this in no
    // other case.
    const std::int64_t over = neededBytes - capacityBytes;
    // Removing video keeps the run at the lowest rate, so each second removed saves as much.
    const double removeSeconds =
        static_cast<double>(over) / expectedBytesPerSecond(totalSeconds, audioBits) + 1.0;
    // The extra second and the rounding up to minutes both err towards removing more: an excess
    // worth exactly 600 seconds becomes 601 and is shown as "11 min".
    std::string text = "The videos last " + hoursAndMinutes(totalSeconds) +
                       ": even at the lowest video rate they need about " + gigabytes(neededBytes) +
                       " on the disc, " + gigabytes(over) + " more than the DVD holds (" +
                       gigabytes(capacityBytes) + "). Remove at least " +
                       hoursAndMinutes(removeSeconds) + " of video";
    // The dual-layer hint appears only when such a disc would hold the videos and the capacity
    // already counted is smaller than that.
    if (neededBytes <= dualLayerDiscBytes && capacityBytes < dualLayerDiscBytes)
        text += ", or put a dual-layer DVD (" + gigabytes(dualLayerDiscBytes) +
                ") into the writer and burn right after the conversion";
    return {text + ". Nothing has been converted.", "Movie to big to burn.", iconWarning};
}

bool checkCompilationFits(Mavora& engine, const DiscDialogs& dialogs, bool burn) {
    const double total = engine.totalDuration();
    // Every kept sound track takes its room.
    const std::int64_t audioBits = engine.author.averageAudioBitRate();
    const std::int64_t needed = expectedFolderBytes(total, audioBits);
    std::int64_t capacity = singleLayerDiscBytes;
    if (needed <= capacity)
        return true;
    if (burn) {
        // A dual-layer disc in the writer takes more.
        const ILMedia media = chosenMedium(engine);
        // A medium that is not a DVD is ignored, and max keeps a lower reported capacity from
        // shrinking the single-layer figure.
        if (contains(media.type, "DVD"))
            capacity = std::max(capacity, media.capacity);
        if (needed <= capacity)
            return true;
    }
    dialogs.tell(compilationTooBigMessage(total, needed, capacity, audioBits));
    return false;
}

// True for a blank DVD, or for a rewritable one the user agrees to erase; nothing is erased here.
// Only a DVD that holds data and cannot be erased leads to another round.
bool checkDisc(Mavora& engine, const DiscDialogs& dialogs) {
    while (true) {
        const ILMedia media = chosenMedium(engine);
        if (media.blank) {
            if (contains(media.type, "DVD"))
                return true;
            dialogs.tell(wrongMediumMessage(media.type));
            return false;
        }
        // A medium was reported but holds data: a rewritable DVD may be erased.
        if (media.reserved > 0) {
            if (!contains(media.type, "DVD")) {
                dialogs.tell(wrongMediumMessage(media.type));
                return false;
            }
            if (media.erasable)
                return dialogs.ask(eraseDiscQuestion());
            if (!dialogs.ask(insertDiscQuestion()))
                return false;
            // The drive is inspected again, so a swapped disc goes through every test from the
            // start; OK without a swap brings the same question back, and Cancel ends the loop.
            continue;
        }
        dialogs.tell(insertDiscMessage());
        return false;
    }
}

bool checkBurnStart(Mavora& engine, const DiscDialogs& dialogs) {
    const std::string folder = engine.outputFolder();
    if (folder.empty() || !fileExists(folder)) {
        // Either answer ends the burn.
        dialogs.ask(missingFolderMessage());
        return false;
    }
    if (!checkDisc(engine, dialogs))
        return false;
    // checkDisc returns only yes or no, and the disc may have been changed while it asked, so the
    // capacity is read anew. A folder of exactly that size still passes.
    const ILMedia media = chosenMedium(engine);
    if (folderSize(folder) > media.capacity) {
        dialogs.tell(folderTooBigMessage());
        return false;
    }
    return true;
}

} // namespace mavora
