#pragma once
// Our subtitle converter as a child of the encode: our own program run again in its hidden
// mode, writing into a pipe that the system encoder reads on its descriptor 3.

#include "tools/ffmpeg/SubtitleConverter.h"

#include <sys/types.h>
#include <vector>

namespace mavora::tool {

class ConverterRun {
public:
    ConverterRun() = default;
    ConverterRun(const ConverterRun&) = delete;
    ConverterRun& operator=(const ConverterRun&) = delete;
    ~ConverterRun();

    // Starts the converter when the request has streams for it; false when it cannot start
    // (said on our standard error).
    bool start(const EncodeRequest& request, double speed);
    // The descriptors to pass to the system encoder: the pipe's reading end, or none.
    std::vector<int> passed() const;
    // Once the system encoder runs: our copy of the reading end goes.
    void encoderStarted();
    // Waits for the converter: 0 when it finished well (or never ran), else its status. A
    // converter that the encoder's end cut off (a broken pipe) is the encoder's failure.
    int finish();

private:
    pid_t pid_ = -1;
    int readEnd_ = -1;
};

} // namespace mavora::tool
