#include "burning/ILMedia.h"

#include "burning/DiscWriterOutput.h"
#include "burning/ILBurner.h"
#include "burning/ToolCommands.h"
#include "burning/ToolLineTags.h"

namespace mavora {

ILMedia inspectMedia(ILBurner& drive) {
    drive.commandLine = toolCommand(drive.toolsFolder, "cdrecord") + " -v -minfo " +
                        deviceArgument("-dev=", drive.address);
    // A runner of its own: the drive's runner callbacks stay out of this.
    ILCommandLineProcess runner(drive.toolsFolder);
    runner.commandLine = drive.commandLine;
    runner.environment = drive.writerEnvironment();
    runner.timeLimit = driveQueryTimeLimit;
    runner.linePrefix = discWriterTag.text();
    runner.onLine = drive.onJobLine;
    return parseMediaReport(runner.execute());
}

} // namespace mavora
