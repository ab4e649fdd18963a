#pragma once
// Reads what the program's callers need to know about a video file with libavformat: the
// input description as the encoder prints it, and the six "ffmpeg info : " facts.

#include <string>
#include <vector>

namespace mavora::tool {

struct MediaFacts {
    // False when no demuxer reads the file or it holds no video stream with a picture size.
    bool isVideo = false;
    // Why the file is not a video, for the error line.
    std::string error;
    // The input description, one entry per line, without line ends.
    std::vector<std::string> description;
    int width = 0;
    int height = 0;
    // Display aspect ratio: width times the sample aspect, divided by height.
    float aspectRatio = 0.0f;
    double durationSeconds = 0.0;
    int frameRateNum = 0;
    int frameRateDen = 0;
};

MediaFacts probeMedia(const std::string& path);

// The "ffmpeg info : key=value" lines of a video and the closing "ffmpeg info : end".
std::vector<std::string> infoLines(const MediaFacts& facts);

// The name to hand to libavformat for a local file: a relative name gets "./" in front so
// that a colon ("a:b.avi") is not taken for a protocol and "-" not for standard input.
std::string localFileUrl(const std::string& path);

} // namespace mavora::tool
