/*
 * Runs one encoder child per piece and joins their elementary streams, in piece order, into a
 * multiplex child, from a single poll loop. A piece's bytes pass from its pipe through its cutter
 * into its ready buffer, and from there to the multiplex once the piece is the current one. The
 * slots from current_ up to next_ hold the pieces in flight; waitingBytes_ against bound_ decides
 * whether later pieces are read. The multiplex has to start before the first piece. The first
 * failure is kept, asks the children to stop, and the loop then drains their pipes before the
 * remaining children are waited for.
 */
#include "tools/ffmpeg/PieceRun.h"

#include "tools/ffmpeg/Children.h"
#include "tools/ffmpeg/ConverterRun.h"
#include "tools/ffmpeg/EncoderRun.h"
#include "tools/ffmpeg/MediaProbe.h"
#include "tools/ffmpeg/PieceCutter.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string_view>
#include <unistd.h>

namespace mavora::tool {

namespace {

// The most taken from one pipe in one turn of the loop; the read buffer of this size lives on the
// stack.
constexpr std::size_t readSize = 256 * 1024;

// Cuts the fraction off rather than rounding: 3725.9 seconds become "1:02:05".
std::string clockText(double seconds) {
    const auto whole = static_cast<long long>(seconds);
    char text[40];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
    return text;
}

// Writes straight to the descriptor and goes on after a partial write or an interruption; on
// another error the rest of the line is given up.
void say(const std::string& line) {
    std::string text = line + "\n";
    std::string_view rest(text);
    while (!rest.empty()) {
        const ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        rest.remove_prefix(static_cast<size_t>(written));
    }
}

// Splits what a child writes on its standard error into lines.
struct LineReader {
    // The start of a line whose end has not been read yet, since a read may stop in the middle of
    // a line.
    std::string partial;
    // A carriage return ends a line too, as on status lines that are rewritten in place; empty
    // lines are skipped, so "\r\n" yields one line and not two.
    template <typename OnLine> void take(std::string_view data, OnLine onLine) {
        for (const char c : data) {
            if (c == '\n' || c == '\r') {
                if (!partial.empty())
                    onLine(partial);
                partial.clear();
            } else if (partial.size() < 65536) {
                // Past 65536 bytes the rest of a line is dropped, so a child that never ends its
                // line cannot make this grow without limit.
                partial.push_back(c);
            }
        }
    }
    // Hands on a last line that had no line end; to be called once the pipe has reached its end.
    template <typename OnLine> void end(OnLine onLine) {
        if (!partial.empty())
            onLine(partial);
        partial.clear();
    }
};

// Lives from startPiece() until advance() has joined it and resets its slot.
struct RunningPiece {
    pid_t pid = -1;
    int output = -1; // its elementary stream
    int error = -1;  // its progress and error lines
    PieceCutter cutter;
    std::string ready; // cut bytes not yet handed to the multiplex
    // Bytes of ready before this offset are already written; moving it spares shifting the string
    // after each write.
    std::size_t readyFrom = 0;
    LineReader lines;
    std::deque<std::string> lastLines;
    std::int64_t encoded = 0; // pictures, lead-in included
    // Set once both pipes have ended and the child is reaped; status holds nothing meaningful
    // before that.
    bool ended = false;
    int status = 0;

    explicit RunningPiece(int leadIn) : cutter(leadIn) {}
    std::size_t waiting() const { return ready.size() - readyFrom; }
};

// The -1 makes a second call harmless and is what the loop tests to see whether a pipe is still
// open.
void closeFd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Reads what is there; false at the end of the data (or an error).
bool readSome(int fd, std::string& into) {
    // At most one successful read per call, so that a busy pipe cannot keep the loop from serving
    // the others.
    char buffer[readSize];
    while (true) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // Nothing to read just now, but the pipe is still open.
        if (count < 0 && errno == EAGAIN)
            return true;
        if (count <= 0)
            return false;
        into.append(buffer, static_cast<size_t>(count));
        return true;
    }
}

// Serves a single run. It keeps references to the request, the encoder's name, the source and the
// plan, which must all outlive it.
class PieceJoin {
public:
    PieceJoin(const EncodeRequest& request, const std::string& encoder, const SourcePicture& source,
              const PiecePlan& plan)
        : request_(request), encoder_(encoder), source_(source), plan_(plan),
          rate_(discFrameRate(request, source)), pieces_(plan.pieces.size()) {}

    int run();

private:
    bool startMultiplex();
    bool startPiece(std::size_t index);
    void readPiece(std::size_t index, short events, int fd);
    void pieceLine(std::size_t index, const std::string& line);
    void endPiece(std::size_t index);
    void writeToMultiplex();
    void advance();
    void fail(int status, const std::string& reason);
    void reportProgress();
    std::string place(std::size_t index) const;
    // At 30000/1001 pictures a second, 300 pictures last 300 * 1001 / 30000 = 10.01 seconds.
    double seconds(std::int64_t pictures) const {
        return static_cast<double>(pictures) * rate_.den / rate_.num;
    }

    const EncodeRequest& request_;
    const std::string& encoder_;
    const SourcePicture& source_;
    const PiecePlan& plan_;
    const FrameRate rate_;
    // Indexed like the plan's pieces; a slot is null before its piece starts and again after it is
    // joined.
    std::vector<std::unique_ptr<RunningPiece>> pieces_;
    std::size_t next_ = 0;    // the next piece to start
    std::size_t current_ = 0; // the piece the multiplex reads now
    // Encoders started and not yet reaped; startPiece() raises it and endPiece() lowers it.
    int running_ = 0;
    std::size_t bound_ = 0;
    std::size_t waitingBytes_ = 0; // held by pieces after the current one
    std::int64_t joined_ = 0;      // pictures handed on
    bool shortPiece_ = false;      // a piece ended before its pictures: the video's end
    pid_t multiplex_ = -1;
    ConverterRun converter_; // the subtitles the multiplex copies from our converter
    int multiplexInput_ = -1;
    int multiplexError_ = -1;
    LineReader multiplexLines_;
    std::string multiplexLastLine_;
    // 0 until something fails, then the status of the first failure, which later ones do not
    // replace.
    int failure_ = 0;
    // Seconds in the last progress line; -1 lets a first line at position 0 through.
    double reported_ = -1.0;
};

// At 25 pictures a second, a piece of 500 pictures from picture 500 is "the piece from 0:00:20 to
// 0:00:40".
std::string PieceJoin::place(std::size_t index) const {
    const Piece& piece = plan_.pieces[index];
    const double from = seconds(piece.firstPicture);
    return "the piece from " + clockText(from) +
           (piece.pictures > 0 ? " to " + clockText(from + seconds(piece.pictures))
                               : std::string(" to the end"));
}

// The first failure wins, because children stopped on its account report failures of their own. A
// status of 0 becomes 1, since 0 in failure_ means that nothing went wrong.
void PieceJoin::fail(int status, const std::string& reason) {
    if (failure_ != 0)
        return;
    failure_ = status != 0 ? status : 1;
    if (!reason.empty())
        say("ffmpeg: " + reason);
    // A stop that came to us has reached every child already, through the handler: asked
    // again, they would quit without finishing their output ("Immediate exit requested").
    if (endingSignal() == 0)
        signalChildren(SIGTERM);
    closeFd(multiplexInput_);
}

bool PieceJoin::startMultiplex() {
    int input[2], error[2];
    // Close-on-exec keeps these ends out of the other children: a piece encoder that inherited the
    // write end would keep the multiplex from seeing the end of its input.
    if (pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (pipe2(error, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return false;
    }
    // A large pipe wakes the multiplex once per large block.
    fcntl(input[1], F_SETPIPE_SZ, 1 << 20);
    // The converter has to run first, because the multiplex is started with the descriptors it
    // passes on.
    if (!converter_.start(request_, 1.0)) {
        close(input[0]);
        close(input[1]);
        close(error[0]);
        close(error[1]);
        return false;
    }
    // Standard output and standard error share one pipe, so one reader gets whatever the multiplex
    // says.
    multiplex_ = startChild(multiplexArguments(request_, encoder_, rate_), input[0], error[1],
                            error[1], converter_.passed());
    converter_.encoderStarted();
    // Our copies of the child's ends must go: with them open, neither a multiplex that stopped
    // reading nor the end of its messages would show on our ends.
    close(input[0]);
    close(error[1]);
    multiplexInput_ = input[1];
    multiplexError_ = error[0];
    // A blocking write to a full pipe would halt the loop that also has to read the piece
    // encoders.
    fcntl(multiplexInput_, F_SETFL, fcntl(multiplexInput_, F_GETFL) | O_NONBLOCK);
    if (multiplex_ < 0) {
        closeFd(multiplexInput_);
        closeFd(multiplexError_);
        return false;
    }
    return true;
}

bool PieceJoin::startPiece(std::size_t index) {
    int output[2], error[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return false;
    if (pipe2(error, O_CLOEXEC) != 0) {
        close(output[0]);
        close(output[1]);
        return false;
    }
    // Up to 1 MiB can lie in the pipe while the piece is not being read. The result is not
    // checked: if the size is refused, the pipe works with the one it has.
    fcntl(output[0], F_SETPIPE_SZ, 1 << 20);
    auto piece = std::make_unique<RunningPiece>(plan_.pieces[index].leadIn);
    piece->pid =
        startChild(pieceEncoderArguments(request_, encoder_, source_, plan_.pieces[index], rate_),
                   -1, output[1], error[1]);
    // As long as we held a write end, reading would never reach the end of the data and the piece
    // would never count as ended.
    close(output[1]);
    close(error[1]);
    piece->output = output[0];
    piece->error = error[0];
    // The slot and running_ are still untouched here, so a piece that did not start leaves no
    // trace for the loop to wait on.
    if (piece->pid < 0) {
        closeFd(piece->output);
        closeFd(piece->error);
        return false;
    }
    pieces_[index] = std::move(piece);
    ++running_;
    return true;
}

void PieceJoin::pieceLine(std::size_t index, const std::string& line) {
    RunningPiece& piece = *pieces_[index];
    // The progress lines are "key=value"; everything else is the encoder's own words.
    const size_t equals = line.find('=');
    // The first character outside the key alphabet must be the equals sign itself: "frame=120" is
    // progress, while "Video size=5" fails at its capital V and is passed on as a message.
    const bool progress = equals != std::string::npos && equals > 0 &&
                          line.find_first_not_of("abcdefghijklmnopqrstuvwxyz_0123456789") == equals;
    if (progress) {
        if (line.compare(0, equals, "frame") == 0)
            piece.encoded = std::atoll(line.c_str() + equals + 1);
        return;
    }
    piece.lastLines.push_back(line);
    // The newest three lines stay; endPiece() quotes the last of them as the reason for a failure.
    if (piece.lastLines.size() > 3)
        piece.lastLines.pop_front();
    say(line);
}

void PieceJoin::readPiece(std::size_t index, short events, int fd) {
    RunningPiece& piece = *pieces_[index];
    // A hang-up is read like data, because bytes may still lie in the pipe after the child has
    // closed its end.
    if (!(events & (POLLIN | POLLHUP | POLLERR)))
        return;
    std::string data;
    const bool more = readSome(fd, data);
    if (fd == piece.error) {
        piece.lines.take(data, [&](const std::string& line) { pieceLine(index, line); });
        if (!more) {
            piece.lines.end([&](const std::string& line) { pieceLine(index, line); });
            closeFd(piece.error);
        }
    } else {
        // What the cutter adds to ready is measured, not what was read: dropped lead-in pictures
        // take no memory and must not count towards the bound.
        const std::size_t before = piece.waiting();
        piece.cutter.feed(data, piece.ready);
        if (!more) {
            piece.cutter.finish(piece.ready);
            closeFd(piece.output);
        }
        if (index != current_)
            waitingBytes_ += piece.waiting() - before;
    }
    // The child is waited for after both pipes have ended, so none of its data is left behind and
    // the wait does not stall a child that still has output to write.
    if (piece.output < 0 && piece.error < 0 && !piece.ended)
        endPiece(index);
}

void PieceJoin::endPiece(std::size_t index) {
    RunningPiece& piece = *pieces_[index];
    piece.status = finishChild(piece.pid);
    piece.ended = true;
    // Frees a place, so that the next turn of the loop can start another encoder.
    --running_;
    // After a failure the other pieces end because they were told to; their statuses would only
    // blur the real reason.
    if (failure_ != 0)
        return;
    const std::string video = printableName(request_.input);
    if (piece.status != 0) {
        std::string reason = place(index) + " of " + video +
                             " failed (system encoder exit status " + std::to_string(piece.status) +
                             ")";
        // A status above 128 stands for a signal here, and the encoder's last message does not
        // explain that.
        if (!piece.lastLines.empty() && piece.status <= 128)
            reason += ": " + piece.lastLines.back();
        fail(piece.status, reason);
    } else if (piece.cutter.broken()) {
        fail(1, place(index) + " of " + video +
                    " cannot be joined: its lead-in did not end "
                    "where a group of pictures starts");
    }
}

void PieceJoin::writeToMultiplex() {
    // The current piece may not have started, all pieces may be joined, or the input may already
    // be closed.
    if (current_ >= pieces_.size() || !pieces_[current_] || multiplexInput_ < 0)
        return;
    RunningPiece& piece = *pieces_[current_];
    while (piece.waiting() > 0) {
        const ssize_t written =
            write(multiplexInput_, piece.ready.data() + piece.readyFrom, piece.waiting());
        if (written < 0 && errno == EINTR)
            continue;
        // The pipe is full; run() watches it for room as long as bytes are waiting.
        if (written < 0 && errno == EAGAIN)
            break;
        if (written <= 0) {
            fail(1, "the multiplex of " + printableName(request_.input) +
                        " stopped reading the joined picture");
            return;
        }
        piece.readyFrom += static_cast<size_t>(written);
    }
    // The string is kept short, not the copy of a whole piece.
    if (piece.readyFrom > (4u << 20) || piece.waiting() == 0) {
        // Erasing moves the unwritten rest to the front, so it is done after more than 4 MiB were
        // written or when nothing is left to move.
        piece.ready.erase(0, piece.readyFrom);
        piece.readyFrom = 0;
    }
}

void PieceJoin::advance() {
    // A piece is passed once it has ended, so no more bytes can come, and has nothing waiting,
    // because the reset below discards its buffer.
    while (current_ < pieces_.size() && pieces_[current_] && pieces_[current_]->ended &&
           pieces_[current_]->waiting() == 0 && failure_ == 0) {
        const RunningPiece& piece = *pieces_[current_];
        const Piece& planned = plan_.pieces[current_];
        const std::int64_t kept = piece.cutter.keptPictures();
        // A piece may end early only at the video's true end (its length was a guess): the
        // pieces after it then hold nothing.
        if (shortPiece_ && kept > 0) {
            fail(1, place(current_) + " of " + printableName(request_.input) + " has " +
                        std::to_string(kept) + " pictures after the end of the one before");
            return;
        }
        // The last piece has no planned count and cannot be short. A piece planned with 500
        // pictures that kept 420 marks the video's end, and the pieces after it must then keep 0.
        if (planned.pictures > 0 && kept < planned.pictures)
            shortPiece_ = true;
        if (planned.pictures > 0 && kept > planned.pictures) {
            fail(1, place(current_) + " of " + printableName(request_.input) + " has " +
                        std::to_string(kept) + " pictures instead of " +
                        std::to_string(planned.pictures));
            return;
        }
        joined_ += kept;
        pieces_[current_].reset();
        ++current_;
        // The next piece is read now: what it holds no longer waits.
        if (current_ < pieces_.size() && pieces_[current_])
            waitingBytes_ -= std::min(waitingBytes_, pieces_[current_]->waiting());
        // Written now, without waiting for poll: if the new current piece has ended and fits into
        // the pipe, the loop steps past it as well.
        writeToMultiplex();
    }
}

void PieceJoin::reportProgress() {
    std::int64_t pictures = joined_;
    for (std::size_t i = current_; i < pieces_.size(); ++i)
        if (pieces_[i]) {
            const Piece& planned = plan_.pieces[i];
            // Lead-in pictures are not progress: 45 encoded with a lead-in of 30 count as 15, and
            // fewer than 30 count as 0.
            std::int64_t kept = std::max<std::int64_t>(0, pieces_[i]->encoded - planned.leadIn);
            if (planned.pictures > 0)
                kept = std::min(kept, planned.pictures);
            pictures += kept;
        }
    const double position = seconds(pictures);
    // Lines come at least half a second of video apart, and a position that falls back is not
    // reported.
    if (position < reported_ + 0.5)
        return;
    reported_ = position;
    char line[64];
    // 1500 pictures at 25 a second give "frame=1500 time=60.00", with the position in plain
    // seconds.
    std::snprintf(line, sizeof line, "frame=%lld time=%.2f", static_cast<long long>(pictures),
                  position);
    say(line);
}

// Each turn looks for a signal, fills free encoder places, passes joined pieces and then serves
// the pipes that are ready. The loop ends when no pipe is left to watch.
int PieceJoin::run() {
    // With several pieces the first has a picture count, as only the last may run to the end with
    // 0.
    bound_ = waitingPiecesBound(request_, plan_,
                                plan_.pieces.size() > 1 ? seconds(plan_.pieces[0].pictures) : 0);
    if (!startMultiplex()) {
        say("ffmpeg: cannot start the multiplex of " + printableName(request_.input));
        return 127;
    }
    say("ffmpeg: " + printableName(request_.input) + " is encoded in " +
        std::to_string(plan_.pieces.size()) + " pieces, " + std::to_string(plan_.encodersAtOnce) +
        " at once");
    while (true) {
        // A signal that interrupts poll leads back to this test. Signal 15 gives status 143, and
        // the empty reason prints nothing.
        if (endingSignal() != 0 && failure_ == 0)
            fail(128 + endingSignal(), "");
        // After a short piece the video is over, so further pieces would hold nothing and are not
        // started.
        while (failure_ == 0 && next_ < pieces_.size() && running_ < plan_.encodersAtOnce &&
               !shortPiece_) {
            if (!startPiece(next_)) {
                fail(127, "cannot start " + place(next_) + " of " + printableName(request_.input));
                break;
            }
            ++next_;
        }
        // Comes before the list for poll is built, because current_ decides which outputs may be
        // read.
        advance();
        // The second case is a video that ended early: the pieces never started are not waited
        // for, so it is enough that each started one is joined.
        const bool allJoined =
            current_ >= pieces_.size() || (shortPiece_ && running_ == 0 && current_ >= next_);
        // Closing the input tells the multiplex that the picture is complete; it would wait for
        // more otherwise.
        if ((allJoined || failure_ != 0) && multiplexInput_ >= 0)
            closeFd(multiplexInput_);

        // Built anew each turn, since pipes close and the bound turns the reading of later pieces
        // on and off.
        std::vector<pollfd> watched;
        std::vector<std::size_t> owners; // piece index, or pieces_.size() for the multiplex
        for (std::size_t i = current_; i < pieces_.size(); ++i) {
            if (!pieces_[i] || pieces_[i]->ended)
                continue;
            RunningPiece& piece = *pieces_[i];
            // Messages are read even while the piece's picture is held back.
            if (piece.error >= 0) {
                watched.push_back({piece.error, POLLIN, 0});
                owners.push_back(i);
            }
            // A piece after the current one is read while the waiting pieces are within their
            // bound; otherwise its encoder waits until the multiplex has taken more.
            const bool mayRead = i == current_ || waitingBytes_ < bound_ || failure_ != 0;
            if (piece.output >= 0 && mayRead) {
                watched.push_back({piece.output, POLLIN, 0});
                owners.push_back(i);
            }
        }
        if (multiplexError_ >= 0) {
            watched.push_back({multiplexError_, POLLIN, 0});
            owners.push_back(pieces_.size());
        }
        // Watched only while bytes wait: a pipe with room is ready at once, and poll would return
        // over and over with nothing to do.
        if (multiplexInput_ >= 0 && current_ < pieces_.size() && pieces_[current_] &&
            pieces_[current_]->waiting() > 0) {
            watched.push_back({multiplexInput_, POLLOUT, 0});
            owners.push_back(pieces_.size());
        }
        if (watched.empty())
            break;
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            fail(1, "poll failed");
            break;
        }
        for (std::size_t w = 0; w < watched.size(); ++w) {
            // The events were gathered before this round's handlers ran. If one of them closed
            // multiplexInput_, it is -1 and matches no entry.
            const pollfd& entry = watched[w];
            if (entry.revents == 0)
                continue;
            if (owners[w] < pieces_.size()) {
                if (pieces_[owners[w]])
                    readPiece(owners[w], entry.revents, entry.fd);
            } else if (entry.fd == multiplexInput_) {
                // The write end of a pipe reports an error when its reader is gone.
                if (entry.revents & (POLLERR | POLLHUP))
                    fail(1, "the multiplex of " + printableName(request_.input) +
                                " stopped reading the joined picture");
                else
                    writeToMultiplex();
            } else if (entry.fd == multiplexError_) {
                std::string data;
                const bool more = readSome(multiplexError_, data);
                const auto onLine = [&](const std::string& line) {
                    multiplexLastLine_ = line;
                    say(line);
                };
                multiplexLines_.take(data, onLine);
                if (!more) {
                    multiplexLines_.end(onLine);
                    closeFd(multiplexError_);
                }
            }
        }
        reportProgress();
    }
    // Pieces that were stopped before they ended are reaped too.
    for (std::size_t i = 0; i < pieces_.size(); ++i)
        if (pieces_[i] && !pieces_[i]->ended) {
            // Closed before the wait: an encoder blocked on a full pipe that nobody reads would
            // not end, and neither would the wait.
            closeFd(pieces_[i]->output);
            closeFd(pieces_[i]->error);
            endPiece(i);
        }
    closeFd(multiplexInput_);
    // The multiplex is waited for before the converter, whose subtitles it reads.
    const int multiplexStatus = finishChild(multiplex_);
    const int converterStatus = converter_.finish();
    // Goes before the statuses below, which may be mere results of this failure.
    if (failure_ != 0)
        return failure_;
    if (multiplexStatus != 0) {
        say("ffmpeg: the multiplex of " + printableName(request_.input) +
            " failed (system encoder exit status " + std::to_string(multiplexStatus) + ")" +
            (multiplexLastLine_.empty() ? "" : ": " + multiplexLastLine_));
        return multiplexStatus;
    }
    if (const int status = convertedSubtitlesStatus(request_, 0, converterStatus); status != 0)
        return status;
    // Lets the final position out even when it lies less than half a second after the last line.
    reported_ = -1.0;
    reportProgress();
    return 0;
}

} // namespace

std::size_t waitingPiecesBound(const EncodeRequest& request, const PiecePlan& plan,
                               double pieceSeconds) {
    // The peak rate in kbit/s ("8000k"), else the disc's most.
    double kilobits = std::atof(request.peakRate.c_str());
    // Also true for an empty or unreadable rate, which atof turns into 0.
    if (!(kilobits > 0.0))
        kilobits = 9800.0;
    // A 20 second piece at "8000k" is 20 * 8000 * 1000 / 8 = 20,000,000 bytes, so four encoders
    // may leave 80,000,000 waiting.
    const double pieceBytes = std::max(1.0, pieceSeconds) * kilobits * 1000.0 / 8.0;
    return static_cast<std::size_t>(pieceBytes * std::max(1, plan.encodersAtOnce));
}

int runInPieces(const EncodeRequest& request, const std::string& systemEncoder,
                const SourcePicture& source, const PiecePlan& plan) {
    PieceJoin join(request, systemEncoder, source, plan);
    return join.run();
}

} // namespace mavora::tool
