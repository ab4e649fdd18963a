#include "tools/ffmpeg/EncodeRequest.h"

#include "tools/ffmpeg/MediaProbe.h"
#include "tools/ffmpeg/SubtitleConverter.h"

#include "platform/SubpicturePalette.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

namespace mavora::tool {

namespace {

constexpr int largestPicture = 16384;

// The rate of a track listed as copied that must be encoded after all (a film's sped-up
// sound): the most a DVD's AC-3 may carry, as a copied track may have had.
constexpr int copiedSoundReencodeRate = 448000;

// The rate control's first guess of a picture's complexity (see systemEncoderArguments).
const std::string firstFramesComplexity = "100";

std::optional<int> readNumber(const std::string& text) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// More threads than this are a mistake, not a machine.
constexpr int maximumThreads = 64;
// Nor more processors than this.
constexpr int maximumProcessors = 4096;

// A picture dimension or border: a number no larger than the largest picture.
std::optional<int> readCount(const std::string& text) {
    const auto value = readNumber(text);
    if (!value || *value > largestPicture)
        return std::nullopt;
    return value;
}

// "720x432" into its width and height.
bool readSize(const std::string& text, int& width, int& height) {
    return readPictureSize(text, width, height) && width > 0 && height > 0;
}

ParsedRequest failure(std::string message) {
    return {std::nullopt, std::move(message)};
}

// The MPEG-2 encoder's tuning options that a quality may ask for, and the characters their
// values may hold: numbers, names such as "rd", or a matrix of numbers joined by commas.
enum class TuningValue { number, name, matrix };
const std::map<std::string, TuningValue>& tuningOptions() {
    static const std::map<std::string, TuningValue> options = {
        {"-trellis", TuningValue::number},
        {"-mbd", TuningValue::name},
        {"-dc", TuningValue::number},
        {"-bf", TuningValue::number},
        {"-g", TuningValue::number},
        {"-cmp", TuningValue::name},
        {"-subcmp", TuningValue::name},
        {"-precmp", TuningValue::name},
        {"-mbcmp", TuningValue::name},
        {"-last_pred", TuningValue::number},
        {"-dia_size", TuningValue::number},
        {"-motion_est", TuningValue::name},
        {"-b_strategy", TuningValue::number},
        {"-brd_scale", TuningValue::number},
        {"-intra_vlc", TuningValue::number},
        {"-non_linear_quant", TuningValue::number},
        {"-qmin", TuningValue::number},
        {"-qcomp", TuningValue::number},
        {"-mpv_flags", TuningValue::name},
        {"-intra_matrix", TuningValue::matrix},
        {"-inter_matrix", TuningValue::matrix},
    };
    return options;
}

bool validTuningValue(TuningValue kind, const std::string& value) {
    if (value.empty() || value.size() > 1000 || value.starts_with('-'))
        return false;
    std::string allowed = "0123456789.";
    if (kind == TuningValue::name)
        allowed += "abcdefghijklmnopqrstuvwxyz_+";
    else if (kind == TuningValue::matrix)
        allowed += ",";
    return value.find_first_not_of(allowed) == std::string::npos;
}

// Fields per second of the disc's standard; 0 for a target we do not know.
double targetFieldRate(const std::string& target) {
    if (target == "pal-dvd")
        return 50.0;
    if (target == "ntsc-dvd")
        return 60000.0 / 1001.0;
    return 0.0;
}

const char* parityName(FieldOrder order) {
    return order == FieldOrder::bottomFirst ? "bff" : "tff";
}

// The filter that turns the stored picture upright, as the system encoder's own automatic
// rotation would.
std::string uprightFilter(int rotation) {
    switch (rotation) {
    case 90:
        return "transpose=clock";
    case 180:
        return "hflip,vflip";
    case 270:
        return "transpose=cclock";
    default:
        return {};
    }
}

void appendFilter(std::string& chain, const std::string& filter) {
    if (filter.empty())
        return;
    if (!chain.empty())
        chain += ",";
    chain += filter;
}

} // namespace

ParsedRequest parseEncodeRequest(const std::vector<std::string>& arguments) {
    EncodeRequest request;
    std::map<std::string, std::string*> texts = {
        {"-i", &request.input},
        {"-target", &request.target},
        {"-b", &request.videoRate},
        {"-b:v", &request.videoRate},
        {"-maxrate", &request.peakRate},
        {"-muxrate", &request.muxRate},
        {"-ab", &request.audioRate},
        {"-b:a", &request.audioRate},
        {"-sws_flags", &request.scaler},
        {"-aspect", &request.aspect},
        {"-source_picture", &request.sourcePicture},
    };
    std::string streams;
    texts["-streams"] = &streams;
    std::map<std::string, int*> pads = {
        {"-padtop", &request.padTop},
        {"-padbottom", &request.padBottom},
        {"-padleft", &request.padLeft},
        {"-padright", &request.padRight},
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-y" || argument == "-nostdin")
            continue;
        if (argument.size() < 2 || argument[0] != '-') {
            if (!request.output.empty())
                return failure("more than one output file: '" + request.output + "' and '" +
                               argument + "'");
            request.output = argument;
            continue;
        }
        if (argument == "-film") {
            const std::string value = i + 1 < arguments.size() ? arguments[++i] : "";
            if (value == "pulldown")
                request.film = EncodeRequest::Film::pulldown;
            else if (value == "speedup")
                request.film = EncodeRequest::Film::speedUp;
            else if (value != "repeat")
                return failure("bad value for -film: '" + value +
                               "' (pulldown, speedup or repeat)");
            continue;
        }
        const auto tuning = tuningOptions().find(argument);
        const bool takesValue = texts.contains(argument) || pads.contains(argument) ||
                                argument == "-s" || argument == "-threads" ||
                                argument == "-processors" || tuning != tuningOptions().end();
        if (!takesValue)
            return failure("unknown option " + argument);
        if (i + 1 >= arguments.size())
            return failure("option " + argument + " needs a value");
        const std::string& value = arguments[++i];
        if (tuning != tuningOptions().end()) {
            if (!validTuningValue(tuning->second, value))
                return failure("bad value for " + argument + ": " + value);
            request.tuning.insert(request.tuning.end(), {argument, value});
        } else if (const auto text = texts.find(argument); text != texts.end()) {
            *text->second = value;
        } else if (const auto pad = pads.find(argument); pad != pads.end()) {
            const auto count = readCount(value);
            if (!count)
                return failure("bad border size " + argument + " " + value);
            *pad->second = *count;
        } else if (argument == "-threads") {
            const auto count = readNumber(value);
            if (!count || *count < 1 || *count > maximumThreads)
                return failure("bad thread count -threads " + value);
            request.threads = *count;
        } else if (argument == "-processors") {
            const auto count = readNumber(value);
            if (!count || *count < 1 || *count > maximumProcessors)
                return failure("bad processor count -processors " + value);
            request.processors = *count;
        } else if (!readSize(value, request.scaledWidth, request.scaledHeight)) {
            return failure("bad picture size -s " + value);
        }
    }
    if (!request.sourcePicture.empty() && !readSourcePicture(request.sourcePicture))
        return failure("bad source picture -source_picture " + request.sourcePicture);
    if (!streams.empty() ||
        std::find(arguments.begin(), arguments.end(), "-streams") != arguments.end()) {
        const auto picks = readStreamPicks(streams, request.videoIndex);
        if (!picks)
            return failure("bad stream list -streams " + streams);
        request.streamsGiven = true;
        request.streams = *picks;
    }
    if (request.input.empty())
        return failure("no input file (-i)");
    if (request.output.empty())
        return failure("no output file");
    return {request, {}};
}

namespace {

// The most streams of each kind a DVD title holds, and more than any file has.
constexpr int largestStreamIndex = 4096;
constexpr size_t mostAudioStreams = 8;
constexpr size_t mostSubtitleStreams = 32;

std::optional<int> readStreamIndex(const std::string& text) {
    const auto value = readNumber(text);
    if (!value || *value > largestStreamIndex)
        return std::nullopt;
    return value;
}

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// "a2=ac3:6:448000" (AC-3 of 1, 2 or 6 channels at 64 to 448 kbit/s) or "a1=copy".
bool readAudioAction(const std::string& action, StreamPick& pick) {
    if (action == "copy") {
        pick.action = StreamPick::Action::copy;
        return true;
    }
    const std::vector<std::string> parts = splitAt(action, ':');
    if (parts.size() != 3 || parts[0] != "ac3")
        return false;
    const auto channels = readNumber(parts[1]);
    const auto rate = readNumber(parts[2]);
    if (!channels || (*channels != 1 && *channels != 2 && *channels != 6) || !rate ||
        *rate < 64000 || *rate > 448000)
        return false;
    pick.action = StreamPick::Action::encode;
    pick.channels = *channels;
    pick.bitRate = *rate;
    return true;
}

// "s3=copy", "s4=dvdsub" or "s4=dvdsub:1920x1080" (the canvas its pictures are placed on).
bool readSubtitleAction(const std::string& action, StreamPick& pick) {
    if (action == "copy") {
        pick.action = StreamPick::Action::copy;
        return true;
    }
    const std::vector<std::string> parts = splitAt(action, ':');
    if (parts[0] != "dvdsub" || parts.size() > 2)
        return false;
    pick.action = StreamPick::Action::convert;
    return parts.size() == 1 || readSize(parts[1], pick.canvasWidth, pick.canvasHeight);
}

} // namespace

bool readPictureSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    const auto w = readCount(text.substr(0, x));
    const auto h = readCount(text.substr(x + 1));
    if (!w || !h)
        return false;
    width = *w;
    height = *h;
    return true;
}

std::optional<std::vector<StreamPick>> readStreamPicks(const std::string& text, int& videoIndex) {
    std::vector<StreamPick> picks;
    videoIndex = -1;
    size_t audio = 0;
    size_t subtitles = 0;
    for (const std::string& item : splitAt(text, ',')) {
        if (item.size() < 2)
            return std::nullopt;
        const size_t equals = item.find('=');
        const auto index =
            readStreamIndex(item.substr(1, equals == std::string::npos ? equals : equals - 1));
        if (!index)
            return std::nullopt;
        if (item[0] == 'v') {
            if (videoIndex >= 0 || equals != std::string::npos)
                return std::nullopt;
            videoIndex = *index;
            continue;
        }
        if ((item[0] != 'a' && item[0] != 's') || equals == std::string::npos)
            return std::nullopt;
        StreamPick pick;
        pick.index = *index;
        const std::string action = item.substr(equals + 1);
        if (item[0] == 'a') {
            pick.kind = StreamPick::Kind::audio;
            if (++audio > mostAudioStreams || !readAudioAction(action, pick))
                return std::nullopt;
        } else {
            pick.kind = StreamPick::Kind::subtitle;
            if (++subtitles > mostSubtitleStreams || !readSubtitleAction(action, pick))
                return std::nullopt;
        }
        picks.push_back(pick);
    }
    if (videoIndex < 0)
        return std::nullopt;
    return picks;
}

std::vector<std::string> pictureMapArguments(const EncodeRequest& request, int inputIndex) {
    if (!request.streamsGiven)
        return {};
    return {"-map", std::to_string(inputIndex) + ":" + std::to_string(request.videoIndex)};
}

namespace {

// The kept streams of -streams, each mapped from input `inputIndex`, with what each becomes.
// A track played at another `speed` gets its speed filter and is encoded even where the
// list says copy: a filtered stream cannot be copied. Subtitles that our converter makes come
// from its pipe, input `subtitleInputIndex`, in their order, and are copied; without a pipe
// (-1) the system encoder makes them as it can.
std::vector<std::string> keptStreamArguments(const EncodeRequest& request, int inputIndex,
                                             double speed, int subtitleInputIndex) {
    std::vector<std::string> arguments;
    const std::string input = std::to_string(inputIndex) + ":";
    const std::string speedFilter = speedSoundFilter(speed);
    const auto fromPipe = [&](const StreamPick& pick) {
        return subtitleInputIndex >= 0 && convertedByUs(pick, request, speed);
    };
    int audio = 0;
    int subtitle = 0;
    int converted = 0;
    for (const StreamPick& pick : request.streams)
        arguments.insert(arguments.end(),
                         {"-map", fromPipe(pick) ? std::to_string(subtitleInputIndex) + ":" +
                                                       std::to_string(converted++)
                                                 : input + std::to_string(pick.index)});
    // Each kept stream's own settings come after the target's, which they override.
    for (const StreamPick& pick : request.streams) {
        if (pick.kind == StreamPick::Kind::audio) {
            const std::string stream = std::to_string(audio++);
            if (pick.action == StreamPick::Action::copy && speedFilter.empty()) {
                arguments.insert(arguments.end(), {"-c:a:" + stream, "copy"});
                continue;
            }
            arguments.insert(arguments.end(), {"-c:a:" + stream, "ac3"});
            if (pick.action == StreamPick::Action::copy) {
                // A copied track is AC-3 the disc takes as it is: its channels stay, at the
                // highest rate a DVD's AC-3 may have.
                arguments.insert(arguments.end(),
                                 {"-b:a:" + stream, std::to_string(copiedSoundReencodeRate)});
            } else {
                arguments.insert(arguments.end(), {"-ac:a:" + stream, std::to_string(pick.channels),
                                                   "-b:a:" + stream, std::to_string(pick.bitRate)});
            }
            arguments.insert(arguments.end(), {"-ar:a:" + stream, "48000"});
            if (!speedFilter.empty())
                arguments.insert(arguments.end(), {"-filter:a:" + stream, speedFilter});
        } else {
            const std::string stream = std::to_string(subtitle++);
            const bool copied = pick.action == StreamPick::Action::copy || fromPipe(pick);
            arguments.insert(arguments.end(), {"-c:s:" + stream, copied ? "copy" : "dvdsub"});
            // The encoder's colours are the disc's palette, which the title carries.
            if (!copied)
                arguments.insert(arguments.end(),
                                 {"-palette:s:" + stream, subpicturePaletteText(',')});
        }
    }
    return arguments;
}

} // namespace

std::optional<SourcePicture> readSourcePicture(const std::string& text) {
    const size_t first = text.find(':');
    const size_t second = text.find(':', first == std::string::npos ? first : first + 1);
    const size_t slash = text.find('/', second == std::string::npos ? second : second + 1);
    if (second == std::string::npos || slash == std::string::npos)
        return std::nullopt;
    const auto rotation = readCount(text.substr(0, first));
    const auto rateNum = readNumber(text.substr(second + 1, slash - second - 1));
    const auto rateDen = readNumber(text.substr(slash + 1));
    if (!rotation || *rotation % 90 != 0 || *rotation >= 360 || !rateNum || !rateDen)
        return std::nullopt;
    static const std::map<std::string, FieldOrder> orders = {
        {"progressive", FieldOrder::progressive},
        {"tff", FieldOrder::topFirst},
        {"bff", FieldOrder::bottomFirst},
        {"unknown", FieldOrder::unknown}};
    const auto order = orders.find(text.substr(first + 1, second - first - 1));
    if (order == orders.end())
        return std::nullopt;
    SourcePicture source;
    source.rotation = *rotation;
    source.fieldOrder = order->second;
    source.frameRate = *rateDen > 0 ? static_cast<double>(*rateNum) / *rateDen : 0.0;
    return source;
}

std::optional<FilmRate> filmRate(const EncodeRequest& request, const SourcePicture& source) {
    const bool asked =
        (request.film == EncodeRequest::Film::pulldown && request.target == "ntsc-dvd") ||
        (request.film == EncodeRequest::Film::speedUp && request.target == "pal-dvd");
    if (!asked)
        return std::nullopt;
    if (std::fabs(source.frameRate - 24000.0 / 1001.0) < 0.005)
        return FilmRate::ntscFilm;
    if (std::fabs(source.frameRate - 24.0) < 0.005)
        return FilmRate::film24;
    return std::nullopt;
}

namespace {

// The factor of setpts that plays a film at the disc's speed; empty at its own speed.
std::string filmTimeFactor(const EncodeRequest& request, const SourcePicture& source) {
    const auto rate = filmRate(request, source);
    if (!rate)
        return {};
    if (request.target == "pal-dvd")
        return *rate == FilmRate::ntscFilm ? "24000/25025" : "24/25";
    return *rate == FilmRate::film24 ? "1001/1000" : "";
}

} // namespace

double playbackSpeed(const EncodeRequest& request, const SourcePicture& source) {
    const auto rate = filmRate(request, source);
    if (!rate)
        return 1.0;
    const double filmPictures = *rate == FilmRate::ntscFilm ? 24000.0 / 1001.0 : 24.0;
    const double discPictures = request.target == "pal-dvd" ? 25.0 : 24000.0 / 1001.0;
    return discPictures / filmPictures;
}

namespace {
constexpr int soundCrossfadeLeadMilliseconds = 10;
} // namespace

std::string speedSoundFilter(double speed) {
    if (!soundMustBeEncoded(speed))
        return {};
    // atempo times its output from its first input's time, which is the source's: that time
    // is first brought to the disc's, so that a track starting after the picture keeps its
    // place. atempo joins pieces of the sound with a crossfade of about 40 ms: a sound's start
    // comes through half of it (20 ms) early, its end on time. Half of that delay keeps both
    // within 10 ms of the picture; it moves the time stamps, as adelay would lose a track's
    // own start.
    char text[128];
    std::snprintf(text, sizeof text, "asetpts=PTS/%.6f,atempo=%.6f,asetpts=PTS+%d/1000/TB", speed,
                  speed, soundCrossfadeLeadMilliseconds);
    return text;
}

bool soundMustBeEncoded(double speed) {
    return std::fabs(speed - 1.0) > 1e-9;
}

FieldHandling fieldHandling(const EncodeRequest& request, const SourcePicture& source) {
    // A film's pictures are whole pictures, whatever its stream's flags say.
    if (filmRate(request, source))
        return FieldHandling::progressive;
    if (source.fieldOrder != FieldOrder::topFirst && source.fieldOrder != FieldOrder::bottomFirst)
        return FieldHandling::progressive;
    const double discFields = targetFieldRate(request.target);
    const double sourceFields = 2.0 * source.frameRate;
    // Fields keep their meaning only in the stored orientation and at the disc's own rate
    // (30 onto 29.97 counts as the same).
    const bool sameRate =
        discFields > 0.0 && std::fabs(sourceFields - discFields) < 0.01 * discFields;
    return sameRate && source.rotation == 0 ? FieldHandling::keepFields
                                            : FieldHandling::deinterlace;
}

std::string FrameRate::text() const {
    if (num <= 0)
        return {};
    return den == 1 ? std::to_string(num) : std::to_string(num) + "/" + std::to_string(den);
}

FrameRate discFrameRate(const EncodeRequest& request, const SourcePicture& source) {
    if (filmRate(request, source) && request.target == "ntsc-dvd")
        return {24000, 1001};
    if (request.target == "pal-dvd")
        return {25, 1};
    if (request.target == "ntsc-dvd")
        return {30000, 1001};
    return {0, 1};
}

std::string videoFilter(const EncodeRequest& request, const SourcePicture& source) {
    const FieldHandling fields = fieldHandling(request, source);
    std::string filter;
    if (fields == FieldHandling::deinterlace)
        appendFilter(filter, std::string("bwdif=mode=send_field:parity=") +
                                 parityName(source.fieldOrder) + ":deint=all");
    // The disc's frame rate is made here, each picture going to the frame nearest its time,
    // so that it is shown when its sound plays. Left to the encoder's output, a picture is
    // dropped or repeated only once it is more than a frame off, and a rate change put the
    // sound up to two frames ahead. Pictures to drop are dropped before they are scaled.
    const std::string discRate = discFrameRate(request, source).text();
    // A film is played at the disc's speed first, so that the rate filter passes each of
    // its pictures once.
    if (const std::string factor = filmTimeFactor(request, source); !factor.empty())
        appendFilter(filter, "setpts=PTS*" + factor);
    const std::string rateFilter = discRate.empty() ? std::string() : "fps=" + discRate;
    const double pictureRate =
        source.frameRate * (fields == FieldHandling::deinterlace ? 2.0 : 1.0);
    const bool fewerPictures = pictureRate > 1.01 * targetFieldRate(request.target) / 2.0;
    if (fewerPictures)
        appendFilter(filter, rateFilter);
    appendFilter(filter, uprightFilter(source.rotation));
    const bool scaled = request.scaledWidth > 0 && request.scaledHeight > 0;
    if (scaled)
        appendFilter(filter, "scale=" + std::to_string(request.scaledWidth) + ":" +
                                 std::to_string(request.scaledHeight) +
                                 (fields == FieldHandling::keepFields ? ":interl=1" : ""));
    const int across = request.padLeft + request.padRight;
    const int down = request.padTop + request.padBottom;
    if (across > 0 || down > 0) {
        const std::string width =
            scaled ? std::to_string(request.scaledWidth + across) : "iw+" + std::to_string(across);
        const std::string height =
            scaled ? std::to_string(request.scaledHeight + down) : "ih+" + std::to_string(down);
        appendFilter(filter, "pad=" + width + ":" + height + ":" + std::to_string(request.padLeft) +
                                 ":" + std::to_string(request.padTop) + ":black");
    }
    if (!fewerPictures)
        appendFilter(filter, rateFilter);
    if (fields == FieldHandling::keepFields)
        appendFilter(filter, std::string("setfield=") + parityName(source.fieldOrder));
    return filter;
}

std::vector<std::string> pictureArguments(const EncodeRequest& request,
                                          const SourcePicture& source) {
    std::vector<std::string> arguments;
    auto add = [&](const char* option, const std::string& value) {
        if (!value.empty())
            arguments.insert(arguments.end(), {option, value});
    };
    add("-target", request.target);
    // After -target, whose rate it replaces.
    if (filmRate(request, source))
        add("-r", discFrameRate(request, source).text());
    add("-b:v", request.videoRate);
    // After -target, whose presets they replace (the preset is keyed to the video stream).
    add("-maxrate:v", request.peakRate);
    add("-sws_flags", request.scaler);
    add("-vf", videoFilter(request, source));
    add("-aspect", request.aspect);
    if (fieldHandling(request, source) == FieldHandling::keepFields) {
        add("-flags", "+ilme+ildct");
        add("-top", source.fieldOrder == FieldOrder::bottomFirst ? "0" : "1");
    }
    // Without a guess of the pictures' complexity, the rate control starts every video
    // with a coarse quantiser: its first frames came out far below the rest.
    add("-rc_init_cplx", firstFramesComplexity);
    arguments.insert(arguments.end(), request.tuning.begin(), request.tuning.end());
    // After the tuning: a film's groups must stay within the DVD's fields once pulled down.
    if (filmRate(request, source) && request.target == "ntsc-dvd")
        add("-g", std::to_string(filmGroupPictures));
    return arguments;
}

std::vector<std::string> soundArguments(const EncodeRequest& request, int sourceInputIndex,
                                        double speed, int subtitleInputIndex) {
    std::vector<std::string> arguments;
    // A whole encode without a stream list takes the encoder's own pick of the sound; beside
    // a picture from another input the source's first sound track is named (none is no
    // error). With a list, every kept stream is named.
    if (!request.streamsGiven && sourceInputIndex > 0)
        arguments.insert(arguments.end(), {"-map", std::to_string(sourceInputIndex) + ":a:0?"});
    if (!request.audioRate.empty())
        arguments.insert(arguments.end(), {"-b:a", request.audioRate});
    // Each kept stream's own settings follow the general ones, which they override.
    if (request.streamsGiven) {
        const std::vector<std::string> kept =
            keptStreamArguments(request, sourceInputIndex, speed, subtitleInputIndex);
        arguments.insert(arguments.end(), kept.begin(), kept.end());
    } else if (const std::string filter = speedSoundFilter(speed); !filter.empty()) {
        arguments.insert(arguments.end(), {"-af", filter});
    }
    return arguments;
}

std::vector<std::string> systemEncoderArguments(const EncodeRequest& request,
                                                const std::string& systemEncoder,
                                                const SourcePicture& source) {
    // The picture is turned upright by our own filter, from the same display matrix that the
    // probe read, so the encoder's automatic turn is off.
    std::vector<std::string> arguments = {systemEncoder, "-nostdin", "-y", "-noautorotate"};
    auto add = [&](const char* option, const std::string& value) {
        if (!value.empty())
            arguments.insert(arguments.end(), {option, value});
    };
    auto append = [&](const std::vector<std::string>& more) {
        arguments.insert(arguments.end(), more.begin(), more.end());
    };
    // Before the input: the decoder's threads and the filters'; the encoder's come last.
    const std::string threads = request.threads > 0 ? std::to_string(request.threads) : "";
    add("-filter_threads", threads);
    add("-threads", threads);
    add("-i", localFileUrl(request.input));
    const double speed = playbackSpeed(request, source);
    const bool converted = !subtitleConversion(request, speed).streams.empty();
    if (converted)
        append(convertedSubtitlesInput());
    append(pictureMapArguments(request, 0));
    append(pictureArguments(request, source));
    add("-muxrate", request.muxRate);
    append(soundArguments(request, 0, speed, converted ? 1 : -1));
    add("-threads", threads);
    arguments.push_back(localFileUrl(request.output));
    return arguments;
}

} // namespace mavora::tool
