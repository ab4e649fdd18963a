/*
 * Picks the subtitle streams that must be redrawn for the disc, carries that choice through a
 * command line and back, and does the redrawing. Bitmaps are decoded, scaled onto the disc's
 * frame, reduced to a few colours, encoded as DVD subtitles and written as NUT to standard output.
 * Converter::open() prepares every stream before run() reads packets. Each track holds its latest
 * subtitle back until the next one, or the end of the input, settles how long it is shown. Times
 * are microseconds on the source's clock until write() moves them to the disc's.
 */
#include "tools/ffmpeg/SubtitleConverter.h"

#include "tools/ffmpeg/MediaProbe.h"

#include "platform/SubpicturePalette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace mavora::tool {

namespace {

// The size is filled in even when the answer is false: any target but "ntsc-dvd" gets 720x576.
// That is why subtitleConversion() can leave the result unread.
bool frameSize(const std::string& target, int& width, int& height) {
    width = 720;
    height = target == "ntsc-dvd" ? 480 : 576;
    return target == "pal-dvd" || target == "ntsc-dvd";
}

// A subtitle with no end of its own ends this long after it starts when no other follows.
constexpr std::int64_t unendedMicroseconds = 5'000'000;

} // namespace

bool convertedByUs(const StreamPick& pick, const EncodeRequest& request, double speed) {
    int width = 0;
    int height = 0;
    if (pick.kind != StreamPick::Kind::subtitle || !frameSize(request.target, width, height))
        return false;
    // These two reasons hold whatever the action is, so even a stream picked for copying is
    // converted.
    if (soundMustBeEncoded(speed) || pick.otherColours)
        return true;
    // A stream whose canvas already has the disc's size needs no scaling and is not taken over for
    // its size.
    return pick.action == StreamPick::Action::convert &&
           (pick.canvasWidth != width || pick.canvasHeight != height);
}

SubtitleConversion subtitleConversion(const EncodeRequest& request, double speed) {
    SubtitleConversion conversion;
    conversion.input = request.input;
    int width = 0;
    int height = 0;
    frameSize(request.target, width, height);
    conversion.area =
        pictureArea(width, height, request.scaledWidth, request.scaledHeight, request.padLeft,
                    request.padTop, request.padRight, request.padBottom);
    conversion.speed = speed;
    // The order of the request is kept, and open() creates its output streams in the same order.
    for (const StreamPick& pick : request.streams)
        if (convertedByUs(pick, request, speed))
            conversion.streams.push_back({pick.index, pick.canvasWidth, pick.canvasHeight});
    return conversion;
}

// Gives exactly 16 colours or none: a missing line, a bad entry or another count makes the result
// empty.
std::vector<std::uint32_t> vobSubPalette(const std::string& codecData) {
    std::vector<std::uint32_t> palette;
    size_t at = codecData.find("palette:");
    if (at == std::string::npos)
        return palette;
    at += 8;
    // npos is the largest value, so the minimum turns "no line end" into the end of the text.
    const size_t end = std::min(codecData.find('\n', at), codecData.size());
    const std::string line = codecData.substr(at, end - at);
    // Up to 17 entries are read, so that a list that is too long shows in the count and is refused
    // at the end. A single comma after the last colour does no harm, because the loop stops there.
    for (size_t start = 0; start < line.size() && palette.size() <= 16;) {
        const size_t comma = std::min(line.find(',', start), line.size());
        const std::string item = line.substr(start, comma - start);
        const size_t first = item.find_first_not_of(" \t\r");
        const size_t last = item.find_last_not_of(" \t\r");
        if (first == std::string::npos)
            return {};
        const std::string hex = item.substr(first, last - first + 1);
        // Exactly six hex digits pass, so stoul below can neither throw nor overflow.
        if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return {};
        palette.push_back(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
        start = comma + 1;
    }
    return palette.size() == 16 ? palette : std::vector<std::uint32_t>{};
}

// Has to run before convertedByUs(), which reads the otherColours it sets. The file is not opened
// when no subtitle is copied.
void markOtherColours(EncodeRequest& request) {
    const bool copiesDvdSubtitles =
        std::any_of(request.streams.begin(), request.streams.end(), [](const StreamPick& pick) {
            return pick.kind == StreamPick::Kind::subtitle &&
                   pick.action == StreamPick::Action::copy;
        });
    if (!copiesDvdSubtitles)
        return;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, localFileUrl(request.input).c_str(), nullptr, nullptr) < 0)
        return; // the encode says what is wrong with the file
    const std::vector<std::uint32_t> disc(subpicturePalette.begin(), subpicturePalette.end());
    for (StreamPick& pick : request.streams) {
        // The file is opened without probing its packets, so a stream that opening alone does not
        // list is skipped and keeps its mark.
        if (pick.kind != StreamPick::Kind::subtitle || pick.action != StreamPick::Action::copy ||
            pick.index < 0 || pick.index >= static_cast<int>(input->nb_streams))
            continue;
        const AVCodecParameters& codec = *input->streams[pick.index]->codecpar;
        if (codec.codec_id != AV_CODEC_ID_DVD_SUBTITLE || !codec.extradata)
            continue;
        // The length is passed along because the codec data is counted bytes, not a terminated
        // string.
        const std::vector<std::uint32_t> own =
            vobSubPalette(std::string(reinterpret_cast<const char*>(codec.extradata),
                                      static_cast<size_t>(codec.extradata_size)));
        // A palette that is absent or unreadable does not count as different; one that differs in
        // a single colour does.
        pick.otherColours = !own.empty() && own != disc;
    }
    avformat_close_input(&input);
}

// Names the format that Converter::open() writes, so the reader of the pipe need not guess it.
std::vector<std::string> convertedSubtitlesInput() {
    return {"-f", "nut", "-i", "pipe:" + std::to_string(convertedSubtitlesDescriptor)};
}

// The order and form here must match readConverterArguments(), which takes the list without the
// program name. Example after the input: "-subtitle_pictures", "720x576", "0,72,720x432",
// "1.000000000", "3=1920x1080,5=720x480".
std::vector<std::string> converterArguments(const std::string& program,
                                            const SubtitleConversion& conversion) {
    const PictureArea& area = conversion.area;
    char speed[32];
    // Nine decimals keep a ratio such as 25/24 close enough that times do not drift over a whole
    // film.
    std::snprintf(speed, sizeof speed, "%.9f", conversion.speed);
    std::string streams;
    for (const SubtitleConversion::Stream& stream : conversion.streams)
        streams += (streams.empty() ? "" : ",") + std::to_string(stream.index) + "=" +
                   std::to_string(stream.canvasWidth) + "x" + std::to_string(stream.canvasHeight);
    return {program,
            "-i",
            conversion.input,
            "-subtitle_pictures",
            std::to_string(area.frameWidth) + "x" + std::to_string(area.frameHeight),
            std::to_string(area.x) + "," + std::to_string(area.y) + "," +
                std::to_string(area.width) + "x" + std::to_string(area.height),
            speed,
            streams};
}

// The reverse of converterArguments(). Anything malformed gives no conversion at all rather than a
// partly filled one.
std::optional<SubtitleConversion>
readConverterArguments(const std::vector<std::string>& arguments) {
    if (arguments.size() != 7 || arguments[0] != "-i" || arguments[2] != "-subtitle_pictures")
        return std::nullopt;
    SubtitleConversion conversion;
    conversion.input = arguments[1];
    PictureArea& area = conversion.area;
    // A frame of size 0 is refused. The canvas of a stream is not tested for 0 below, because
    // discPictures() has a fallback for an unknown canvas.
    if (!readPictureSize(arguments[3], area.frameWidth, area.frameHeight) || area.frameWidth == 0 ||
        area.frameHeight == 0)
        return std::nullopt;
    int consumed = 0;
    // %n stores how many characters were read and is not part of the count of 4; comparing it with
    // the length refuses trailing text, as in "0,0,720x576abc".
    if (std::sscanf(arguments[4].c_str(), "%d,%d,%dx%d%n", &area.x, &area.y, &area.width,
                    &area.height, &consumed) != 4 ||
        consumed != static_cast<int>(arguments[4].size()) || area.width <= 0 || area.height <= 0)
        return std::nullopt;
    char* end = nullptr;
    conversion.speed = std::strtod(arguments[5].c_str(), &end);
    // Text after the number is refused. Written as a negation, the range test also turns away a
    // NaN, and empty text fails it as 0.
    if (*end != 0 || !(conversion.speed > 0.5 && conversion.speed < 2.0))
        return std::nullopt;
    const std::string& list = arguments[6];
    // Running up to and including the end makes an empty list, or a comma at the end, yield an
    // empty item, which is then refused.
    for (size_t start = 0; start <= list.size();) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, comma - start);
        const size_t equals = item.find('=');
        SubtitleConversion::Stream stream;
        // The part before the equals sign must be one to four digits, so atoi below cannot
        // overflow.
        if (equals == std::string::npos || equals == 0 || equals > 4 ||
            item.find_first_not_of("0123456789") != equals ||
            !readPictureSize(item.substr(equals + 1), stream.canvasWidth, stream.canvasHeight))
            return std::nullopt;
        stream.index = std::atoi(item.substr(0, equals).c_str());
        conversion.streams.push_back(stream);
        start = comma + 1;
    }
    if (conversion.streams.empty())
        return std::nullopt;
    return conversion;
}

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct OutputCloser {
    void operator()(AVFormatContext* context) const {
        // Freeing an output context does not close its file, so the I/O context is closed first.
        if (context && context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A subtitle made ready for the disc, waiting for its end.
struct Shown {
    // May lie before the source's start; write() trims what does.
    std::int64_t start = 0; // microseconds, on the source's clock
    std::int64_t end = -1;  // -1: not known yet
    std::vector<IndexedPicture> pictures;
    bool forced = false; // shown even with subtitles off
};

// One converted stream: its decoder, its encoder and the subtitle it shows.
struct Track {
    SubtitleConversion::Stream stream;
    std::unique_ptr<AVCodecContext, CodecCloser> decoder;
    std::unique_ptr<AVCodecContext, CodecCloser> encoder;
    // Owned by the output context, not by the track.
    AVStream* output = nullptr;
    // At most one subtitle waits per track; finish() empties this before the next is stored.
    std::optional<Shown> shown;
};

// Made for a single run() and refers to the conversion, which must outlive it.
class Converter {
public:
    explicit Converter(const SubtitleConversion& conversion) : conversion_(conversion) {}

    // Returns the exit status: 0, or 1 after fail() has printed the reason.
    int run() {
        if (!open())
            return 1;
        std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
        while (true) {
            const int read = av_read_frame(input_.get(), packet.get());
            if (read == AVERROR_EOF)
                break;
            if (read < 0)
                return fail(nullptr, "cannot read it: " + errorText(read));
            Track* track = trackOf(packet->stream_index);
            // Packets of streams that are not converted are passed over, should the input still
            // deliver some.
            const bool ok = !track || decode(*track, packet.get());
            // Released before the result is looked at, so the packet is let go on failure too.
            av_packet_unref(packet.get());
            if (!ok)
                return 1;
        }
        // No subtitle follows the last one of a track; -1 tells finish() to use its own end or the
        // default length.
        for (Track& track : tracks_)
            if (track.shown && !finish(track, -1))
                return 1;
        // The trailer also writes out packets the muxer still holds for interleaving; the flush
        // after it empties the I/O buffer into the pipe.
        const int ended = av_write_trailer(output_.get());
        if (ended < 0)
            return fail(nullptr, "cannot write the subtitles: " + errorText(ended));
        avio_flush(output_->pb);
        return 0;
    }

private:
    // The result of 1 serves run() directly, while functions returning bool add ", false". Without
    // a track the message speaks of the file's subtitles as a whole.
    int fail(const Track* track, const std::string& reason) {
        const std::string what =
            track ? "subtitle stream " + std::to_string(track->stream.index) + " of "
                  : std::string("the picture subtitles of ");
        std::fprintf(stderr, "ffmpeg: cannot convert %s%s: %s\n", what.c_str(),
                     printableName(conversion_.input).c_str(), printableName(reason).c_str());
        return 1;
    }

    // The order matters: output streams can only be added before the header is written, their
    // parameters come from opened encoders, and the first packet may only follow the header.
    bool open() {
        AVFormatContext* input = nullptr;
        int status =
            avformat_open_input(&input, localFileUrl(conversion_.input).c_str(), nullptr, nullptr);
        if (status < 0)
            return fail(nullptr, "cannot open it: " + errorText(status)), false;
        input_.reset(input);
        if ((status = avformat_find_stream_info(input, nullptr)) < 0)
            return fail(nullptr, "cannot read it: " + errorText(status)), false;
        // The zero point of the output's times; a source that does not state its start counts as
        // starting at 0.
        start_ = input->start_time == AV_NOPTS_VALUE ? 0 : input->start_time;
        AVFormatContext* output = nullptr;
        avformat_alloc_output_context2(&output, nullptr, "nut", nullptr);
        if (!output)
            return fail(nullptr, "no NUT writer"), false;
        output_.reset(output);
        if ((status = avio_open(&output->pb, "pipe:1", AVIO_FLAG_WRITE)) < 0)
            return fail(nullptr, "cannot write to the encoder: " + errorText(status)), false;
        const AVCodec* dvdEncoder = avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
        for (const SubtitleConversion::Stream& stream : conversion_.streams) {
            // The reference is good for this turn of the loop only, as the next emplace_back may
            // move the tracks.
            Track& track = tracks_.emplace_back();
            // Set before the first check, since fail() names the stream by this index.
            track.stream = stream;
            if (stream.index < 0 || stream.index >= static_cast<int>(input->nb_streams) ||
                input->streams[stream.index]->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE)
                return fail(&track, "no such subtitle stream"), false;
            const AVStream* source = input->streams[stream.index];
            const AVCodec* decoder = avcodec_find_decoder(source->codecpar->codec_id);
            if (!decoder)
                return fail(&track, "no decoder for it"), false;
            track.decoder.reset(avcodec_alloc_context3(decoder));
            avcodec_parameters_to_context(track.decoder.get(), source->codecpar);
            // Without it the decoder cannot turn packet times into the subtitle's own time in
            // microseconds.
            track.decoder->pkt_timebase = source->time_base;
            if ((status = avcodec_open2(track.decoder.get(), decoder, nullptr)) < 0)
                return fail(&track, "cannot decode it: " + errorText(status)), false;
            if (!dvdEncoder)
                return fail(&track, "no DVD subtitle encoder"), false;
            track.encoder.reset(avcodec_alloc_context3(dvdEncoder));
            track.encoder->width = conversion_.area.frameWidth;
            track.encoder->height = conversion_.area.frameHeight;
            track.encoder->time_base = {1, 90000};
            AVDictionary* options = nullptr;
            // The encoder is given the disc's own palette, so the colours it refers to are the
            // ones the disc shows.
            av_dict_set(&options, "palette", subpicturePaletteText(',').c_str(), 0);
            // Makes the encoder keep the number of picture rows even, which some players need.
            av_dict_set(&options, "even_rows_fix", "1", 0);
            status = avcodec_open2(track.encoder.get(), dvdEncoder, &options);
            // Frees the entries that opening the encoder did not take.
            av_dict_free(&options);
            if (status < 0)
                return fail(&track, "cannot encode DVD subtitles: " + errorText(status)), false;
            track.output = avformat_new_stream(output, nullptr);
            avcodec_parameters_from_context(track.output->codecpar, track.encoder.get());
            track.output->time_base = {1, 90000};
            // Carries over tags such as the language.
            av_dict_copy(&track.output->metadata, source->metadata, 0);
        }
        // Added after the converted streams, so that those keep the indexes 0, 1, 2 and so on in
        // the conversion's order.
        clock_ = avformat_new_stream(output, nullptr);
        // Without a track there would be no encoder to take the parameters from in the next step.
        if (!clock_ || tracks_.empty())
            return fail(nullptr, "out of memory"), false;
        avcodec_parameters_from_context(clock_->codecpar, tracks_.front().encoder.get());
        clock_->time_base = {1, 90000};
        // Only the converted streams are read: the others' packets are skipped unread.
        for (unsigned i = 0; i < input->nb_streams; ++i)
            if (!trackOf(static_cast<int>(i)))
                input->streams[i]->discard = AVDISCARD_ALL;
        if ((status = avformat_write_header(output, nullptr)) < 0)
            return fail(nullptr, "cannot write the subtitles: " + errorText(status)), false;
        // The system encoder dates the source from its start, and a pipe from its own first
        // packet when it finds one (from a pipe it may not): the pipe's times are the source's
        // less its start, and its last stream (which nobody maps) holds an empty picture at 0,
        // so that both clocks agree either way. In a stream of its own it cannot share the
        // multiplexer's first subpicture packet with an early subtitle, which would then be
        // shown at 0.
        IndexedPicture nothing;
        // A 2x2 picture whose four pixels all use index 0, a colour with alpha 0, so nothing of it
        // can be seen.
        nothing.width = 2;
        nothing.height = 2;
        nothing.indices.assign(4, 0);
        nothing.palette = {0, 0xff000000u};
        // Starting at start_ puts the packet at 0 on the disc's clock. The length of 1 keeps
        // write() from dropping it as already over, and is raised there to a millisecond.
        if (!tracks_.empty() && !write(tracks_.front(), start_, 1, {nothing}, false, clock_))
            return false;
        return true;
    }

    // Null means that the stream is not converted; open() uses this to choose what to discard,
    // run() to skip packets.
    Track* trackOf(int streamIndex) {
        for (Track& track : tracks_)
            if (track.stream.index == streamIndex)
                return &track;
        return nullptr;
    }

    bool decode(Track& track, AVPacket* packet) {
        AVSubtitle subtitle = {};
        int got = 0;
        const int status = avcodec_decode_subtitle2(track.decoder.get(), &subtitle, &got, packet);
        if (status < 0 || !got) {
            // A damaged packet loses its subtitle, not the film.
            return true;
        }
        // take() copies the pixels and times it needs, so the decoded subtitle can be freed right
        // after it.
        const bool ok = take(track, subtitle, packet);
        avsubtitle_free(&subtitle);
        return ok;
    }

    // A decoded subtitle ends the one shown before it and shows its own pictures.
    bool take(Track& track, const AVSubtitle& subtitle, const AVPacket* packet) {
        std::int64_t pts = subtitle.pts;
        // The packet's own time steps in when the decoder gives none; it is counted in the
        // stream's time base and has to be brought to microseconds.
        if (pts == AV_NOPTS_VALUE && packet->pts != AV_NOPTS_VALUE)
            pts = av_rescale_q(packet->pts, input_->streams[packet->stream_index]->time_base,
                               AV_TIME_BASE_Q);
        // A subtitle without any time cannot be placed and is left out; the one before it stays
        // on.
        if (pts == AV_NOPTS_VALUE)
            return true;
        // Display times are milliseconds after pts: pts 10,000,000 with a start of 500 gives
        // 10,500,000.
        const std::int64_t start = pts + std::int64_t{subtitle.start_display_time} * 1000;
        // Happens before the new pictures are looked at, so a subtitle with no pictures, which
        // some formats send to clear the screen, still ends the one before.
        if (track.shown && !finish(track, start))
            return false;
        Shown shown;
        shown.start = start;
        // The largest value means that the end is unknown; like an end that is not after the
        // start, it leaves shown.end at -1.
        if (subtitle.end_display_time != UINT32_MAX &&
            subtitle.end_display_time > subtitle.start_display_time)
            shown.end = pts + std::int64_t{subtitle.end_display_time} * 1000;
        shown.pictures = discPictures(track, subtitle);
        // One forced picture makes the whole subtitle forced, because its pictures are written
        // together in one packet.
        for (unsigned r = 0; r < subtitle.num_rects; ++r)
            shown.forced = shown.forced || (subtitle.rects[r]->flags & AV_SUBTITLE_FLAG_FORCED);
        if (!shown.pictures.empty())
            track.shown = std::move(shown);
        return true;
    }

    // The subtitle's pictures on the disc's frame in at most three colours.
    std::vector<IndexedPicture> discPictures(const Track& track, const AVSubtitle& subtitle) {
        int canvasWidth = track.stream.canvasWidth;
        int canvasHeight = track.stream.canvasHeight;
        // When the request does not know the canvas, the size the decoder reports is used, which
        // may be 0 as well.
        if (canvasWidth <= 0 || canvasHeight <= 0) {
            canvasWidth = track.decoder->width;
            canvasHeight = track.decoder->height;
        }
        const PictureArea& frame = conversion_.area;
        // Pictures of the disc's own frame (or of a canvas nobody knows) stay where they are.
        PictureArea area = frame;
        if (canvasWidth <= 0 || canvasHeight <= 0 ||
            (canvasWidth == frame.frameWidth && canvasHeight == frame.frameHeight)) {
            canvasWidth = frame.frameWidth;
            canvasHeight = frame.frameHeight;
            // The area becomes the whole frame at 0,0, as large as the canvas, so the pictures are
            // neither moved nor resized.
            area = {frame.frameWidth, frame.frameHeight, 0, 0, frame.frameWidth, frame.frameHeight};
        }
        // The colours of all pictures are gathered into one palette with a use count for each,
        // since one choice of colours has to serve the whole subtitle.
        std::vector<std::uint32_t> palette;
        std::vector<std::uint64_t> uses;
        std::vector<RgbaPicture> scaled;
        for (unsigned r = 0; r < subtitle.num_rects; ++r) {
            const AVSubtitleRect& rect = *subtitle.rects[r];
            // Passes over text subtitles and pictures without pixels or colours.
            if (rect.type != SUBTITLE_BITMAP || rect.w <= 0 || rect.h <= 0 || !rect.data[0] ||
                !rect.data[1] || rect.nb_colors <= 0)
                continue;
            const auto* colours = reinterpret_cast<const std::uint32_t*>(rect.data[1]);
            // Where this picture's colours begin in the joint palette: after a first picture with
            // 16 colours, index 3 of the second is counted at 19.
            const size_t first = palette.size();
            palette.insert(palette.end(), colours, colours + rect.nb_colors);
            uses.resize(palette.size(), 0);
            RgbaPicture picture;
            picture.x = rect.x;
            picture.y = rect.y;
            picture.width = rect.w;
            picture.height = rect.h;
            picture.pixels.resize(static_cast<size_t>(rect.w) * rect.h);
            for (int y = 0; y < rect.h; ++y)
                for (int x = 0; x < rect.w; ++x) {
                    // Rows are linesize apart, which may be more than the width.
                    const int index = rect.data[0][static_cast<size_t>(y) * rect.linesize[0] + x];
                    // An index beyond the palette becomes a fully transparent pixel and is not
                    // counted, instead of reading past the colours.
                    const bool known = index < rect.nb_colors;
                    picture.pixels[static_cast<size_t>(y) * rect.w + x] =
                        known ? colours[index] : 0;
                    if (known)
                        ++uses[first + index];
                }
            // Scaling works on full colours; the reduction to the chosen few comes after it, once
            // the counts of every picture are in.
            scaled.push_back(scaleOntoFrame(picture, canvasWidth, canvasHeight, area));
        }
        const std::vector<std::uint32_t> chosen = chooseColours(palette, uses);
        std::vector<IndexedPicture> pictures;
        // Without any colour there is nothing to show, and take() then stores no subtitle.
        if (chosen.empty())
            return pictures;
        for (const RgbaPicture& picture : scaled)
            if (picture.width > 0 && picture.height > 0)
                pictures.push_back(reduceColours(picture, chosen));
        return pictures;
    }

    // Writes the shown subtitle with its end: `next` (the next subtitle's start) unless its
    // own end comes first; without either, a few seconds.
    bool finish(Track& track, std::int64_t next) {
        // Taken out first, so the track is empty whatever happens below.
        Shown shown = std::move(*track.shown);
        track.shown.reset();
        std::int64_t end = shown.end;
        // A subtitle from 10 s with its own end at 14 s stops at 12 s when the next starts there;
        // without a next one it lasts until 14 s.
        if (next >= 0 && (end < 0 || next < end))
            end = next;
        if (end < 0)
            end = shown.start + unendedMicroseconds;
        // Another subtitle at the same time or earlier leaves this one no time on screen, so it is
        // skipped without an error.
        if (end <= shown.start)
            return true;
        return write(track, shown.start, end - shown.start, shown.pictures, shown.forced);
    }

    // Encodes pictures shown from `start` for `length` (microseconds, the source's clock), at
    // the disc's time from the source's start. What ends before the source starts is dropped.
    bool write(Track& track, std::int64_t start, std::int64_t length,
               const std::vector<IndexedPicture>& pictures, bool forced = false,
               AVStream* into = nullptr) {
        // open() passes the clock stream here; other calls write to the track's own stream.
        if (!into)
            into = track.output;
        if (start + length <= start_)
            return true;
        // With the source starting at 1,000,000, a subtitle at 800,000 lasting 500,000 is shown
        // from 1,000,000 for the remaining 300,000.
        if (start < start_) {
            length -= start_ - start;
            start = start_;
        }
        const double speed = conversion_.speed;
        // At speed 1.25, what lies 10 s after the source's start comes at 8 s on the disc.
        const auto discStart = static_cast<std::int64_t>(std::llround((start - start_) / speed));
        // At least a millisecond, because the encoder is given whole milliseconds and a shorter
        // length would become 0.
        const std::int64_t discLength = std::max<std::int64_t>(1000, std::llround(length / speed));
        // Sized once, so the pointers to its elements collected below stay valid.
        std::vector<AVSubtitleRect> rects(pictures.size());
        std::vector<AVSubtitleRect*> pointers;
        // Keeps the padded colours alive until the encoder has run. When the outer vector grows,
        // the inner ones are moved with their buffers, so the addresses stored in the pictures
        // still hold.
        std::vector<std::vector<std::uint32_t>> palettes;
        for (size_t i = 0; i < pictures.size(); ++i) {
            const IndexedPicture& picture = pictures[i];
            AVSubtitleRect& rect = rects[i];
            rect.x = picture.x;
            rect.y = picture.y;
            rect.w = picture.width;
            rect.h = picture.height;
            rect.type = SUBTITLE_BITMAP;
            rect.flags = forced ? AV_SUBTITLE_FLAG_FORCED : 0;
            rect.nb_colors = static_cast<int>(picture.palette.size());
            rect.data[0] = const_cast<std::uint8_t*>(picture.indices.data());
            rect.linesize[0] = picture.width;
            palettes.push_back(picture.palette);
            // A DVD subpicture has four colours; missing ones are filled with transparent entries,
            // while nb_colors keeps the real count.
            palettes.back().resize(4, 0);
            rect.data[1] = reinterpret_cast<std::uint8_t*>(palettes.back().data());
            pointers.push_back(&rect);
        }
        AVSubtitle subtitle = {};
        subtitle.num_rects = static_cast<unsigned>(pointers.size());
        // Borrowed from the local vectors, so this subtitle must not be handed to
        // avsubtitle_free().
        subtitle.rects = pointers.data();
        subtitle.pts = discStart;
        subtitle.start_display_time = 0;
        subtitle.end_display_time = static_cast<std::uint32_t>(discLength / 1000);
        const int size = avcodec_encode_subtitle(track.encoder.get(), encoded_.data(),
                                                 static_cast<int>(encoded_.size()), &subtitle);
        if (size < 0)
            return fail(&track, "cannot encode a subtitle: " + errorText(size)), false;
        // Nothing was encoded, so no packet is written.
        if (size == 0)
            return true;
        std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
        if (av_new_packet(packet.get(), size) < 0)
            return fail(&track, "out of memory"), false;
        std::memcpy(packet->data, encoded_.data(), static_cast<size_t>(size));
        packet->stream_index = into->index;
        // The stream's time base is read here, not assumed, because writing the header may have
        // changed the one set in open(). At 1/90000, 8,000,000 microseconds become 720,000.
        packet->pts = av_rescale_q(discStart, AV_TIME_BASE_Q, into->time_base);
        // Subtitles are not reordered, so both times are the same.
        packet->dts = packet->pts;
        packet->duration = av_rescale_q(discLength, AV_TIME_BASE_Q, into->time_base);
        // The muxer takes over the packet's data and leaves it blank; the shell is then freed by
        // its owner.
        const int status = av_interleaved_write_frame(output_.get(), packet.get());
        if (status < 0)
            return fail(&track, "cannot write to the encoder: " + errorText(status)), false;
        return true;
    }

    const SubtitleConversion& conversion_;
    std::unique_ptr<AVFormatContext, FormatCloser> input_;
    std::unique_ptr<AVFormatContext, OutputCloser> output_;
    // In the order of the conversion's streams, which is also the order of the output streams
    // before the clock.
    std::vector<Track> tracks_;
    AVStream* clock_ = nullptr; // the stream that dates the pipe
    // A subpicture packet as the encoder writes it: far more than a DVD's largest (53 220).
    std::vector<std::uint8_t> encoded_ = std::vector<std::uint8_t>(1 << 20);
    std::int64_t start_ = 0; // the source's start, microseconds
};

} // namespace

// Runs one conversion and returns its exit status. Standard output carries the NUT stream, and the
// libraries are limited to error messages.
int convertSubtitles(const SubtitleConversion& conversion) {
    av_log_set_level(AV_LOG_ERROR);
    return Converter(conversion).run();
}

} // namespace mavora::tool
