#pragma once
// The image size of a DVD-Video folder, as the image builder computes it.

#include "process/ILCommandLineProcess.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mavora {

class ILMkisofsSizeCommand : public ILCommandLineProcess {
public:
    explicit ILMkisofsSizeCommand(std::string toolsFolder)
        : ILCommandLineProcess(std::move(toolsFolder)) {}
    ~ILMkisofsSizeCommand() override;

    // The size in 2048-byte sectors; 0 when the builder printed none.
    std::int32_t measure(const std::string& toolsFolder, const std::string& videoFolder);
    // The builder's lines of the last measure, to explain a size of 0.
    const std::vector<std::string>& lastLines() const { return lastLines_; }

private:
    std::vector<std::string> lastLines_;
};

} // namespace mavora
