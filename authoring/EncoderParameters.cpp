#include "authoring/EncoderParameters.h"

#include "platform/CommandLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sched.h>
#include <thread>

namespace mavora {

namespace {

constexpr float aspect4x3 = 4.0f / 3.0f;
constexpr float aspect16x9 = 16.0f / 9.0f;

// A border width: half the spare room, made even, never negative. A hair is added so that
// the rounding of a shape such as 16/9 does not take two rows off an exact border.
int evenPad(long double spare) {
    const long double half = spare * 0.5L + 1e-3L;
    if (!std::isfinite(static_cast<double>(half)) || half <= 0 || half > 1e6L)
        return 0;
    int pad = static_cast<int>(half);
    pad = (pad >> 1) * 2;
    return pad <= 0 ? 0 : pad;
}

} // namespace

std::uint8_t resolveVideoFormat(std::uint8_t videoFormat,
                                const std::vector<ILDVDAuthorMovie>& movies) {
    if (videoFormat != videoFormatAutomatic || movies.empty())
        return videoFormat;
    const float difference =
        static_cast<float>(static_cast<double>(movies.front().videoFrameRateNum) - 25.0);
    return std::fabs(difference) < 0.1f ? videoFormatPal : videoFormatNtsc;
}

std::uint8_t resolveScreenFormat(std::uint8_t screenFormat,
                                 const std::vector<ILDVDAuthorMovie>& movies) {
    if (screenFormat != screenAutomatic || movies.empty())
        return screenFormat;
    const ILDVDAuthorMovie& first = movies.front();
    float aspect = first.videoAspectRatio;
    if (!(aspect > 1.0f))
        aspect = static_cast<float>(static_cast<double>(first.videoWidth) / first.videoHeight);
    const float to4x3 = std::fabs(static_cast<float>(aspect - aspect4x3));
    const float to16x9 = std::fabs(static_cast<float>(aspect - aspect16x9));
    return to16x9 < to4x3 ? screen16x9 : screen4x3;
}

TargetFormat targetFormat(std::uint8_t videoFormat, std::uint8_t screenFormat) {
    TargetFormat target;
    if (videoFormat == videoFormatPal) {
        target.targetOption = "-target pal-dvd";
        target.height = 576;
    } else {
        target.targetOption = "-target ntsc-dvd";
        target.height = 480;
    }
    if (screenFormat == screen4x3) {
        target.aspectText = "4:3";
        target.aspect = aspect4x3;
    } else {
        target.aspectText = "16:9";
        target.aspect = aspect16x9;
    }
    return target;
}

std::int64_t videoBitRate(double totalSeconds, std::int64_t averageAudioBits) {
    if (!(totalSeconds > 0.0))
        return videoRateCap;
    float fill = 92.0f;
    if (totalSeconds > 7200.0) {
        const float k = -0.00049455982f;
        const float slope = static_cast<float>(static_cast<long double>(totalSeconds) * k);
        const float offset = static_cast<float>(92.0L - static_cast<long double>(k) * 7200.0L);
        fill = static_cast<float>(static_cast<long double>(slope) + offset);
    }
    const long double megabits = 4474.88L * fill * 0.01L * 8.0L;
    const std::int64_t bits = static_cast<std::int64_t>(megabits) * 1024 * 1024;
    std::int64_t rate = static_cast<std::int64_t>(static_cast<long double>(bits) / totalSeconds) -
                        averageAudioBits * 1024 / 1000;
    if (rate >= videoRateCap)
        rate = videoRateCap;
    if (rate < minimumVideoRate)
        rate = minimumVideoRate;
    return rate;
}

std::string videoBitRateText(std::int64_t rate) {
    return std::to_string(rate / 1024) + "k";
}

// Measured on DVD folders made from test pictures (PAL, 10 to 30 s): the folder takes the
// rates plus 2 % and about 200 kbit/s more at every rate (the encoder overshoots its rate
// most on short videos and at the lowest rates, and the 2 KB packs add their headers), and
// the authoring program adds two 2 KB navigation packs per second.
namespace {

// One 5.1 AC-3 track takes this much beside the full video peak.
constexpr std::int64_t soundBesideFullPeak = 448000;
constexpr std::int64_t fullVideoPeak = 8000000;

} // namespace

std::int64_t videoPeakRate(std::int64_t audioBits) {
    // The encoder spends its buffer on top of the peak (bench/peak.sh: 9.0 Mbit/s at 8000k),
    // so the picture gives up a little more than the sound takes: 9/8 of it.
    return fullVideoPeak - std::max<std::int64_t>(0, audioBits - soundBesideFullPeak) * 9 / 8;
}

std::int64_t videoRateCapFor(std::int64_t audioBits) {
    // As videoRateCap lies under the full peak: 100 k (of 1024 bits) below it.
    return std::min(videoRateCap, (videoPeakRate(audioBits) / 1000 - 100) * 1024);
}

std::string videoCeilingOption(std::int64_t audioBits) {
    return " -maxrate " + std::to_string(videoPeakRate(audioBits) / 1000) + "k";
}

double expectedBytesPerSecond(double totalSeconds, std::int64_t averageAudioBits) {
    const double videoBits =
        static_cast<double>(videoBitRate(totalSeconds, averageAudioBits) / 1024) * 1000.0;
    const double audioBits = static_cast<double>(averageAudioBits);
    const double streamBits = (videoBits + audioBits) * 1.02 + 200000.0;
    return streamBits / 8.0 + 2.0 * 2048.0;
}

std::int64_t expectedFolderBytes(double totalSeconds, std::int64_t averageAudioBits) {
    if (!(totalSeconds > 0.0))
        return 0;
    // The index files of the folder and their backups.
    constexpr std::int64_t indexBytes = 64 * 1024;
    return static_cast<std::int64_t>(
               std::ceil(totalSeconds * expectedBytesPerSecond(totalSeconds, averageAudioBits))) +
           indexBytes;
}

std::string sizeOptions(const TargetFormat& target, int w, int h, float a) {
    const long double W = target.width;
    const long double H = target.height;
    // The shape the picture is shown in decides, not its stored size: pixels need not be
    // square (HDV, DV, the VOBs of other discs). Without a shape, the stored one; a video
    // of no known size (unreadable) fills the frame.
    long double shown = 0.0L;
    if (w > 0 && h > 0)
        shown = a > 0.0f && std::isfinite(a) ? static_cast<long double>(a)
                                             : static_cast<long double>(w) / h;
    const long double wanted = target.aspect;
    // Television pictures (DV, DVD) hold their shape in the middle 704 of their 720 columns,
    // so a shape that far from the disc's is the disc's own and fills the frame.
    const long double margin = 720.0L / 704.0L + 1e-4L;
    const bool fills = !(shown > 0.0L) || (shown <= wanted * margin && shown * margin >= wanted);
    const bool letterbox = shown >= wanted;
    int pad = 0;
    if (!fills)
        pad = letterbox ? evenPad(H - H * wanted / shown) : evenPad(W - W * shown / wanted);
    if (letterbox)
        return " -s 720x" + std::to_string(target.height - 2 * pad) + " -padtop " +
               std::to_string(pad) + " -padbottom " + std::to_string(pad) + " -aspect " +
               target.aspectText + " ";
    return " -s " + std::to_string(target.width - 2 * pad) + "x" + std::to_string(target.height) +
           " -padleft " + std::to_string(pad) + " -padright " + std::to_string(pad) + " -aspect " +
           target.aspectText + " ";
}

// Every quality scales with bicubic, the system encoder's own choice: bilinear and
// bicublin saved no measurable time and cost up to 2 dB against it (bench/quality.sh).
std::string scalerOption(std::uint8_t) {
    return " -sws_flags bicubic";
}

std::string tuningOptions(std::uint8_t quality, std::int64_t videoRateKbits) {
    const bool high = quality != 1 && quality != 2;
    if (high && videoRateKbits > 0 && videoRateKbits < highEffortBelowKbits)
        return " -mbd rd -trellis 1";
    return {};
}

std::string sourcePictureOption(const ILDVDAuthorMovie& movie) {
    const std::string& fields = movie.videoFieldOrder;
    const bool known =
        fields == "progressive" || fields == "tff" || fields == "bff" || fields == "unknown";
    const int rotation = movie.videoRotation;
    if (!known || rotation < 0 || rotation >= 360 || rotation % 90 != 0 ||
        movie.videoFrameRateNum < 0 || movie.videoFrameRateDen < 0)
        return {};
    return " -source_picture " + std::to_string(rotation) + ":" + fields + ":" +
           std::to_string(movie.videoFrameRateNum) + "/" + std::to_string(movie.videoFrameRateDen);
}

unsigned usableProcessors() {
    // Measurements and tests may ask for another machine's count.
    if (const char* told = std::getenv("MAVORA_PROCESSORS"); told && std::atoi(told) > 0)
        return static_cast<unsigned>(std::atoi(told));
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t encodersAtOnce(unsigned processors, std::size_t videos, std::size_t memoryBytes,
                           bool encodeAhead) {
    if (!encodeAhead || processors < 2 || videos < 2)
        return 1;
    std::size_t atOnce = processors;
    if (memoryBytes > 0)
        atOnce = std::min(atOnce, std::max<std::size_t>(1, memoryBytes / encoderMemoryBytes));
    return std::min(atOnce, videos);
}

int encoderProcessors(std::size_t index, std::size_t count, std::size_t atOnce, unsigned processors,
                      std::size_t memoryEncoders) {
    const std::size_t beside = std::max<std::size_t>(
        1, std::min(std::max<std::size_t>(atOnce, 1), count > index ? count - index : 1));
    std::size_t share = std::max<std::size_t>(1, processors / beside);
    // Each piece encoder takes about one processor and encoderMemoryBytes: no more pieces at
    // once than the memory left to this video holds.
    if (memoryEncoders > 0)
        share = std::min(share, std::max<std::size_t>(1, memoryEncoders / beside));
    return static_cast<int>(share);
}

int encoderThreads(std::size_t index, std::size_t count, std::size_t atOnce, unsigned processors) {
    if (atOnce < 2 || count < 2 || (index + 1 >= count && count > atOnce))
        return 0;
    return std::max(1, static_cast<int>(processors / atOnce));
}

std::string streamsOption(const ILDVDAuthorMovie& movie) {
    if (movie.videoStreamIndex < 0)
        return {};
    std::string list = "v" + std::to_string(movie.videoStreamIndex);
    for (const KeptAudio& audio : movie.kept.audio) {
        list += ",a" + std::to_string(audio.sourceIndex) + "=";
        list += audio.copy
                    ? std::string("copy")
                    : "ac3:" + std::to_string(audio.channels) + ":" + std::to_string(audio.bitRate);
    }
    for (const KeptSubtitle& subtitle : movie.kept.subpictures) {
        if (subtitle.source == SubtitleSource::bitmapCopy)
            list += ",s" + std::to_string(subtitle.sourceIndex) + "=copy";
        else if (subtitle.source == SubtitleSource::bitmapConvert)
            list +=
                ",s" + std::to_string(subtitle.sourceIndex) + "=dvdsub" +
                (subtitle.width > 0 && subtitle.height > 0
                     ? ":" + std::to_string(subtitle.width) + "x" + std::to_string(subtitle.height)
                     : "");
    }
    return " -streams " + list;
}

std::int64_t movieAudioBitRate(const ILDVDAuthorMovie& movie) {
    return movie.videoStreamIndex < 0 ? defaultAudioBitRate : keptAudioBitRate(movie.kept);
}

std::string encoderArguments(const ILDVDAuthorMovie& movie, const TargetFormat& target,
                             const std::string& rateText, std::uint8_t quality,
                             const std::string& pipeName, int threads, int processors,
                             FilmPlay film) {
    std::string threadOption = threads > 0 ? " -threads " + std::to_string(threads) : "";
    if (processors > 0)
        threadOption += " -processors " + std::to_string(processors);
    // The shared rate, unless this video's sound needs some of its room.
    const std::int64_t audioBits = movieAudioBitRate(movie);
    const std::int64_t cap = videoRateCapFor(audioBits) / 1024;
    const std::string rate =
        std::atoll(rateText.c_str()) > cap ? std::to_string(cap) + "k" : rateText;
    return "-i " + quoteArgument(movie.filePath()) + " " + target.targetOption + " " + " -b " +
           rate + videoCeilingOption(audioBits) + " -ab 320k" + scalerOption(quality) +
           tuningOptions(quality, std::atoll(rate.c_str())) +
           sizeOptions(target, movie.videoWidth, movie.videoHeight, movie.videoAspectRatio) +
           sourcePictureOption(movie) + streamsOption(movie) + filmOption(film) + threadOption +
           " " + pipeName;
}

} // namespace mavora
