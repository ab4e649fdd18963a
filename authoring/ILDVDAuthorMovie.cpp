#include "authoring/ILDVDAuthorMovie.h"

#include "platform/CommandLine.h"
#include "platform/Text.h"
#include "process/ILCommandLineProcess.h"

#include <cstdlib>

namespace mavora {

void ILDVDAuthorMovie::reset() {
    videoWidth = 0;
    videoHeight = 0;
    videoAspectRatio = 1.0f;
    videoDuration = 0.0;
    videoFrameRateNum = 0;
    videoFrameRateDen = 0;
}

void ILDVDAuthorMovie::probe(const std::string& path, const std::string& toolsFolder) {
    filePath_ = path;
    ILCommandLineProcess runner(toolsFolder);
    runner.timeLimit = std::chrono::seconds(30);
    runner.commandLine = quoteArgument(toolsFolder + "/ffmpeg") + " -i " + quoteArgument(path);
    const std::string prefix = "ffmpeg info : ";
    for (const std::string& line : runner.execute()) {
        if (!startsWith(line, prefix)) {
            info.push_back(widen(line));
            continue;
        }
        const std::string pair = line.substr(prefix.size());
        const size_t equals = pair.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = pair.substr(0, equals);
        const char* value = pair.c_str() + equals + 1;
        if (key == "videoWidth")
            videoWidth = std::atoi(value);
        else if (key == "videoHeight")
            videoHeight = std::atoi(value);
        else if (key == "videoAspectRatio")
            videoAspectRatio = std::strtof(value, nullptr);
        else if (key == "videoDuration")
            videoDuration = std::strtod(value, nullptr);
        else if (key == "videoFrameRateNum")
            videoFrameRateNum = std::atoi(value);
        else if (key == "videoFrameRateDen")
            videoFrameRateDen = std::atoi(value);
    }
    if (runner.lastRunTimedOut())
        reset();
    if (videoHeight != 0 && (videoAspectRatio == 0.0f || videoAspectRatio == 1.0f))
        videoAspectRatio = static_cast<float>(static_cast<double>(videoWidth) / videoHeight);
}

} // namespace mavora
