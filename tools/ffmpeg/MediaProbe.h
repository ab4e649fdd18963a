#pragma once
// Reads what the program's callers need to know about a video file with libavformat: the
// input description as the encoder prints it, and the six "ffmpeg info : " facts.

#include <string>
#include <vector>

namespace mavora::tool {

// How the stream says its pictures are made: whole frames, or two fields with the top or
// the bottom one shown first. Unknown when the stream does not say.
enum class FieldOrder { unknown, progressive, topFirst, bottomFirst };

// One sound track of the file, as the probe lists it.
struct AudioStreamFacts {
    int index = 0;     // the stream's index in the file
    std::string codec; // the decoder's name: "ac3", "aac", "flac", "dts", ...
    int channels = 0;
    int sampleRate = 0;    // Hz
    long long bitRate = 0; // bits/s; 0 when the file does not say
    std::string language;  // the container's tag, lower case letters only; empty when none
    bool isDefault = false;
    bool forced = false;
};

// One subtitle stream of the file.
struct SubtitleStreamFacts {
    int index = 0;
    std::string codec;   // "subrip", "ass", "mov_text", "dvd_subtitle", "hdmv_pgs_subtitle"
    bool bitmap = false; // pictures rather than text
    std::string language;
    bool isDefault = false;
    bool forced = false;
    int width = 0; // the canvas of a bitmap stream, when the file says
    int height = 0;
};

// A chapter mark of the file's own chapter list.
struct ChapterFacts {
    double startSeconds = 0.0;
    std::string title;
};

struct VideoFacts {
    // False when no demuxer reads the file or it holds no video stream with a picture size.
    bool isVideo = false;
    // Why the file is not a video, for the error line.
    std::string error;
    // The input description, one entry per line, without line ends.
    std::vector<std::string> description;
    // The picture as players show it: a stream stored on its side (rotation 90 or 270)
    // has its width and height swapped here.
    int width = 0;
    int height = 0;
    // Display aspect ratio of the shown picture: width times the sample aspect, divided
    // by height, turned with the picture.
    float aspectRatio = 0.0f;
    // Degrees clockwise that turn the stored picture upright (0, 90, 180 or 270), from the
    // stream's display matrix, rounded the way the system encoder rounds it.
    int rotation = 0;
    // The container's title tag; empty when it has none.
    std::string title;
    FieldOrder fieldOrder = FieldOrder::unknown;
    // The duration is the span of the time stamps. In a format whose time stamps may jump
    // (MPEG transport and program streams: TV recordings, DVD VOBs) that span may hold gaps:
    // where the file's size shows that it does, the duration is the sum of the spans
    // between the jumps, what the file plays for.
    double durationSeconds = 0.0;
    bool timeMayJump = false;
    int frameRateNum = 0;
    int frameRateDen = 0;
    int videoIndex = -1; // the picture's stream in the file
    std::vector<AudioStreamFacts> audio;
    std::vector<SubtitleStreamFacts> subtitles;
    std::vector<ChapterFacts> chapters;
};

// Refuses at once (error set, nothing opened) a path that is not a regular file: reading
// a FIFO or a device would wait for ever or never end.
VideoFacts probeMedia(const std::string& path);

// Why a path cannot be read as a video file ("not a regular file: a FIFO"), or empty when
// it is a regular file (after links) or does not exist.
std::string notARegularFile(const std::string& path);

// A file name as it may appear inside the program's output: control characters (line
// breaks above all) become visible escapes such as \n, so that a name never starts a line
// of its own.
std::string printableName(const std::string& name);

// The "ffmpeg info : key=value" lines of a video and the closing "ffmpeg info : end".
std::vector<std::string> infoLines(const VideoFacts& facts);

// The name to hand to libavformat for a local file: a relative name gets "./" in front so
// that a colon ("a:b.avi") is not taken for a protocol and "-" not for standard input.
std::string localFileUrl(const std::string& path);

} // namespace mavora::tool
