// The burn: the image builder writes the ISO image of the folder into a relay, and the disc
// writer reads it from there, so that no image file is made on the way.

#include "burning/BurnVerdict.h"
#include "burning/DiscWriterOutput.h"
#include "burning/ILBurner.h"
#include "burning/ILMkisofsSizeCommand.h"
#include "burning/ImageContents.h"
#include "burning/ImageFile.h"
#include "burning/ToolCommands.h"
#include "burning/ToolLineTags.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "process/ILPipe.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace mavora {

namespace {

bool canRun(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

// What the two programs of one burn share until both have ended: the relay with its
// folder, the stoppers of the programs and the verdict on their ends. The burn ends with
// the second end, so that its report names the first cause whichever end came first. The
// last runner to end frees it, which closes the relay and removes its FIFOs.
class BurnPipeline : public BurnUnderway {
public:
    explicit BurnPipeline(const ILBurner::JobFinishedCallback& jobFinished)
        : relay(std::make_unique<ILPipe>(folder)), jobFinished_(jobFinished) {}
    ~BurnPipeline() override { relay.reset(); }

    bool writing() const override { return relay->bytesCopied() > 0; }

    bool stopBeforeWriting() override {
        {
            std::lock_guard lock(mutex_);
            // Checked under the lock that the end takes: a burn that ended is not stopped.
            if (ended_)
                return true;
            if (writing())
                return false;
            stoppedBeforeWriting_ = true;
        }
        builderStopper->stop();
        writerStopper->stop();
        relay->release();
        return true;
    }

    // The image builder ended. One that failed ends the burn: nothing will come through
    // the relay, so the writer is not left waiting for it. One that ended well and never
    // opened the relay ends it too: the writer then meets the end of an empty image.
    void builderEnded(int started, int exitStatus) {
        bool wroteNothing = false;
        if (!started || exitStatus != 0) {
            relay->release();
            writerStopper->stop();
        } else {
            relay->endInput();
            relay->join(); // what it wrote reaches the writer first
            wroteNothing = relay->bytesCopied() == 0;
            if (wroteNothing)
                writerStopper->stop();
        }
        std::unique_lock lock(mutex_);
        const BurnVerdict::BuilderEnd end{started != 0, exitStatus, builderStopper->interrupted(),
                                          builderLastLine_};
        std::string imageProblem = droppedFile_;
        if (imageProblem.empty() && wroteNothing)
            imageProblem = "mkisofs ended without writing the image" +
                           (builderLastLine_.empty() ? std::string(".") : ": " + builderLastLine_);
        if (verdict_.builderEnded(end, imageProblem))
            finish(lock);
    }

    void builderLine(const std::string& line) {
        {
            std::lock_guard lock(mutex_);
            if (!line.empty())
                builderLastLine_ = line;
        }
        noteDroppedFile(line);
    }

    // A file the builder left out spoils the image: the burn stops before the disc gets it.
    void noteDroppedFile(const std::string& line) {
        const std::optional<DroppedFile> dropped = droppedFile(line);
        if (!dropped)
            return;
        {
            std::lock_guard lock(mutex_);
            if (!droppedFile_.empty())
                return;
            droppedFile_ = "The image builder left " + dropped->file +
                           " out of the disc: " + dropped->why + ".";
        }
        builderStopper->stop();
        writerStopper->stop();
        relay->release();
    }

    // The writer ended: whatever still runs has nothing left to do.
    // `started` false: it never ran (a stop that came first, or a program that failed).
    void writerEnded(bool started, bool succeeded, const std::string& failure) {
        relay->release();
        if (!succeeded)
            builderStopper->stop();
        const bool stoppedByTheBurn =
            writerStopper->interrupted() || (!started && writerStopper->stopped());
        std::unique_lock lock(mutex_);
        if (verdict_.writerEnded({succeeded, stoppedByTheBurn, failure}))
            finish(lock);
    }

    PipeFolder folder;
    std::unique_ptr<ILPipe> relay;
    std::shared_ptr<ProcessGroupStopper> builderStopper = std::make_shared<ProcessGroupStopper>();
    std::shared_ptr<ProcessGroupStopper> writerStopper = std::make_shared<ProcessGroupStopper>();

private:
    void finish(std::unique_lock<std::mutex>& lock) {
        ended_ = true;
        const int ok = verdict_.succeeded() ? 1 : 0;
        const std::string reason = stoppedBeforeWriting_ && !ok
                                       ? "The burn was stopped before anything was written."
                                       : verdict_.reason();
        lock.unlock();
        if (jobFinished_)
            jobFinished_(ok, reason);
    }

    std::mutex mutex_;
    BurnVerdict verdict_;
    std::string builderLastLine_;
    std::string droppedFile_;
    bool stoppedBeforeWriting_ = false;
    bool ended_ = false;
    ILBurner::JobFinishedCallback jobFinished_;
};

// The first of the burn's two programs that cannot be started; empty when both can.
std::string missingProgram(const std::string& toolsFolder) {
    const std::string writerProgram = toolPath(toolsFolder, "cdrecord");
    const std::string builderProgram = toolPath(toolsFolder, "mkisofs");
    if (!canRun(writerProgram))
        return "The disc writer cannot be started: " + writerProgram;
    if (!canRun(builderProgram))
        return "The image builder cannot be started: " + builderProgram;
    return {};
}

// The image builder writes the image into the relay; its last line is kept for the report
// of a failure.
void startImageBuilder(const std::shared_ptr<BurnPipeline>& pipeline,
                       const std::shared_ptr<const FileHandle>& runFolder, const ILBurner& drive,
                       const std::string& videoFolder, const std::string& label,
                       const ILBurner::JobLineCallback& jobLine) {
    ILCommandLineProcess builder(drive.toolsFolder);
    builder.linePrefix = imageBuilderTag.text();
    builder.stopper = pipeline->builderStopper;
    builder.onLine = [pipeline, jobLine](std::string line) {
        pipeline->builderLine(std::string(imageBuilderTag.untagged(line)));
        if (jobLine)
            jobLine(std::move(line));
    };
    auto builderStatus = std::make_shared<int>(-1);
    builder.onExit = [builderStatus](int status) { *builderStatus = status; };
    builder.onFinished = [pipeline, builderStatus](int started, std::string) {
        pipeline->builderEnded(started, *builderStatus);
    };
    // It starts in the run's folder and writes into its FIFO there by name alone, so that
    // nothing renamed or linked in the folder's path can send the image elsewhere.
    builder.workingFolder = runFolder;
    builder.runThreaded(drive.imageBuilderCommand(fileNamePart(pipeline->relay->in.name()),
                                                  absolutePath(videoFolder), label));
}

// The disc writer reads the image from the relay.
void startDiscWriter(const std::shared_ptr<BurnPipeline>& pipeline, const ILBurner& drive,
                     const std::shared_ptr<const FileHandle>& fileFolder,
                     std::optional<std::int32_t> sectors,
                     const ILBurner::JobLineCallback& jobLine) {
    ILCommandLineProcess writer(drive.toolsFolder);
    writer.workingFolder = fileFolder;
    writer.linePrefix = discWriterTag.text();
    writer.stopper = pipeline->writerStopper;
    writer.environment = drive.writerEnvironment();
    auto verdict = std::make_shared<WriterVerdict>(true);
    writer.onLine = [verdict, jobLine](std::string line) {
        verdict->see(discWriterTag.untagged(line));
        if (jobLine)
            jobLine(std::move(line));
    };
    writer.onExit = [verdict](int status) { verdict->exited(status); };
    writer.onFinished = [pipeline, verdict,
                         writerProgram = toolPath(drive.toolsFolder, "cdrecord")](int started,
                                                                                  std::string) {
        pipeline->writerEnded(started != 0, started && verdict->succeeded(),
                              started ? verdict->reason("cdrecord")
                                      : "The disc writer could not be started: " + writerProgram);
    };
    writer.runThreaded(drive.writerCommand(sectors, pipeline->relay->out.name()));
}

// The file the writer makes (the disc image writer's image, a stdio: drive's file), as a
// drive whose file is named relative to its folder, and that folder opened: the writer
// starts there, so nothing renamed or linked in the folder's path meanwhile can send the
// disc elsewhere. No folder for a real drive.
struct WriterTarget {
    ILBurner drive;
    std::shared_ptr<const FileHandle> folder;
    std::string problem;
};

WriterTarget writerTarget(const ILBurner& drive) {
    WriterTarget target{drive, nullptr, {}};
    target.drive.address = drive.address;
    target.drive.imageFile = drive.imageFile;
    const bool stdio = isStdioAddress(drive.address);
    const std::string file = stdio                                 ? drive.address.substr(6)
                             : drive.address == imageWriterAddress ? drive.imageFile
                                                                   : std::string();
    if (file.empty())
        return target;
    const std::string path = absolutePath(file);
    target.folder = std::make_shared<const FileHandle>(openFolder(directoryPart(path)));
    if (!target.folder->valid()) {
        target.problem =
            "The folder of " + path + " cannot be opened: " + std::strerror(errno) + ".";
        return target;
    }
    if (stdio)
        target.drive.address = "stdio:" + fileNamePart(path);
    else
        target.drive.imageFile = fileNamePart(path);
    return target;
}

} // namespace

std::weak_ptr<BurnUnderway> ILBurner::burnFolder(const std::string& videoFolder,
                                                 const std::string& label) {
    const auto fail = [jobFinished = onJobFinished](const std::string& reason) {
        if (jobFinished)
            jobFinished(0, reason);
        return std::weak_ptr<BurnUnderway>();
    };
    // A missing program ends the burn at once, with its name.
    if (const std::string missing = missingProgram(toolsFolder); !missing.empty())
        return fail(missing);
    const WriterTarget target = writerTarget(*this);
    if (!target.problem.empty())
        return fail(target.problem);
    // So does a file the image builder would leave out, before the disc is touched.
    if (const std::string entry = unburnableEntry(videoFolder); !entry.empty())
        return fail("The folder cannot be burned whole: " + entry + ".");

    // A drive is reset and told the size of the track before the write. The disc image
    // writer has nothing to reset and reads the size from the image's own header, which
    // spares a pass of the image builder over the folder.
    std::optional<std::int32_t> sectors;
    if (address != imageWriterAddress) {
        ILCommandLineProcess resetter(toolsFolder);
        resetter.timeLimit = driveQueryTimeLimit;
        resetter.run(toolCommand(toolsFolder, "cdrecord") + " -reset " +
                     deviceArgument("dev=", address));

        ILMkisofsSizeCommand sizeCommand(toolsFolder);
        sectors = sizeCommand.measure(toolsFolder, videoFolder);
        if (*sectors <= 0) {
            const auto& lines = sizeCommand.lastLines();
            return fail("mkisofs could not measure the image of " + videoFolder +
                        (lines.empty() ? std::string(".") : ": " + widen(lines.back())));
        }
    }

    // The writer may close its end while the relay still pushes into it (it has read the
    // whole track): that must end the copy, not the program.
    ignoreBrokenPipes();
    auto pipeline = std::make_shared<BurnPipeline>(onJobFinished);
    if (!pipeline->folder.valid() || pipeline->relay->in.name().empty() ||
        pipeline->relay->out.name().empty())
        return fail("The pipes of the burn could not be made.");
    const auto runFolder = std::make_shared<const FileHandle>(pipeline->folder.open());
    if (!runFolder->valid())
        return fail("The folder of the burn's pipes " + pipeline->folder.path() +
                    " was removed or replaced.");
    pipeline->relay->gatherSmallWrites = true; // the image builder writes 4 KB pieces fast
    pipeline->relay->start();

    startImageBuilder(pipeline, runFolder, *this, videoFolder, label, onJobLine);
    startDiscWriter(pipeline, target.drive, target.folder, sectors, onJobLine);
    return pipeline;
}

} // namespace mavora
