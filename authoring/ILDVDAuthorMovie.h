#pragma once
// One video file of the job: its path and the facts that the encoder settings and the
// video list need, read from what the tools folder's ffmpeg prints for "-i FILE".

#include "authoring/MoviePicture.h"
#include "authoring/MovieStreams.h"
#include "authoring/StreamChoice.h"
#include "authoring/SubtitleFile.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mavora {

class ILDVDAuthorMovie {
public:
    // A probe whose program has not ended by then is ended; the file counts as unreadable.
    static constexpr std::chrono::seconds probeTimeLimit{30};

    ILDVDAuthorMovie();
    // A record for the path that has not been probed (start values).
    explicit ILDVDAuthorMovie(std::string path);
    ILDVDAuthorMovie(const ILDVDAuthorMovie&) = default;
    ILDVDAuthorMovie& operator=(const ILDVDAuthorMovie&) = default;
    ILDVDAuthorMovie(ILDVDAuthorMovie&&) = default;
    ILDVDAuthorMovie& operator=(ILDVDAuthorMovie&&) = default;
    virtual ~ILDVDAuthorMovie();

    // Puts the six facts back to their start values; the path and info stay.
    virtual void reset();
    // Runs `toolsFolder`/ffmpeg -i on the file on this thread and reads the facts and the
    // display lines from its output. True when the file is a video (duration above 0).
    // A path that is not a regular file (a FIFO, a device, a socket, a folder) is refused
    // at once, without running anything: `refusal` says why.
    virtual bool probe(const std::string& path, const std::string& toolsFolder,
                       std::chrono::milliseconds timeLimit = probeTimeLimit);
    // The path given to probe (or to the constructor or setFilePath).
    virtual std::string filePath() const;
    // For a record filled in by hand rather than by probe.
    void setFilePath(std::string path) { filePath_ = std::move(path); }

    // Takes one block of the program's output: every line feed ends a line (a carriage
    // return just before it is dropped, also across blocks), and each line is read.
    // Text after the last line feed waits for the next block.
    void parseOutput(std::string_view bytes);

    double videoDuration = 0.0; // seconds; 0 means the file is not a video we can read
    std::int32_t videoWidth = 0;
    std::int32_t videoHeight = 0;
    float videoAspectRatio = 1.0f; // display aspect ratio, width divided by height
    std::int32_t videoFrameRateNum = 0;
    std::int32_t videoFrameRateDen = 0;
    // Degrees that turn the stored picture upright, and its field order ("progressive",
    // "tff", "bff", "unknown"; empty when the probe did not say). Handed to the encoder, so
    // that it need not read the file's header again.
    std::int32_t videoRotation = 0;
    std::string videoFieldOrder;
    // The file's time stamps may jump (a TV recording), so that videoDuration, their span,
    // may be longer than the video; and the file's size when it was probed (-1: unknown).
    bool videoTimeMayJump = false;
    std::int64_t videoFileBytes = -1;
    // Display lines about the file, in the order the program printed them.
    std::vector<std::string> info;
    // The subtitle file beside the video (NAME.srt or NAME.LL.srt) and its language code,
    // found by probe; empty when there is none.
    std::string subtitlePath;
    std::string subtitleLanguage;
    // Every subtitle file beside the video (the one above first), each a stream of its own.
    std::vector<SubtitleFile> subtitleFiles;
    // The picture's stream in the file (-1: the probe did not say), the file's sound tracks
    // and subtitle streams in the file's order, and its own chapter marks.
    std::int32_t videoStreamIndex = -1;
    std::vector<AudioTrack> audioTracks;
    std::vector<SubtitleTrack> subtitleTracks;
    std::vector<MovieChapter> chapters;
    // What the user chose to keep (every track unless told otherwise), and what a run
    // keeps of it: set at the start of each run from the streams, the choice and the standard.
    StreamChoice choice;
    KeptStreams kept;
    // Why the last probe refused the path without reading it ("not a regular file: a
    // FIFO"); empty when the file was read.
    std::string refusal;
    // The picture that stands for the video (menu button, video list); taken by the
    // list's probe, empty until then.
    MoviePicture picture;
    // The container's title tag, from the probe; empty when it has none.
    std::string titleTag;
    // The title the user gave the video; empty (or blank) when none was given.
    std::string userTitle;
    // The video's title, its name on the menu: the user's own, else the container's title
    // tag, else the file name without its extension.
    std::string title() const;

    // Why the probe program could not read the file for a reason of the machine, not the
    // file ("there was not enough memory to read it"); empty otherwise.
    std::string probeFailure;

private:
    void parseLine();
    void parseStreamLine(const std::string& key, const std::string& value);
    bool splitInfoLine(std::string& key, std::string& value) const;

    std::string filePath_;
    std::string lineBuffer;
};

// The size of the regular file at `path`; -1 for anything else.
std::int64_t regularFileBytes(const std::string& path);

} // namespace mavora
