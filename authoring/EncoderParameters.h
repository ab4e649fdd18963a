#pragma once
// The encoder options of a conversion: the standard and shape (an automatic choice follows
// the first video), the one video bit rate of the run, and each video's picture size and
// black borders.

#include "authoring/FilmPlayback.h"
#include "authoring/ILDVDAuthorMovie.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mavora {

enum VideoFormat : std::uint8_t {
    videoFormatAutomatic = 0,
    videoFormatPal = 1,
    videoFormatNtsc = 2
};
enum ScreenFormat : std::uint8_t { screenAutomatic = 0, screen4x3 = 1, screen16x9 = 2 };

// An automatic standard follows the first video's frame rate numerator (25 → PAL, else
// NTSC); an empty list leaves it unchanged.
std::uint8_t resolveVideoFormat(std::uint8_t videoFormat,
                                const std::vector<ILDVDAuthorMovie>& movies);
// An automatic shape follows the first video's aspect (nearer to 16:9 → 16:9, else 4:3).
std::uint8_t resolveScreenFormat(std::uint8_t screenFormat,
                                 const std::vector<ILDVDAuthorMovie>& movies);

struct TargetFormat {
    std::string targetOption; // "-target pal-dvd" or "-target ntsc-dvd"
    int width = 720;
    int height = 480;
    std::string aspectText; // "4:3" or "16:9"
    float aspect = 16.0f / 9.0f;
};
TargetFormat targetFormat(std::uint8_t resolvedVideoFormat, std::uint8_t resolvedScreenFormat);

// The lowest video rate we ever ask for: below it DVD video turns to mush, and the total
// would not fit a disc anyway (the size check before burning says so).
constexpr std::int64_t minimumVideoRate = 1000 * 1024;

// The video's peak rate (videoPeakRate below: 8000k beside one track), and the rate the
// packs of the multiplex leave at. A standalone player decodes at most 9.8 Mbit/s of video
// in any second; from a calm picture that cuts to full-frame noise the encoder spends its
// buffer on top of its peak rate, and bench/peak.sh measured 9.0 Mbit/s at a peak of 8000k
// (9.9 at the DVD preset's 9000k). The multiplex keeps the preset's declared 10.08 Mbit/s
// (25200 in every pack header, as players expect); with the lower video peak its packs stay
// under 9.6 Mbit/s over any second.

// The most video bits per second a disc ever gets, as videoBitRate counts them ("7900k"):
// a little under the peak, as the encoder's rate control needs room between them.
constexpr std::int64_t videoRateCap = std::int64_t{7900} * 1024;

// The sound of a video of today's single stereo track, in bits/s: what a video without a
// stream list (or one whose probe did not say) is counted with.
constexpr std::int64_t defaultAudioBitRate = 320000;

// Video bits per second for a run of `totalSeconds`: about 92 % of a disc, less fill past
// two hours, minus the sound (`averageAudioBits`, the kept tracks' bits/s averaged over the
// run's length), capped at videoRateCap and held at the minimum above.
std::int64_t videoBitRate(double totalSeconds, std::int64_t averageAudioBits = defaultAudioBitRate);

// The peak and the rate cap of a video whose kept sound takes `audioBits` bits/s: one 5.1
// track fits beside the full peak; more sound takes its room from the picture, so that the
// multiplex stays under the DVD's 10.08 Mbit/s with eight tracks.
std::int64_t videoPeakRate(std::int64_t audioBits);
std::int64_t videoRateCapFor(std::int64_t audioBits);
// " -maxrate 8000k", lowered as videoPeakRate says.
std::string videoCeilingOption(std::int64_t audioBits);
// The rate as the encoder takes it: kbit/s (rate / 1024, truncated) followed by "k".
std::string videoBitRateText(std::int64_t rate);

// Recordable DVDs in bytes: the smaller of DVD-R and DVD+R, single and dual layer.
constexpr std::int64_t singleLayerDiscBytes = std::int64_t{2295104} * 2048;
constexpr std::int64_t dualLayerDiscBytes = std::int64_t{4171712} * 2048;

// The bytes of the DVD folder that a run of `totalSeconds` writes, a little more rather
// than less: the video rate the run asks for (videoBitRate, which the encoder reads in
// thousands of bits: "1000k" is 1,000,000 bits/s) with the encoder's overshoot, the audio
// rate, the multiplexing into 2 KB packs and the authoring program's navigation packs.
std::int64_t expectedFolderBytes(double totalSeconds,
                                 std::int64_t averageAudioBits = defaultAudioBitRate);
// The bytes a second of the run of `totalSeconds` takes on the disc (as above).
double expectedBytesPerSecond(double totalSeconds,
                              std::int64_t averageAudioBits = defaultAudioBitRate);

// " -s WxH -padtop P -padbottom P -aspect A " (letterbox) or the -padleft/-padright form,
// from the shape the video is shown in (`aspect`), whatever the shape of its pixels.
std::string sizeOptions(const TargetFormat& target, int width, int height, float aspect);
// " -sws_flags bicubic" for every quality.
std::string scalerOption(std::uint8_t quality);
// The MPEG-2 encoder's own options of a quality at a video rate (kbit/s), as bench/quality.sh
// measured them (docs/speed.md): high decides each macroblock by its rate and distortion and
// quantises with trellis search (-mbd rd -trellis 1) where that buys picture, below
// highEffortBelowKbits (+0.1 to +0.2 dB, SSIM up, at the rates of two- and three-hour discs,
// for 1.2 to 1.4 times the processor time; at a short disc's 7900k it bought 0.04 dB); standard
// runs the encoder's defaults; low too, as no option measured faster (a motion search of zero
// length and a faster scaler saved under 5 % for 1.7 to 5 dB).
constexpr std::int64_t highEffortBelowKbits = 6000;
std::string tuningOptions(std::uint8_t quality, std::int64_t videoRateKbits);

// The encoder arguments of one video, without the program: -i "file" -target ... pipe
// " -source_picture ROTATION:FIELDS:NUM/DEN" from the movie's probe, so that the encoder
// does not read the file's header again; empty when the probe did not say.
std::string sourcePictureOption(const ILDVDAuthorMovie& movie);

// The processors this process may run on (its affinity, as `taskset` sets it), or the count
// in MAVORA_PROCESSORS; at least 1.
unsigned usableProcessors();

// How many encoders run at once on `processors` processors for `videos` videos, with
// `memoryBytes` of memory to spare for them (0: unknown, no limit). Encoders side by side
// get a share of the processors each (encoderThreads), one at the least, and one thread
// keeps one processor busy: a machine holds one encoder per processor, each needing about
// encoderMemoryBytes; without an ahead buffer (`encodeAhead` false) the encoders cannot run
// ahead of the authoring program and go one at a time.
constexpr std::size_t encoderMemoryBytes = std::size_t{200} << 20;
std::size_t encodersAtOnce(unsigned processors, std::size_t videos, std::size_t memoryBytes,
                           bool encodeAhead);

// The processors the encoder of video `index` (of `count`) may keep busy when `atOnce`
// encoders run side by side on `processors`: its share of them among the encoders that run
// beside it (the last ones to start share with fewer), held to the encoders the memory
// allows (`memoryEncoders`, 0: no limit). A long video's encoder spends them on pieces side
// by side.
int encoderProcessors(std::size_t index, std::size_t count, std::size_t atOnce, unsigned processors,
                      std::size_t memoryEncoders = 0);

// The threads of the encoder of video `index` (of `count`) when `atOnce` encoders run side
// by side on `processors` processors; 0 leaves the choice to the encoder. An encoder with
// another beside it gets its share of the processors: its own choice would take them all,
// and the two would spend time handing work between threads. The last to start keeps its
// own choice when it starts after the others, as it ends the run alone.
int encoderThreads(std::size_t index, std::size_t count, std::size_t atOnce, unsigned processors);

// " -streams v0,a1=copy,a2=ac3:6:448000,s3=dvdsub" for the movie's kept streams; empty
// when its probe listed no streams (the encoder then picks them itself).
std::string streamsOption(const ILDVDAuthorMovie& movie);
// The bits/s of the movie's kept sound (defaultAudioBitRate without a stream list).
std::int64_t movieAudioBitRate(const ILDVDAuthorMovie& movie);

// `threads` above 0 adds " -threads N", `processors` above 0 " -processors N", before the
// pipe name; a film gets its -film option. The rate is lowered to the video's cap when its
// sound needs the room.
std::string encoderArguments(const ILDVDAuthorMovie& movie, const TargetFormat& target,
                             const std::string& rateText, std::uint8_t quality,
                             const std::string& pipeName, int threads = 0, int processors = 0,
                             FilmPlay film = FilmPlay::none);

} // namespace mavora
