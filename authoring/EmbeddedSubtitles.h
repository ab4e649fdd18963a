#pragma once
// Text subtitles inside a video file, read out as SubRip text by the tools folder's ffmpeg
// (into memory: nothing is written to disk).

#include "authoring/SubtitleFile.h"

#include <chrono>
#include <string>

namespace mavora {

// Reading a stream means reading the whole file: a long film on a slow disk takes a while.
inline constexpr std::chrono::seconds subtitleReadTimeLimit{300};

// The cues of text subtitle stream `index` of `videoPath`; broken (error set) when the
// program cannot read it.
SubtitleText readSubtitleStream(const std::string& toolsFolder, const std::string& videoPath,
                                int index,
                                std::chrono::milliseconds timeLimit = subtitleReadTimeLimit);

} // namespace mavora
