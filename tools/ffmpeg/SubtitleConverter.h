#pragma once
// Picture subtitles made for another picture than the disc's (Blu-ray PGS for 1920x1080, DVB
// subtitles of another size, PAL DVD subtitles on NTSC), which the system encoder cannot
// scale: read from the source by our own child process, decoded, scaled onto the disc's
// frame as the video is, reduced to four colours, encoded as DVD subtitles and written as
// NUT into a pipe that the system encoder reads as one more input and copies.

#include "tools/ffmpeg/EncodeRequest.h"
#include "tools/ffmpeg/SubtitlePictures.h"

#include <optional>
#include <string>
#include <vector>

namespace mavora::tool {

struct SubtitleConversion {
    struct Stream {
        int index = 0;       // in the source
        int canvasWidth = 0; // 0: as the decoder says
        int canvasHeight = 0;
    };
    std::string input;
    PictureArea area;
    double speed = 1.0;          // the disc plays this much faster than the source (a sped-up film)
    std::vector<Stream> streams; // in the order of the pipe's streams
};

// Whether our converter makes this kept stream: converted pictures whose canvas is not the
// disc's frame, or not known (the decoder then tells); and every picture subtitle of a film
// played `speed` times as fast, as only ours brings their times to the disc's; and copied
// DVD subtitles in other colours than the disc's, which ours draws in their own.
bool convertedByUs(const StreamPick& pick, const EncodeRequest& request, double speed = 1.0);

// Marks the copied DVD subtitle streams of the request whose palette (in the file's codec
// data, "palette: ..." as a VobSub index gives it) is not the disc's.
void markOtherColours(EncodeRequest& request);

// The 16 colours of a VobSub index's "palette:" line; empty when there is none.
std::vector<std::uint32_t> vobSubPalette(const std::string& codecData);

// The conversion of `request`'s streams that convertedByUs, in the stream list's order;
// no streams when there are none.
SubtitleConversion subtitleConversion(const EncodeRequest& request, double speed);

// The descriptor on which the system encoder reads the converted subtitles, and its input
// options.
constexpr int convertedSubtitlesDescriptor = 3;
std::vector<std::string> convertedSubtitlesInput();

// Our tool's hidden command that runs a conversion, writing to its standard output: the
// program first, and the reading of it back (nullopt when it is not such a command).
std::vector<std::string> converterArguments(const std::string& program,
                                            const SubtitleConversion& conversion);
std::optional<SubtitleConversion> readConverterArguments(const std::vector<std::string>& arguments);

// Runs the conversion onto standard output: 0, or 1 after a message naming the video and
// the stream.
int convertSubtitles(const SubtitleConversion& conversion);

} // namespace mavora::tool
