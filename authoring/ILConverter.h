#pragma once
// A long conversion with four reports: progress in seconds, message lines, the end, and
// the end after a cancel. Every callback may be empty and is then skipped.

#include <atomic>
#include <functional>
#include <string>

namespace mavora {

class ILDVDAuthorMovie;

// The programs of one video, in the order its data flows through them.
enum class VideoProgram { encoder, subtitles };

class ILConverter {
public:
    virtual ~ILConverter() = default;

    // Starts a run; false when it could not start (the end was reported already).
    virtual bool run();
    virtual void cancel();
    virtual void reportProgress(const ILDVDAuthorMovie* movie, double seconds);
    virtual void reportLine(const ILDVDAuthorMovie* movie, const std::string& text);
    virtual void itemFinished(const ILDVDAuthorMovie* movie);
    // The run has ended: onCancelled after a cancel, otherwise onFinished.
    virtual void finish(bool ok, const std::string& text);
    // A program of the run failed; the reason is carried by the end report.
    virtual void reportFailure(const ILDVDAuthorMovie* movie, VideoProgram program,
                               const std::string& reason);

    std::function<void(double seconds)> onProgress;
    std::function<void(bool ok, std::string text)> onFinished;
    std::function<void(std::string text)> onCancelled;
    std::function<void(std::string line)> onLine;
    std::atomic<bool> cancelled{false};
};

} // namespace mavora
