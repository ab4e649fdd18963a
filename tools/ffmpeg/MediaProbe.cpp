/*
 * Opens a media file with libavformat, gathers facts about its main picture, its sound and
 * subtitle streams and its chapters, and turns them into text lines. probeMedia drives the work:
 * it turns away special files, opens the input, captures the printed description, chooses a video
 * stream and fills a VideoFacts. A failure on the way returns early with error set and isVideo
 * still false, which infoLines answers with no lines. Where time stamps may jump, packets are read
 * again to correct the duration, once all else has been taken from the context. Log capture goes
 * through one shared pointer, set just while the description is printed.
 */
#include "tools/ffmpeg/MediaProbe.h"

#include "platform/Text.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <sys/stat.h>

namespace mavora::tool {

namespace {

// Collects what libavformat logs while the input description is printed.
std::string* capturedLog = nullptr;

// A log callback sees messages of every level, so the level test that the default callback makes
// has to be repeated here.
void captureLog(void*, int level, const char* format, va_list arguments) {
    if (capturedLog == nullptr || level > av_log_get_level())
        return;
    char buffer[4096];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    // vsnprintf returns the length the whole message would have had, not what fitted. A message of
    // 5000 characters leaves 4095 in the buffer, so the length is cut to that before it is used.
    if (length > 0)
        capturedLog->append(buffer,
                            std::min<size_t>(static_cast<size_t>(length), sizeof buffer - 1));
}

// A line break ends a line rather than starting a new one: "a\n\nb\n" gives "a", "" and "b", with
// no empty entry at the end. Empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Today's dump indents stream lines by two blanks; our callers look for four, the way the
// encoder printed them before. The lines under each stream move along with it.
void indentStreamLines(std::vector<std::string>& lines) {
    // Stays set from the first stream line on, so the general lines above the streams keep their
    // indent while stream lines and the indented lines after them move by two.
    bool inStreams = false;
    for (std::string& line : lines) {
        inStreams = inStreams || line.starts_with("  Stream #");
        if (inStreams && line.starts_with("  "))
            line.insert(0, "  ");
    }
}

// The log callback belongs to the whole process, so two threads must not run this at the same
// time. The pointer is set before captureLog is installed and cleared after the default callback
// is back, because it points at a local string that ends with this call.
std::vector<std::string> describeInput(AVFormatContext* context, const std::string& path) {
    std::string text;
    capturedLog = &text;
    av_log_set_callback(captureLog);
    // The path is made printable first: a line break in a file name would otherwise be cut into
    // two lines by splitLines.
    av_dump_format(context, 0, printableName(path).c_str(), 0);
    av_log_set_callback(av_log_default_callback);
    capturedLog = nullptr;
    // The dump arrives as many log messages, some of them parts of a line, so it is split only
    // once all the text is together.
    std::vector<std::string> lines = splitLines(text);
    indentStreamLines(lines);
    return lines;
}

// The stream the encoder would pick: the largest picture, a default stream first; cover
// pictures of audio files are no video.
int chooseVideoStream(const AVFormatContext* context) {
    int best = -1;
    long long bestScore = -1;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        if (codec->codec_type != AVMEDIA_TYPE_VIDEO || codec->width <= 0 || codec->height <= 0 ||
            (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        // The default flag counts as five million pixels. A default 720x576 stream scores 414720 +
        // 5000000 = 5414720 and beats a plain 1920x1080 one with 2073600, but a plain 3840x2160
        // one scores 8294400 and wins over it.
        const long long score = static_cast<long long>(codec->width) * codec->height +
                                ((stream->disposition & AV_DISPOSITION_DEFAULT) ? 5000000LL : 0);
        // A strict comparison, so of two streams with equal scores the one with the lower index
        // stays.
        if (score > bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    return best;
}

// The playing length of a file whose time stamps may jump (a TV recording spliced from
// parts, VOBs put together): the spans of its picture's time stamps between the jumps, read
// from its packets without decoding them. A file is read through only when its size at the
// rate of its first seconds says that it plays for much less than its time stamps span; else
// reading stops there, and nothing is returned (nor when the file cannot be read again).
std::optional<double> playingSecondsAcrossJumps(AVFormatContext* context, int videoIndex,
                                                double spanSeconds) {
    constexpr double jumpSeconds = 2.0;   // far more than pictures lie apart, or reorder
    constexpr double sampleSeconds = 8.0; // enough to know a file's rate
    const std::int64_t fileBytes = avio_size(context->pb);
    // Opening and analysing the input has already moved the read position, so reading goes back to
    // byte 0. A demuxer that cannot seek by bytes ends the attempt here.
    if (fileBytes <= 0 || av_seek_frame(context, -1, 0, AVSEEK_FLAG_BYTE) < 0)
        return std::nullopt;
    const double unit = av_q2d(context->streams[videoIndex]->time_base);
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return std::nullopt;
    bool started = false;
    bool sampled = false;
    std::int64_t partStart = 0;
    std::int64_t latest = 0;
    double played = 0.0;
    double picture = 0.0; // one picture's duration
    while (av_read_frame(context, packet) >= 0) {
        // Decoding times are preferred because they rise from packet to packet, while presentation
        // times go back and forth where pictures are reordered.
        const std::int64_t time = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        if (packet->stream_index == videoIndex && time != AV_NOPTS_VALUE) {
            // A packet that gives no duration leaves the last known one in place.
            if (packet->duration > 0)
                picture = static_cast<double>(packet->duration) * unit;
            if (!started) {
                started = true;
                partStart = latest = time;
            } else if (std::abs(static_cast<double>(time - latest) * unit) > jumpSeconds) {
                // Closes a part at a jump in either direction. The last picture is shown for its
                // own duration too, so that is added: at 25 pictures a second, a part with stamps
                // from 0 to 10 s counts as 10.04 s.
                played += static_cast<double>(latest - partStart) * unit + picture;
                partStart = latest = time;
            } else {
                // The highest stamp is kept, so a picture slightly out of order does not shorten
                // the part.
                latest = std::max(latest, time);
            }
            const double sofar = played + static_cast<double>(latest - partStart) * unit;
            // The test is made once, at the first packet past the sample length whose byte
            // position is known (pos is -1 when it is not). A file that ends before then is simply
            // summed to its end.
            if (!sampled && sofar >= sampleSeconds && packet->pos > 0) {
                sampled = true;
                // Scales the time played so far by the share of the file read. With 8 s in the
                // first 4 MB of a 1000 MB file the estimate is 2000 s. Against a span of 3000 s
                // that is above the limit of 1800 s, so the span stands; against 10000 s the limit
                // is 6000 s and reading goes on.
                if (static_cast<double>(fileBytes) * sofar / static_cast<double>(packet->pos) >
                    0.6 * spanSeconds) {
                    av_packet_free(&packet);
                    return std::nullopt;
                }
            }
        }
        // Each successful read hands over a new reference to packet data, which must be given back
        // before the packet is used again.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (!started)
        return std::nullopt;
    // No jump closes the last part, so its span and final picture are added here.
    return played + static_cast<double>(latest - partStart) * unit + picture;
}

// The container's duration, counted in units of AV_TIME_BASE, goes before the stream's own,
// counted in its time base: 5400000 ticks of 1/90000 are 60 s. A result of 0.0 means that neither
// is known, which probeMedia reports as an error.
double durationSeconds(const AVFormatContext* context, const AVStream* stream) {
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        return static_cast<double>(context->duration) / AV_TIME_BASE;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    return 0.0;
}

// The turn that makes the stored picture upright, as the system encoder computes it from
// the display matrix: the matrix's angle, negated, rounded to whole degrees, in [0, 360).
// Angles that are not a quarter turn are left alone, as the encoder leaves them.
int uprightRotation(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // A display matrix is nine 32-bit numbers; shorter data must not reach
    // av_display_rotation_get, which reads from all of it.
    if (matrix == nullptr || size < 9 * sizeof(int32_t))
        return 0;
    double theta = -std::round(av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix)));
    // A matrix that cannot be turned into an angle gives NaN, which would otherwise run through
    // the arithmetic below.
    if (!std::isfinite(theta))
        return 0;
    // Brings the angle into one turn: for -90, floor(-0.25 + 0.0025) is -1, so 360 is added and
    // the result is 270. An angle of 0 stays 0.
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    // The angle is a whole number by now, so a distance below 1.0 means an exact match: 89.6 was
    // rounded to 90 and counts, 89 does not.
    for (const int quarter : {90, 180, 270})
        if (std::fabs(theta - quarter) < 1.0)
            return quarter;
    return 0;
}

// The second letter of the constants decides, as it names the field displayed first; the first
// letter names the one coded first.
FieldOrder streamFieldOrder(const AVCodecParameters* codec) {
    switch (codec->field_order) {
    case AV_FIELD_PROGRESSIVE:
        return FieldOrder::progressive;
    case AV_FIELD_TT:
    case AV_FIELD_BT:
        return FieldOrder::topFirst;
    case AV_FIELD_BB:
    case AV_FIELD_TB:
        return FieldOrder::bottomFirst;
    default:
        return FieldOrder::unknown;
    }
}

const char* fieldOrderText(FieldOrder order) {
    switch (order) {
    case FieldOrder::progressive:
        return "progressive";
    case FieldOrder::topFirst:
        return "tff";
    case FieldOrder::bottomFirst:
        return "bff";
    default:
        return "unknown";
    }
}

// A tag as a language code: lower-case letters alone, at most three of them ("eng", "fr");
// anything else says nothing.
std::string languageTag(const AVStream* stream) {
    const AVDictionaryEntry* entry = av_dict_get(stream->metadata, "language", nullptr, 0);
    if (entry == nullptr || entry->value == nullptr)
        return {};
    std::string code;
    // "ENG" becomes "eng". "en-US" is refused at the hyphen and "engl" at its fourth letter, so a
    // longer word is never cut down to something that looks like a code.
    for (const char* c = entry->value; *c != '\0'; ++c) {
        const char lower = (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
        if (lower < 'a' || lower > 'z' || code.size() == 3)
            return {};
        code.push_back(lower);
    }
    // A single letter is no language code and counts as no tag.
    return code.size() >= 2 ? code : std::string();
}

// Streams keep the index they have in the container, counted over streams of every type, so the
// numbers in the two lists may have gaps where video or data streams lie between.
void listStreams(const AVFormatContext* context, VideoFacts& facts) {
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        const bool isDefault = (stream->disposition & AV_DISPOSITION_DEFAULT) != 0;
        const bool forced = (stream->disposition & AV_DISPOSITION_FORCED) != 0;
        if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
            AudioStreamFacts audio;
            audio.index = static_cast<int>(i);
            audio.codec = avcodec_get_name(codec->codec_id);
            audio.channels = codec->ch_layout.nb_channels;
            audio.sampleRate = codec->sample_rate;
            audio.bitRate = codec->bit_rate > 0 ? codec->bit_rate : 0;
            audio.language = languageTag(stream);
            audio.isDefault = isDefault;
            audio.forced = forced;
            facts.audio.push_back(std::move(audio));
        } else if (codec->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            SubtitleStreamFacts subtitle;
            subtitle.index = static_cast<int>(i);
            subtitle.codec = avcodec_get_name(codec->codec_id);
            const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->codec_id);
            // A codec without a descriptor counts as text.
            subtitle.bitmap =
                descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_BITMAP_SUB) != 0;
            subtitle.language = languageTag(stream);
            subtitle.isDefault = isDefault;
            subtitle.forced = forced;
            subtitle.width = std::max(0, codec->width);
            subtitle.height = std::max(0, codec->height);
            facts.subtitles.push_back(std::move(subtitle));
        }
    }
    for (unsigned i = 0; i < context->nb_chapters; ++i) {
        const AVChapter* chapter = context->chapters[i];
        ChapterFacts mark;
        // A chapter that starts before time zero is moved to zero.
        mark.startSeconds =
            std::max(0.0, static_cast<double>(chapter->start) * av_q2d(chapter->time_base));
        if (const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0))
            mark.title = title->value;
        facts.chapters.push_back(std::move(mark));
    }
}

// The result is a single word without blanks, because infoLines separates the facts of a stream by
// blanks.
std::string flagsText(bool isDefault, bool forced) {
    if (isDefault && forced)
        return "default+forced";
    return isDefault ? "default" : forced ? "forced" : "none";
}

std::string errorText(int code) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return buffer;
}

// Gives the fewest digits that read back as the same Number, so the type matters: a float of 16/9
// prints as 1.7777778, while the same value widened to double would print many more digits. Like
// fixed below, it uses a point whatever the locale.
template <typename Number> std::string shortest(Number value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string printableName(const std::string& name) {
    return printableText(name);
}

// A path that stat cannot reach also gives an empty answer, so that the attempt to open it
// supplies the actual reason.
std::string notARegularFile(const std::string& path) {
    struct stat status = {};
    if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return {};
    const char* kind = "a special file";
    if (S_ISFIFO(status.st_mode))
        kind = "a FIFO";
    else if (S_ISCHR(status.st_mode))
        kind = "a character device";
    else if (S_ISBLK(status.st_mode))
        kind = "a block device";
    else if (S_ISSOCK(status.st_mode))
        kind = "a socket";
    else if (S_ISDIR(status.st_mode))
        kind = "a folder";
    return std::string("not a regular file: ") + kind;
}

std::string localFileUrl(const std::string& path) {
    // An absolute path starts with a slash, so it cannot be read as a protocol name or an option.
    if (path.starts_with('/'))
        return path;
    return "./" + path;
}

VideoFacts probeMedia(const std::string& path) {
    VideoFacts facts;
    facts.error = notARegularFile(path);
    if (!facts.error.empty())
        return facts;
    AVFormatContext* context = nullptr;
    // When opening fails, libavformat frees the context itself, so that branch closes nothing; the
    // later failures each have to close it.
    int result = avformat_open_input(&context, localFileUrl(path).c_str(), nullptr, nullptr);
    if (result < 0) {
        facts.error = errorText(result);
        return facts;
    }
    // Some formats keep few details in their header, so packets are read here to fill in the codec
    // parameters and durations used below.
    result = avformat_find_stream_info(context, nullptr);
    if (result < 0) {
        facts.error = errorText(result);
        avformat_close_input(&context);
        return facts;
    }
    // Taken before the stream is chosen, so that a file refused for having no video or no duration
    // still carries its description.
    facts.description = describeInput(context, path);

    const int index = chooseVideoStream(context);
    if (index < 0) {
        facts.error = "no video stream";
        avformat_close_input(&context);
        return facts;
    }
    AVStream* stream = context->streams[index];
    facts.durationSeconds = durationSeconds(context, stream);
    if (facts.durationSeconds <= 0.0) {
        facts.error = "unknown duration";
        avformat_close_input(&context);
        return facts;
    }
    facts.isVideo = true;
    facts.videoIndex = index;
    listStreams(context, facts);
    if (const AVDictionaryEntry* tag = av_dict_get(context->metadata, "title", nullptr, 0))
        facts.title = tag->value;
    facts.rotation = uprightRotation(stream);
    facts.fieldOrder = streamFieldOrder(stream->codecpar);
    // The flag also decides whether the packets are read again below. The length found there
    // replaces the span only when it is more than one second shorter.
    facts.timeMayJump = (context->iformat->flags & AVFMT_TS_DISCONT) != 0;
    const bool onItsSide = facts.rotation == 90 || facts.rotation == 270;
    const int storedWidth = stream->codecpar->width;
    const int storedHeight = stream->codecpar->height;
    facts.width = onItsSide ? storedHeight : storedWidth;
    facts.height = onItsSide ? storedWidth : storedHeight;
    // An unknown pixel aspect comes back as 0/1, and is then taken as square.
    AVRational pixelAspect = av_guess_sample_aspect_ratio(context, stream, nullptr);
    if (pixelAspect.num <= 0 || pixelAspect.den <= 0)
        pixelAspect = AVRational{1, 1};
    // A pixel turned on its side shows its height as its width.
    if (onItsSide)
        std::swap(pixelAspect.num, pixelAspect.den);
    // A stored 720x576 picture with pixels of 16:15 gives 720 * 16 / (576 * 15) = 1.333. Turned on
    // its side it is 576x720 with pixels of 15:16, which gives 0.75.
    facts.aspectRatio = static_cast<float>(static_cast<double>(facts.width) * pixelAspect.num /
                                           (static_cast<double>(facts.height) * pixelAspect.den));
    // When the guess gives nothing, the average rate is taken as it stands, so either number can
    // still be 0.
    AVRational rate = av_guess_frame_rate(context, stream, nullptr);
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->avg_frame_rate;
    facts.frameRateNum = rate.num;
    facts.frameRateDen = rate.den;
    // A recording whose time stamps jump plays for the spans between the jumps, which the
    // fit, the chapters and the list must go by; the span of its time stamps holds the gaps.
    if (facts.timeMayJump)
        if (const auto playing = playingSecondsAcrossJumps(context, index, facts.durationSeconds);
            playing && *playing > 0.0 && *playing < facts.durationSeconds - 1.0)
            facts.durationSeconds = *playing;
    // The second reading has moved the context on through its packets, so nothing may take
    // streams' data from it after that. The facts hold their own copies of all strings and stay
    // valid once it is closed.
    avformat_close_input(&context);
    return facts;
}

std::vector<std::string> infoLines(const VideoFacts& facts) {
    if (!facts.isVideo)
        return {};
    const std::string prefix = "ffmpeg info : ";
    // The title is one line: its line breaks and other control characters become blanks.
    std::string title = facts.title;
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would be
    // negative and be blanked as control characters.
    for (char& c : title)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    // The frame rate goes out as two whole numbers, so that a rate such as 30000/1001 stays exact.
    std::vector<std::string> lines = {
        prefix + "videoWidth=" + std::to_string(facts.width),
        prefix + "videoHeight=" + std::to_string(facts.height),
        prefix + "videoAspectRatio=" + shortest(facts.aspectRatio),
        prefix + "videoDuration=" + fixed(facts.durationSeconds, 6),
        prefix + "videoFrameRateNum=" + std::to_string(facts.frameRateNum),
        prefix + "videoFrameRateDen=" + std::to_string(facts.frameRateDen),
        prefix + "videoRotation=" + std::to_string(facts.rotation),
        prefix + "videoFieldOrder=" + fieldOrderText(facts.fieldOrder),
        prefix + "videoTimeMayJump=" + (facts.timeMayJump ? "1" : "0"),
        prefix + "videoStream=" + std::to_string(facts.videoIndex),
    };
    // A title of nothing but blanks, including one made so by the loop above, gets no line.
    if (title.find_first_not_of(' ') != std::string::npos)
        lines.push_back(prefix + "videoTitle=" + title);
    // One line per stream: its index and facts separated by blanks, each fact one word.
    const auto word = [](const std::string& text) { return text.empty() ? "-" : text; };
    // An empty word is written as "-" so that each fact keeps its place in the line:
    // "audioStream=1 ac3 6 48000 448000 - default" is a track without a language.
    for (const AudioStreamFacts& audio : facts.audio)
        lines.push_back(prefix + "audioStream=" + std::to_string(audio.index) + " " +
                        word(audio.codec) + " " + std::to_string(audio.channels) + " " +
                        std::to_string(audio.sampleRate) + " " + std::to_string(audio.bitRate) +
                        " " + word(audio.language) + " " +
                        flagsText(audio.isDefault, audio.forced));
    // Such a line reads "subtitleStream=3 dvd_subtitle bitmap eng none 720x576"; the size is 0x0
    // when the file gives none.
    for (const SubtitleStreamFacts& subtitle : facts.subtitles)
        lines.push_back(prefix + "subtitleStream=" + std::to_string(subtitle.index) + " " +
                        word(subtitle.codec) + " " + (subtitle.bitmap ? "bitmap" : "text") + " " +
                        word(subtitle.language) + " " +
                        flagsText(subtitle.isDefault, subtitle.forced) + " " +
                        std::to_string(subtitle.width) + "x" + std::to_string(subtitle.height));
    // The title last: it is the rest of the line, with its control characters made visible.
    for (const ChapterFacts& chapter : facts.chapters)
        lines.push_back(prefix + "chapter=" + fixed(chapter.startSeconds, 3) + " " +
                        printableName(chapter.title));
    // The number of lines varies with the title, streams and chapters, so a fixed last line shows
    // where they stop.
    lines.push_back(prefix + "end");
    return lines;
}

} // namespace mavora::tool
