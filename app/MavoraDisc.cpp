// The disc side of the job engine: preparing the disc and burning the output folder.

#include "app/Mavora.h"

#include "burning/ILMedia.h"
#include "platform/Text.h"

namespace mavora {

bool Mavora::chosenBurner(ILBurner& drive) const {
    const auto index = settings.burnerIndex;
    if (index < 0 || static_cast<size_t>(index) >= cdRecord.burners.size())
        return false;
    drive = cdRecord.burners[static_cast<size_t>(index)];
    return true;
}

void Mavora::prepareDisc() {
    ILBurner drive;
    if (!chosenBurner(drive)) {
        if (onDiscReady)
            onDiscReady(0, "No DVD writer is chosen.");
        return;
    }
    drive.onJobLine = onDiscLine;
    drive.onJobFinished = onDiscReady;
    const ILMedia media = inspectMedia(drive);
    // A used rewritable disc is blanked first, except a DVD+RW, which is written over.
    if (media.erasable && !media.blank && !contains(media.type, "DVD+RW")) {
        drive.blankDisc();
        return;
    }
    if (onDiscReady)
        onDiscReady(1, "");
}

void Mavora::burn() {
    ILBurner drive;
    if (!chosenBurner(drive)) {
        if (onBurnFinished)
            onBurnFinished(0, "No DVD writer is chosen.");
        return;
    }
    drive.writeSpeed = settings.burnerSpeed;
    drive.onJobFinished = onBurnFinished;
    drive.onJobLine = onBurnLine;
    drive.burnFolder(outputFolder(), discLabel());
}

} // namespace mavora
