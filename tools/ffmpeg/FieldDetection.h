#pragma once
// Finding out whether a source's pictures are interlaced when its stream does not say:
// the system encoder's idet filter looks at the first pictures.

#include "tools/ffmpeg/MediaProbe.h"

#include <string>
#include <vector>

namespace mavora::tool {

// How many pictures idet looks at: enough for a verdict, few enough to start at once.
constexpr int picturesToInspect = 250;

// The system encoder's arguments (program first) that let idet look at the first pictures
// of the file's first video stream and write nothing.
std::vector<std::string> fieldDetectionArguments(const std::string& systemEncoder,
                                                 const std::string& input);

// Reads idet's "Multi frame detection: TFF: a BFF: b Progressive: c Undetermined: d"
// summary from the encoder's output: interlaced when fields outnumber whole frames, in the
// order most pictures show; progressive otherwise and when there is no summary.
FieldOrder readFieldDetection(const std::string& output);

} // namespace mavora::tool
