#pragma once
// The encode command line our callers write, in the older encoder's dialect (-s with
// -padtop/-padbottom/-padleft/-padright, -b, -ab), and its translation into options that
// today's encoder takes.

#include "tools/ffmpeg/MediaProbe.h"

#include <optional>
#include <string>
#include <vector>

namespace mavora::tool {

// One stream of the input that goes onto the disc, as "-streams" names it.
struct StreamPick {
    enum class Kind { audio, subtitle };
    enum class Action {
        copy,    // the stream's packets as they are
        encode,  // audio: AC-3 of `channels` channels at `bitRate`
        convert, // bitmap subtitles: DVD subtitles of the disc's picture
    };
    Kind kind = Kind::audio;
    int index = 0; // the stream's index in the input file
    Action action = Action::copy;
    int channels = 0;
    int bitRate = 0;     // bits/s
    int canvasWidth = 0; // a converted subtitle's canvas (0: the disc's picture)
    int canvasHeight = 0;
    // A copied DVD subtitle stream whose own palette is not the disc's: its colour numbers
    // would show other colours there (see markOtherColours).
    bool otherColours = false;
};

struct EncodeRequest {
    std::string input;
    std::string output;
    std::string target;    // "pal-dvd", "ntsc-dvd", ...
    std::string videoRate; // "5925k"
    std::string peakRate;  // the video's peak rate, "8000k"; empty: the target's own
    std::string muxRate;   // the multiplex rate in bits/s, "10030800"; empty: the target's
    std::string audioRate; // "320k"
    std::string scaler;    // "bicubic", "bicublin", "bilinear"
    std::string aspect;    // "4:3", "16:9"
    int scaledWidth = 0;   // 0: keep the input's size
    int scaledHeight = 0;
    int padTop = 0;
    int padBottom = 0;
    int padLeft = 0;
    int padRight = 0;
    // Encoder tuning options passed through as they stand ("-trellis", "1", ...): the
    // quality choice of our callers.
    std::vector<std::string> tuning;
    // "-source_picture ROTATION:FIELDS:RATE" (e.g. "90:tff:25/1"): what the caller's probe
    // found, so that the input is not probed again. Empty: the encode probes it.
    std::string sourcePicture;
    // "-threads N": the threads of the decoder, the filters and the encoder each, for an
    // encode that shares the machine with another. 0: the encoder's own choice.
    int threads = 0;
    // "-streams v0,a1=copy,a2=ac3:6:448000,s3=copy,s4=dvdsub:1920x1080": the picture stream
    // and the kept sound and bitmap subtitle streams, in the disc's order. Without it the
    // system encoder picks one picture and one sound track itself.
    bool streamsGiven = false;
    int videoIndex = -1;
    std::vector<StreamPick> streams;
    // "-processors N": the processors this encode may keep busy, for a video long enough to
    // be encoded in pieces side by side. 0: one encode, as the encoder runs it.
    int processors = 0;
    // "-film pulldown" (onto NTSC) or "-film speedup" (onto PAL): the caller found the
    // source to be film and wants each of its pictures on the disc once. Ignored for a
    // source that is not at 23.976 or 24 pictures a second, or for the other standard.
    enum class Film { none, pulldown, speedUp };
    Film film = Film::none;
};

// What the encode needs to know of the source picture: how to turn it upright, how its
// fields are ordered (from the stream, or found by looking at the pictures) and its
// frame rate.
struct SourcePicture {
    int rotation = 0;
    FieldOrder fieldOrder = FieldOrder::progressive;
    double frameRate = 0.0;
};

// The source's frame rate when it is film (23.976 or 24 pictures a second) and the request
// asks to play it as film onto its standard; nullopt otherwise.
enum class FilmRate { ntscFilm, film24 };
std::optional<FilmRate> filmRate(const EncodeRequest& request, const SourcePicture& source);

// How much faster the disc plays than the source: 25/23.976 for film sped up onto PAL,
// 1000/1001 for a 24-frame film taken as 23.976 onto NTSC, 1 otherwise. Every time of the
// video (its sound, its length, the progress we print) follows it.
double playbackSpeed(const EncodeRequest& request, const SourcePicture& source);

// The sound filter that keeps a track in step with a picture played `speed` times as fast,
// its pitch kept ("asetpts=...,atempo=1.042708,..."); empty at speed 1. A track that needs
// one must be encoded: it cannot be copied as it stands.
std::string speedSoundFilter(double speed);
bool soundMustBeEncoded(double speed);

// The most pictures in a group of film pictures for soft pulldown: 12 pictures show 30
// fields, within the DVD's 36.
constexpr int filmGroupPictures = 12;

// How the picture goes onto the disc.
enum class FieldHandling {
    progressive, // whole frames in, whole frames out
    keepFields,  // interlaced at the disc's field rate: scaled field by field, encoded
                 // interlaced in the source's field order
    deinterlace, // interlaced at another rate (or turned): made whole first, then the
                 // disc's rate
};
FieldHandling fieldHandling(const EncodeRequest& request, const SourcePicture& source);

struct ParsedRequest {
    std::optional<EncodeRequest> request;
    std::string error; // set when request is empty
};

// Reads the arguments after the program name.
ParsedRequest parseEncodeRequest(const std::vector<std::string>& arguments);

// The picture described by a -source_picture value; nullopt when it is malformed. Fields
// "unknown" stay unknown: the encode then looks at the pictures.
std::optional<SourcePicture> readSourcePicture(const std::string& text);

// A picture rate as the encoder's options write it ("25", "30000/1001").
struct FrameRate {
    int num = 0;
    int den = 1;
    double perSecond() const { return den > 0 ? static_cast<double>(num) / den : 0.0; }
    std::string text() const;
};

// The picture rate of the disc's stream: the one place every encode of the picture (whole or
// in pieces) takes it from; a film pulled down onto NTSC is written at its own 23.976 (its
// pulldown flags make the 29.97 afterwards). num 0 for a target we do not know.
FrameRate discFrameRate(const EncodeRequest& request, const SourcePicture& source = {});

// The filter chain that turns the picture upright, handles its fields and replaces -s and
// the border options; empty when none is needed.
std::string videoFilter(const EncodeRequest& request, const SourcePicture& source = {});

// "1920x1080" into its width and height, each at most the largest picture (0 may be given:
// not known); false when malformed.
bool readPictureSize(const std::string& text, int& width, int& height);

// Reads a -streams value; nullopt when any part of it is malformed.
std::optional<std::vector<StreamPick>> readStreamPicks(const std::string& text, int& videoIndex);

// The option that takes the picture of input `inputIndex`: the stream -streams names; empty
// without it (the encoder's own pick).
std::vector<std::string> pictureMapArguments(const EncodeRequest& request, int inputIndex);

// The options that make the disc's picture from the source's, after -target (which they
// refine) and before the output; they are the same for a whole encode and for each piece.
std::vector<std::string> pictureArguments(const EncodeRequest& request,
                                          const SourcePicture& source = {});

// The options that pick and encode the sound of the source, which is input
// `sourceInputIndex` of the encoder's command (0 for a whole encode): with -streams, "-map"
// for every kept sound track and bitmap subtitle stream and what each becomes (copied, or
// its codec and settings), in the disc's order. An encode whose picture comes from another
// input maps the sound explicitly.
// `speed` above or below 1 plays every kept track that much faster, as a film's picture
// (playbackSpeed); each is then encoded, never copied. Bitmap subtitles that our own
// converter scales (convertedByUs) are copied from its pipe, input `subtitleInputIndex`.
std::vector<std::string> soundArguments(const EncodeRequest& request, int sourceInputIndex,
                                        double speed = 1.0, int subtitleInputIndex = -1);

// The system encoder's arguments, the program first; when our converter makes subtitles, it
// reads them as its second input, from descriptor 3 (convertedSubtitlesInput).
std::vector<std::string> systemEncoderArguments(const EncodeRequest& request,
                                                const std::string& systemEncoder,
                                                const SourcePicture& source = {});

} // namespace mavora::tool
