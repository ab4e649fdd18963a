// The preparation and the end of a run: the output folder, its lock, the inputs, the label
// and the disc, decided here once for the wizard and the command line.

#include "authoring/ChapterPoints.h"
#include "engine/BurnFolder.h"
#include "engine/Compilation.h"
#include "engine/DiscCheck.h"
#include "engine/Mavora.h"

#include "platform/Paths.h"

namespace mavora {

std::string Mavora::invalidVideosProblem() const {
    // The first few are named: a box with a line for each of a hundred files would not fit
    // on the screen.
    constexpr size_t mostNamed = 10;
    std::string named;
    size_t count = 0;
    for (size_t i = 0; i < movieCount(); ++i) {
        if (movie(i).videoDuration > 0.0)
            continue;
        if (++count <= mostNamed) {
            named += '\n';
            named += moviePath(i);
        }
    }
    if (count == 0)
        return {};
    if (count > mostNamed)
        named += "\n\u2026 and " + std::to_string(count - mostNamed) + " more";
    return std::string(count == 1 ? "This file is not a video that Mavora lite can read"
                                  : "These files are not videos that Mavora lite can read") +
           "; remove " + (count == 1 ? "it" : "them") +
           " from the list to convert the others:" + named;
}

bool Mavora::prepareConversion(const DiscDialogs& dialogs, bool burn, const std::string& folder) {
    compilation_.reset();
    if (movieCount() == 0)
        return false;
    // Nothing runs for a list that cannot make a disc.
    if (const std::string problem = invalidVideosProblem(); !problem.empty()) {
        dialogs.tell({problem, "Invalid video file.", iconError});
        return false;
    }
    std::vector<std::string> videos;
    for (size_t i = 0; i < movieCount(); ++i) {
        videos.push_back(moviePath(i));
        if (const std::string problem = inputProblem(videos.back()); !problem.empty()) {
            dialogs.tell({problem, "Invalid video file.", iconError});
            return false;
        }
    }
    if (burn) {
        if (const std::string problem = discLabelProblem(discLabel()); !problem.empty()) {
            dialogs.tell({problem, "Disc label.", iconError});
            return false;
        }
    }
    if (titleStarts(videos.size()).empty()) {
        dialogs.tell({"A DVD holds at most " +
                          std::to_string(maximumTitles * maximumChaptersPerTitle) +
                          " videos (99 titles of 99 chapters); this compilation has " +
                          std::to_string(videos.size()) + ". Remove some of them.",
                      "Too many videos.", iconError});
        return false;
    }
    // Before any folder is made or replaced: hours of encoding would end in a refusal.
    if (!checkCompilationFits(*this, dialogs, burn))
        return false;
    const std::string output =
        folder.empty() ? defaultOutputFolder(settings.workingFolder, videos.front()) : folder;
    auto compilation = std::make_unique<Compilation>(output, videos, settings.workingFolder);
    if (const std::string problem = compilation->open(); !problem.empty()) {
        dialogs.tell({problem, replaceFolderCaption, iconError});
        return false;
    }
    setOutputFolder(compilation->folder());
    if (compilation->holdsData()) {
        if (const std::string refusal = compilation->replaceRefusal(); !refusal.empty()) {
            dialogs.tell({refusal, replaceFolderCaption, iconError});
            return false;
        }
        if (!dialogs.ask(replaceFolderQuestion(compilation->folder())))
            return false;
        if (const std::string problem = compilation->prepareReplacement(); !problem.empty()) {
            dialogs.tell(folderNotRemovedMessage(output, problem));
            return false;
        }
    }
    if (burn && !checkDisc(*this, dialogs))
        return false; // a folder made for this run goes with the compilation
    compilation_ = std::move(compilation);
    return true;
}

bool Mavora::prepareBurn(const DiscDialogs& dialogs) {
    compilation_.reset();
    if (outputFolder().empty() || !isDirectory(outputFolder())) {
        dialogs.ask(missingFolderMessage());
        return false;
    }
    const BurnFolder burnFolder = burnFolderFor(outputFolder());
    if (!burnFolder.problem.empty()) {
        dialogs.tell({burnFolder.problem, "Invalid compilation.", iconError});
        return false;
    }
    setOutputFolder(burnFolder.folder);
    const std::string folder = outputFolder();
    if (const std::string problem = discLabelProblem(discLabel()); !problem.empty()) {
        dialogs.tell({problem, "Disc label.", iconError});
        return false;
    }
    auto compilation =
        std::make_unique<Compilation>(folder, std::vector<std::string>{}, settings.workingFolder);
    if (const std::string problem = compilation->open(); !problem.empty()) {
        dialogs.tell({problem, "Invalid compilation.", iconError});
        return false;
    }
    compilation->keep(); // burning never removes the folder it burns
    if (!checkBurnStart(*this, dialogs))
        return false;
    compilation_ = std::move(compilation);
    return true;
}

void Mavora::endRun() {
    compilation_.reset();
}

std::string Mavora::removeBurnedFolder() {
    // Only the folder this run opened, reached through the handles it holds.
    if (!compilation_)
        return "The folder " + outputFolder() + " belongs to no run of this window; it is kept.";
    if (std::string refusal = compilation_->removeAfterBurn(); !refusal.empty())
        return refusal;
    compilation_.reset();
    return {};
}

std::string Mavora::conversionEnded(bool succeeded) {
    if (!compilation_)
        return {};
    if (succeeded)
        return compilation_->commit();
    compilation_->discard();
    return {};
}

} // namespace mavora
