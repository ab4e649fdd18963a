#pragma once
// One probed video: its path, the properties the encoder parameters need and the lines
// shown in the file information.

#include <string>
#include <vector>

namespace mavora {

class ILDVDAuthorMovie {
public:
    ILDVDAuthorMovie() { reset(); }
    virtual ~ILDVDAuthorMovie() = default;
    ILDVDAuthorMovie(const ILDVDAuthorMovie&) = default;
    ILDVDAuthorMovie& operator=(const ILDVDAuthorMovie&) = default;

    virtual void reset();
    // Runs the tools folder's ffmpeg -i on the file and reads its info lines.
    virtual void probe(const std::string& path, const std::string& toolsFolder);
    virtual std::string filePath() const { return filePath_; }

    std::string filePath_;
    double videoDuration = 0.0;
    int videoWidth = 0;
    int videoHeight = 0;
    float videoAspectRatio = 1.0f;
    int videoFrameRateNum = 0;
    int videoFrameRateDen = 0;
    std::vector<std::string> info;
};

} // namespace mavora
