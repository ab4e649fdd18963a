#include "engine/DiscCheck.h"

#include "burning/ILMedia.h"
#include "engine/Mavora.h"
#include "platform/Paths.h"
#include "platform/Text.h"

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
            continue;
        }
        dialogs.tell(insertDiscMessage());
        return false;
    }
}

bool checkBurnStart(Mavora& engine, const DiscDialogs& dialogs) {
    const std::string folder = engine.outputFolder();
    if (folder.empty() || !fileExists(folder)) {
        dialogs.ask(missingFolderMessage());
        return false;
    }
    if (!checkDisc(engine, dialogs))
        return false;
    const ILMedia media = chosenMedium(engine);
    if (folderSize(folder) > media.capacity) {
        dialogs.tell(folderTooBigMessage());
        return false;
    }
    return true;
}

} // namespace mavora
