#pragma once
// The streams of a video file beside its picture, as the probe lists them (every sound
// track, every subtitle stream, the chapter marks), and the streams that go onto the disc.

#include <cstdint>
#include <string>
#include <vector>

namespace mavora {

struct AudioTrack {
    int index = 0;     // the stream's index in the file
    std::string codec; // the decoder's name: "ac3", "aac", "flac", "dts", ...
    int channels = 0;
    int sampleRate = 0;       // Hz
    std::int64_t bitRate = 0; // bits/s; 0 when the file does not say
    std::string language;     // two letters ("en"), empty when undetermined
    bool isDefault = false;
    bool forced = false;
};

struct SubtitleTrack {
    int index = 0;
    std::string codec; // "subrip", "ass", "mov_text", "dvd_subtitle", "hdmv_pgs_subtitle", ...
    bool bitmap = false;
    std::string language;
    bool isDefault = false;
    bool forced = false;
    int width = 0; // a bitmap stream's canvas; 0 when the file does not say
    int height = 0;
};

struct MovieChapter {
    double startSeconds = 0.0;
    std::string title; // may be empty
};

// How a kept sound track reaches the disc.
struct KeptAudio {
    int sourceIndex = 0;        // the stream's index in the file
    int trackNumber = 0;        // "Audio N" of the file, from 1
    bool copy = false;          // its frames as they are; otherwise encoded
    std::string format = "ac3"; // as the disc carries it: "ac3", "mp2" or "lpcm"
    int channels = 2;
    std::int64_t bitRate = 0; // bits/s on the disc
    std::string language;     // two letters, empty when undetermined
    // Filters the track's sound goes through before its encoder ("atempo=1.0427"); a track
    // with a filter is never copied.
    std::string filter;
};

// How a kept subtitle stream reaches the disc.
enum class SubtitleSource {
    bitmapCopy,    // DVD subtitles of the disc's picture, copied
    bitmapConvert, // other pictures (DVB, PGS, DVD of another size) made DVD subtitles of the
                   // disc's picture, scaled from their canvas when it is another size
    textStream,    // text in the file, drawn by the subtitle stage
    textFile,      // a subtitle file beside the video, drawn by the subtitle stage
};

struct KeptSubtitle {
    SubtitleSource source = SubtitleSource::textFile;
    int sourceIndex = -1; // the stream's index in the file; -1 for a file
    int trackNumber = 0;  // "Subtitle N" of the video, from 1
    std::string path;     // the file beside the video
    std::string language; // two letters, empty when undetermined
    bool forced = false;
    int width = 0; // a bitmap stream's canvas, as the file gives it (0: unknown)
    int height = 0;
    // Its subpicture stream number in the title set (numberSubpictures); -1 until numbered.
    int streamNumber = -1;
};

// The streams of one video on the disc, in the disc's order: audio stream N of the title is
// audio[N]. The encoder's bitmap streams come first among the subpictures (the encoder's
// multiplexer numbers them from 0), then the text ones that the subtitle stages add; in a
// title set of several videos each subpicture carries the number it gets there.
struct KeptStreams {
    std::vector<KeptAudio> audio;
    std::vector<KeptSubtitle> subpictures;
    // One line for every stream left out, naming it and why.
    std::vector<std::string> warnings;
};

} // namespace mavora
