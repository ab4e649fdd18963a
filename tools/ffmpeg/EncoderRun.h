#pragma once
// Runs the system's encoder for one request in our own process group, passes its output
// on with the position rewritten to seconds, and hands on the signals that end us.

#include "tools/ffmpeg/EncodeRequest.h"

namespace mavora::tool {

// Returns the encoder's exit status (128 + signal number when a signal ended it), or 127
// when the encoder cannot be started.
int runSystemEncoder(const EncodeRequest& request);

// Prints the text subtitle stream `index` of `input` as SubRip text on standard output, read
// out by the system encoder into memory; nothing is printed unless the whole stream was read.
// Returns 0, or 1 with the reason on standard error.
int printSubtitleText(const std::string& input, int index);

// The status of an encode that our subtitle converter fed: the encoder's when it failed,
// else the converter's (said on standard error when a signal ended it).
int convertedSubtitlesStatus(const EncodeRequest& request, int encoderStatus, int converterStatus);

} // namespace mavora::tool
