#pragma once
// How a long video is encoded in pieces side by side: where each piece starts, how many
// pictures it keeps, how many it encodes first only to warm up the encoder's rate control
// (its lead-in, dropped at the join), and the commands of the piece encoders and of the run
// that multiplexes the joined picture with the sound.

#include "tools/ffmpeg/EncodeRequest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mavora::tool {

struct Piece {
    std::int64_t firstPicture = 0; // of the whole encode's pictures
    std::int64_t pictures = 0;     // kept; 0: to the end of the video (the last piece)
    int leadIn = 0;                // pictures encoded before the first kept one and dropped
};

struct PiecePlan {
    std::vector<Piece> pieces; // empty: the video is encoded whole, in one run
    int encodersAtOnce = 1;
};

// What the plan is made from: the video, the disc's picture rate and the machine.
struct PieceSettings {
    double durationSeconds = 0.0;
    FrameRate rate;
    int groupPictures = 15;     // pictures of a group: pieces start at a group
    int processors = 0;         // that the encode may keep busy
    double pieceSeconds = 0.0;  // 0: the measured default
    double leadInSeconds = 0.0; // 0: the measured default
};

// The measured defaults (see docs/speed.md): shorter pieces give the machine's last minutes
// fewer idle processors; longer ones spend less on lead-ins and on starting encoders.
constexpr double defaultPieceSeconds = 20.0;
constexpr double defaultLeadInSeconds = 1.2;

// Pieces of whole groups, each after the first with a lead-in of whole groups; no pieces
// when the machine has too few processors to gain or the video is shorter than two pieces.
PiecePlan planPieces(const PieceSettings& settings);

// The pictures of a group on the disc's standard, as the encoder's -target makes them, or
// as a quality's "-g" sets them.
int groupPictures(const EncodeRequest& request);

// A request may be cut only when each piece is an independent run of whole groups: no
// B-pictures reaching into the group before.
bool piecesAllowed(const EncodeRequest& request);

// The system encoder's arguments for one piece: picture only, as an MPEG-2 elementary
// stream on its standard output, with a group starting where the kept pictures start and
// its progress on standard error. Its pictures keep their places on the whole encode's
// clock: a picture that starts late is shown from the start, as in the whole encode.
std::vector<std::string> pieceEncoderArguments(const EncodeRequest& request,
                                               const std::string& systemEncoder,
                                               const SourcePicture& source, const Piece& piece,
                                               FrameRate rate);

// The system encoder's arguments for the run that reads the joined picture on its standard
// input, encodes the source's sound whole and multiplexes both onto the output (with the
// subtitles our converter makes, from descriptor 3, when it makes any).
std::vector<std::string> multiplexArguments(const EncodeRequest& request,
                                            const std::string& systemEncoder, FrameRate rate);

} // namespace mavora::tool
