// The disc side of the job engine: preparing the disc and burning the output folder.

#include "engine/Mavora.h"

#include "burning/ILMedia.h"
#include "burning/ImageFile.h"
#include "engine/Compilation.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace mavora {

bool Mavora::chosenBurner(ILBurner& drive) const {
    const auto index = settings.burnerIndex;
    if (index < 0 || static_cast<size_t>(index) >= cdRecord.burners.size())
        return false;
    drive = cdRecord.burners[static_cast<size_t>(index)];
    if (drive.address == imageWriterAddress)
        drive.imageFile = imageFile();
    return true;
}

std::string Mavora::imageFile() const {
    if (!imageFile_.empty())
        return imageFile_;
    const std::string folder = withoutTrailingSeparator(outputFolder());
    // The image is named after the disc's label, else after the folder it holds.
    const std::string labelName = imageNameFromLabel(discLabel());
    const std::string name = labelName.empty() ? fileNamePart(folder) : labelName;
    const std::string key = settings.workingFolder + '\n' + name;
    if (chosenImage_.empty() || chosenImageFor_ != key) {
        chosenImage_ = nextFreeImageFile(settings.workingFolder, name);
        chosenImageFor_ = key;
    }
    return chosenImage_;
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
    // "Max" is the fastest speed the writer offers for the medium it holds now.
    drive.writeSpeed = settings.burnerSpeed == maxBurnerSpeed && !drive.speeds.empty()
                           ? drive.speeds.front().speed
                           : settings.burnerSpeed;
    drive.onJobFinished = onBurnFinished;
    drive.onJobLine = onBurnLine;
    if (!drive.imageFile.empty()) {
        // The next run chooses its own image file: this one is taken now.
        chosenImage_.clear();
        // Say which file the image went into, before the end is reported.
        const std::string image = drive.imageFile;
        drive.onJobFinished = [finished = onBurnFinished, line = onBurnLine,
                               image](int ok, std::string text) {
            if (ok && line)
                line("Image file: " + image);
            if (finished)
                finished(ok, std::move(text));
        };
    }
    // An empty label would leave the image builder's own ("CDROM"): the disc takes the
    // compilation's name.
    const std::string label =
        discLabel().empty()
            ? discLabelFromName(fileNamePart(withoutTrailingSeparator(outputFolder())))
            : discLabel();
    std::weak_ptr<BurnUnderway> started = drive.burnFolder(outputFolder(), label);
    std::lock_guard lock(burnMutex_);
    burn_ = std::move(started);
}

bool Mavora::burnWriting() const {
    std::lock_guard lock(burnMutex_);
    const auto burn = burn_.lock();
    return burn && burn->writing();
}

bool Mavora::stopBurn() {
    std::shared_ptr<BurnUnderway> burn;
    {
        std::lock_guard lock(burnMutex_);
        burn = burn_.lock();
    }
    return !burn || burn->stopBeforeWriting();
}

} // namespace mavora
