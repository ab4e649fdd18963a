#include "burning/BurnVerdict.h"
#include "process/ProgramEnd.h"

namespace mavora {

namespace {

// The programs of the burn in the order the image flows through them.
enum BurnStage { builderStage, writerStage };

} // namespace

bool BurnVerdict::builderEnded(const BuilderEnd& end, const std::string& imageProblem) {
    std::optional<std::string> failure;
    if (!end.started)
        failure = "The image builder could not be started.";
    else if (!imageProblem.empty())
        failure = imageProblem;
    else if (end.exitStatus != 0 && !end.stoppedByTheBurn)
        failure = "mkisofs failed (" + programEnd(end.exitStatus) + ")" +
                  (end.lastLine.empty() ? std::string(".") : ": " + end.lastLine);
    return programs_.ended(builderStage, std::move(failure));
}

bool BurnVerdict::writerEnded(const WriterEnd& end) {
    writerSucceeded_ = end.succeeded;
    std::optional<std::string> failure;
    if (!end.succeeded && !end.stoppedByTheBurn)
        failure = end.failure;
    return programs_.ended(writerStage, std::move(failure));
}

std::string BurnVerdict::reason() const {
    if (succeeded())
        return {};
    // A writer stopped while the builder ended well: nothing failed by itself, yet no disc.
    return programs_.failed() ? programs_.reason() : "The disc writer was stopped.";
}

} // namespace mavora
