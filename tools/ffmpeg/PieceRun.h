#pragma once
// Encodes a video in pieces side by side and joins them, in order, into the run that
// multiplexes the picture with the source's sound onto the output: nothing goes to disk.
// A piece that finishes early waits in memory; when the waiting pieces hold their bound,
// the encoders of further pieces wait (we stop reading them) until the joined stream has
// taken what comes before.

#include "tools/ffmpeg/EncodeRequest.h"
#include "tools/ffmpeg/PiecePlan.h"

#include <cstddef>

namespace mavora::tool {

// The bytes that pieces waiting for their turn may hold: a piece per encoder at the
// request's peak rate.
std::size_t waitingPiecesBound(const EncodeRequest& request, const PiecePlan& plan,
                               double pieceSeconds);

// Returns 0 when every piece and the multiplex succeeded; otherwise the first failure's
// exit status (128 + signal number when a signal ended the run), after saying on our
// standard error which piece failed and where it lies in the video.
int runInPieces(const EncodeRequest& request, const std::string& systemEncoder,
                const SourcePicture& source, const PiecePlan& plan);

} // namespace mavora::tool
