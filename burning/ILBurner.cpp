/*
 * Assembles the command lines and environment for a drive's writer runs, and blanks its disc in
 * the background. The command builders only join text from the drive's fields, so address,
 * writeSpeed and imageFile must be set before they are called. Blanking uses a runner of its own,
 * whose handlers share one verdict.
 */
#include "burning/ILBurner.h"

#include "burning/DiscWriterOutput.h"
#include "burning/ImageFile.h"
#include "burning/ToolCommands.h"
#include "platform/CommandLine.h"

#include <memory>

namespace mavora {

// The process base is built from toolsFolder alone. A new field that copies should keep must be
// added here and in operator= by hand.
ILBurner::ILBurner(const ILBurner& other)
    : ILCommandLineProcess(other.toolsFolder), address(other.address),
      displayName(other.displayName), driveLetter(other.driveLetter), speeds(other.speeds),
      writeSpeed(other.writeSpeed), imageFile(other.imageFile) {}

// Unlike the copy constructor, this takes the job callbacks along, so assigning a drive and
// copy-constructing one give different results.
ILBurner& ILBurner::operator=(const ILBurner& other) {
    if (this == &other)
        return *this;
    ILCommandLineProcess::operator=(other);
    address = other.address;
    displayName = other.displayName;
    driveLetter = other.driveLetter;
    speeds = other.speeds;
    writeSpeed = other.writeSpeed;
    imageFile = other.imageFile;
    onJobFinished = other.onJobFinished;
    onJobLine = other.onJobLine;
    return *this;
}

ILBurner::~ILBurner() = default;

std::string ILBurner::imageBuilderCommand(const std::string& pipeName,
                                          const std::string& videoFolder,
                                          const std::string& label) const {
    std::string command = toolCommand(toolsFolder, "mkisofs");
    if (!label.empty())
        command += " -V " + quoteArgument(label);
    return command + " -dvd-video -o " + pipeName + "  " + quoteOperand(videoFolder);
}

std::string ILBurner::writerCommand(std::optional<std::int32_t> sectors,
                                    const std::string& pipeName) const {
    // A measured image of 1000 sectors gives "-tsize=1000s"; no value gives "-isosize".
    const std::string size = sectors ? "-tsize=" + std::to_string(*sectors) + "s" : "-isosize";
    return toolCommand(toolsFolder, "cdrecord") + " " + size +
           " -v speed=" + std::to_string(writeSpeed) + " gracetime=0 " +
           deviceArgument("dev=", address) + " " + pipeName;
}

std::vector<std::string> ILBurner::writerEnvironment() const {
    // Set even when empty, so that nothing from our own environment stands in for it.
    if (address == imageWriterAddress)
        return {"MAVORA_IMAGE=" + imageFile};
    return {};
}

// The handlers hold copies of the callbacks and a shared verdict, never this drive, so changing
// the drive's callbacks during the run does not affect it.
void ILBurner::blankDisc() {
    ILCommandLineProcess blanker(toolsFolder);
    blanker.environment = writerEnvironment();
    // Blanking fixates nothing, so with false the exit status alone decides success.
    auto verdict = std::make_shared<WriterVerdict>(false);
    const JobLineCallback jobLine = onJobLine;
    const JobFinishedCallback jobFinished = onJobFinished;
    blanker.onLine = [verdict, jobLine](std::string line) {
        verdict->see(line);
        if (jobLine)
            jobLine(std::move(line));
    };
    blanker.onExit = [verdict](int status) { verdict->exited(status); };
    const std::string program = toolPath(toolsFolder, "cdrecord");
    // If the program never started, the verdict saw nothing, so the message is built here instead.
    blanker.onFinished = [verdict, jobFinished, program](int started, std::string) {
        if (!jobFinished)
            return;
        if (!started)
            jobFinished(0, "The disc writer could not be started: " + program);
        else
            jobFinished(verdict->succeeded() ? 1 : 0, verdict->reason("cdrecord"));
    };
    blanker.runThreaded(toolCommand(toolsFolder, "cdrecord") + " gracetime=0 blank=fast -force " +
                        deviceArgument("dev=", address));
}

} // namespace mavora
