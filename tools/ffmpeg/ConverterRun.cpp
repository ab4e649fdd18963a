/*
 * Feeds converted subtitles to the encoder through a pipe: start() launches the converter,
 * passed() lends out the reading end, encoderStarted() drops our copy, and finish() or the
 * destructor reaps the child.
 */
#include "tools/ffmpeg/ConverterRun.h"

#include "tools/ffmpeg/Children.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace mavora::tool {

ConverterRun::~ConverterRun() {
    if (readEnd_ >= 0)
        close(readEnd_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        finishChild(pid_);
    }
}

bool ConverterRun::start(const EncodeRequest& request, double speed) {
    const SubtitleConversion conversion = subtitleConversion(request, speed);
    if (conversion.streams.empty())
        return true;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        std::perror("ffmpeg: pipe");
        return false;
    }
    pid_ = startChild(converterArguments("/proc/self/exe", conversion), -1, ends[1], -1);
    // The encoder sees the end of the subtitles only once every writing end is closed, ours
    // included.
    close(ends[1]);
    if (pid_ < 0) {
        close(ends[0]);
        return false;
    }
    readEnd_ = ends[0];
    return true;
}

std::vector<int> ConverterRun::passed() const {
    if (readEnd_ < 0)
        return {};
    return {readEnd_};
}

void ConverterRun::encoderStarted() {
    if (readEnd_ >= 0)
        close(readEnd_);
    readEnd_ = -1;
}

int ConverterRun::finish() {
    // If our reading end stayed open, a converter blocked on a full pipe after the encoder's end
    // would never exit.
    encoderStarted();
    if (pid_ <= 0)
        return 0;
    const int status = finishChild(pid_);
    // Keeps the destructor from signalling a reaped process id.
    pid_ = -1;
    return status;
}

} // namespace mavora::tool
