#include "tools/ffmpeg/PiecePlan.h"

#include "tools/ffmpeg/MediaProbe.h"
#include "tools/ffmpeg/SubtitleConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mavora::tool {

namespace {

// Seconds as the encoder's options take them, rounded down to the microsecond so that a
// seek never lands after the picture it aims at.
std::string secondsText(double seconds) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6f", std::floor(seconds * 1e6) / 1e6);
    return text;
}

// A value of the tuning options, or empty.
std::string tuningValue(const EncodeRequest& request, const std::string& option) {
    for (size_t i = 0; i + 1 < request.tuning.size(); i += 2)
        if (request.tuning[i] == option)
            return request.tuning[i + 1];
    return {};
}

} // namespace

int groupPictures(const EncodeRequest& request) {
    if (const std::string own = tuningValue(request, "-g"); !own.empty()) {
        const int pictures = std::atoi(own.c_str());
        if (pictures > 0)
            return pictures;
    }
    return request.target == "ntsc-dvd" ? 18 : 15;
}

bool piecesAllowed(const EncodeRequest& request) {
    const std::string bPictures = tuningValue(request, "-bf");
    return (bPictures.empty() || std::atoi(bPictures.c_str()) == 0) &&
           discFrameRate(request).num > 0;
}

PiecePlan planPieces(const PieceSettings& settings) {
    PiecePlan plan;
    const double rate = settings.rate.perSecond();
    // One encode keeps about one processor and a half busy: below three there is nothing
    // to gain.
    if (settings.processors < 3 || rate <= 0.0 || settings.groupPictures <= 0 ||
        !(settings.durationSeconds > 0.0))
        return plan;
    const auto wholeGroups = [&](double seconds) {
        const auto groups =
            static_cast<std::int64_t>(std::ceil(seconds * rate / settings.groupPictures));
        return std::max<std::int64_t>(1, groups) * settings.groupPictures;
    };
    const double pieceSeconds =
        settings.pieceSeconds > 0.0 ? settings.pieceSeconds : defaultPieceSeconds;
    const double leadInSeconds =
        settings.leadInSeconds > 0.0 ? settings.leadInSeconds : defaultLeadInSeconds;
    const std::int64_t length = wholeGroups(pieceSeconds);
    const std::int64_t leadIn = wholeGroups(leadInSeconds);
    const auto total = static_cast<std::int64_t>(std::floor(settings.durationSeconds * rate));
    // The last piece takes the rest; a rest shorter than half a piece goes with the one before.
    std::int64_t count = total / length;
    if (total - count * length >= length / 2)
        ++count;
    if (count < 2)
        return plan;
    for (std::int64_t i = 0; i < count; ++i) {
        Piece piece;
        piece.firstPicture = i * length;
        piece.pictures = i + 1 < count ? length : 0;
        piece.leadIn = static_cast<int>(std::min(leadIn, piece.firstPicture));
        plan.pieces.push_back(piece);
    }
    // Each piece's encoder runs on one processor; the join and the multiplex take little.
    plan.encodersAtOnce = static_cast<int>(std::min<std::int64_t>(count, settings.processors));
    return plan;
}

std::vector<std::string> pieceEncoderArguments(const EncodeRequest& request,
                                               const std::string& systemEncoder,
                                               const SourcePicture& source, const Piece& piece,
                                               FrameRate rate) {
    std::vector<std::string> arguments = {systemEncoder,
                                          "-nostdin",
                                          "-hide_banner",
                                          "-nostats",
                                          "-v",
                                          "error",
                                          "-progress",
                                          "pipe:2",
                                          "-noautorotate",
                                          "-filter_threads",
                                          "1",
                                          "-threads",
                                          "1"};
    const std::int64_t start = piece.firstPicture - piece.leadIn;
    if (start > 0)
        arguments.insert(arguments.end(),
                         {"-ss", secondsText(static_cast<double>(start) * rate.den / rate.num)});
    arguments.insert(arguments.end(), {"-i", localFileUrl(request.input), "-an", "-sn", "-dn"});
    // The picture the stream list names, when there is one.
    const std::vector<std::string> pictureMap = pictureMapArguments(request, 0);
    arguments.insert(arguments.end(), pictureMap.begin(), pictureMap.end());
    const std::vector<std::string> picture = pictureArguments(request, source);
    arguments.insert(arguments.end(), picture.begin(), picture.end());
    // The kept pictures open a group of their own, as in the whole encode.
    if (piece.leadIn > 0)
        arguments.insert(arguments.end(),
                         {"-force_key_frames", "expr:eq(n," + std::to_string(piece.leadIn) + ")"});
    if (piece.pictures > 0)
        arguments.insert(arguments.end(),
                         {"-frames:v", std::to_string(piece.leadIn + piece.pictures)});
    // A picture at every tick from the start, as the whole encode's program stream has them
    // (the elementary stream alone would pass the pictures' times on as they are).
    arguments.insert(arguments.end(),
                     {"-fps_mode:v", "cfr", "-threads", "1", "-f", "mpeg2video", "pipe:1"});
    return arguments;
}

std::vector<std::string> multiplexArguments(const EncodeRequest& request,
                                            const std::string& systemEncoder, FrameRate rate) {
    // The elementary stream's reader dates its first picture a picture late (it expects
    // pictures to be reordered): the offset moves it back to where the whole encode has it.
    const double offset = -static_cast<double>(rate.den) / rate.num;
    char offsetText[40];
    std::snprintf(offsetText, sizeof offsetText, "%.6f", offset);
    std::vector<std::string> arguments = {systemEncoder,
                                          "-nostdin",
                                          "-y",
                                          "-hide_banner",
                                          "-nostats",
                                          "-v",
                                          "error",
                                          "-thread_queue_size",
                                          "1024",
                                          "-fflags",
                                          "+genpts",
                                          "-f",
                                          "mpegvideo",
                                          "-framerate",
                                          rate.text(),
                                          "-itsoffset",
                                          offsetText,
                                          "-i",
                                          "pipe:0",
                                          "-i",
                                          localFileUrl(request.input)};
    const bool converted = !subtitleConversion(request, 1.0).streams.empty();
    if (converted) {
        const std::vector<std::string> subtitles = convertedSubtitlesInput();
        arguments.insert(arguments.end(), subtitles.begin(), subtitles.end());
    }
    arguments.insert(arguments.end(), {"-map", "0:v:0"});
    const std::vector<std::string> sound = soundArguments(request, 1, 1.0, converted ? 2 : -1);
    if (!request.target.empty())
        arguments.insert(arguments.end(), {"-target", request.target});
    // After -target, which would encode the picture again.
    arguments.insert(arguments.end(), {"-c:v", "copy"});
    arguments.insert(arguments.end(), sound.begin(), sound.end());
    if (!request.muxRate.empty())
        arguments.insert(arguments.end(), {"-muxrate", request.muxRate});
    arguments.push_back(localFileUrl(request.output));
    return arguments;
}

} // namespace mavora::tool
