#pragma once
// Readers of what the disc writer program and the image builder print. They do no I/O: the
// callers run the programs and hand the lines over.

#include "burning/ILBurnerSpeed.h"
#include "burning/ILMedia.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mavora {

// The "Write Speed:" lines of a capability report, in their order; "NONE" adds nothing.
std::vector<ILBurnerSpeed> parseWriteSpeeds(const std::vector<std::string>& lines);

// The medium report: erasable, status, type (from the 27th character) and physical size.
ILMedia parseMediaReport(const std::vector<std::string>& lines);

// The image size in 2048-byte sectors from "Total extents scheduled to be written = N";
// 0 when no such line starts a line.
std::int32_t parseImageSize(const std::vector<std::string>& lines);

// Judges one run of the disc writer from its lines and exit status: it succeeded when it
// exited with 0 and, for a write, went on to fixate the disc.
class WriterVerdict {
public:
    explicit WriterVerdict(bool expectFixation) : expectFixation_(expectFixation) {}
    // One output line, without the prefix the job adds.
    void see(std::string_view line);
    void exited(int status) { exitStatus_ = status; }
    bool succeeded() const;
    // Why the run failed, in the program's own words where it gave any.
    std::string reason(const std::string& program) const;

private:
    bool expectFixation_;
    bool fixated_ = false;
    int exitStatus_ = -1;
    std::string lastError_;
    std::string lastLine_;
};

} // namespace mavora
