#pragma once
// One DVD writer and the jobs it runs: media inspection (ILMedia.h), blanking and burning.

#include "burning/ILBurnerSpeed.h"
#include "process/ILCommandLineProcess.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mavora {

// A burn under way, as the front end that started it sees it.
class BurnUnderway {
public:
    virtual ~BurnUnderway() = default;
    // True once the image has begun to reach the writer: from then on the burn runs to its
    // end, since a disc stopped half way is lost.
    virtual bool writing() const = 0;
    // Stops a burn whose writing has not begun: its programs end, and the burn ends with
    // onJobFinished (0, "The burn was stopped before anything was written."). False, and
    // nothing done, once the writing has begun.
    virtual bool stopBeforeWriting() = 0;
};

class ILBurner : public ILCommandLineProcess {
public:
    using JobFinishedCallback = std::function<void(int ok, std::string text)>;
    using JobLineCallback = std::function<void(std::string line)>;

    ILBurner() = default;
    explicit ILBurner(std::string toolsFolder) : ILCommandLineProcess(std::move(toolsFolder)) {}
    // A copy taken out of the drive list carries the drive's facts but no callbacks and no
    // command line: the engine sets the job callbacks on its own copy before each job.
    ILBurner(const ILBurner& other);
    // Assignment copies every field.
    ILBurner& operator=(const ILBurner& other);
    ~ILBurner() override;

    // Writes the DVD-Video folder to the disc: resets the drive, measures the image, then
    // runs the image builder and the writer side by side through a relay. The disc image
    // writer needs neither reset nor measure: it reads the size from the image's header.
    // Returns once both are started; the end comes through onJobFinished (1 only for a burn
    // that succeeded, else 0 and the reason). The burn, while it runs (empty when it ended at
    // once).
    std::weak_ptr<BurnUnderway> burnFolder(const std::string& videoFolder,
                                           const std::string& label);
    // Fast-blanks the disc in the background; ends with onJobFinished (1 when blanking
    // succeeded). Its lines reach onJobLine without a prefix.
    void blankDisc();

    // The image-builder and writer command lines of a burn, as burnFolder runs them.
    std::string imageBuilderCommand(const std::string& pipeName, const std::string& videoFolder,
                                    const std::string& label) const;
    // Without `sectors` the writer reads the size from the image's own header (-isosize).
    std::string writerCommand(std::optional<std::int32_t> sectors,
                              const std::string& pipeName) const;
    // What every run of the disc writer program for this drive gets in its own environment:
    // for the disc image writer, the image file it writes (its disc).
    std::vector<std::string> writerEnvironment() const;

    std::string address;
    std::string displayName;
    std::string driveLetter; // the device name ("sr0"); empty when none was found
    std::vector<ILBurnerSpeed> speeds;
    std::int32_t writeSpeed = 0;
    // The image file of the disc image writer, chosen by the engine for each run.
    std::string imageFile;
    JobFinishedCallback onJobFinished;
    JobLineCallback onJobLine;
};

} // namespace mavora
