#pragma once
// Soft 2:3 pulldown for a DVD program stream of film. The encoder codes the film's own
// 23.976 pictures; a DVD's NTSC video must be a 29.97 sequence. This rewriter turns the
// one into the other without touching a coded picture: the sequence headers say 29.97 and
// interlaced, and each picture says it is progressive and which of its fields the player
// shows first and whether it shows the first one again, in the 2:3 pattern (3, 2, 3, 2
// fields in display order). The video packets' time stamps become those of the fields
// shown, and each group's time code counts in 29.97 frames. Every change is in place: the
// stream keeps its size, its packs and their clock references.
//
// A pure function over the byte stream, fed in any pieces: a start code, a header or a
// time stamp may straddle pieces and packets. What can still change is held back; at most
// one packet and a few bytes of the picture data are held.
//
// A stream whose sequence header is not at 23.976 pictures a second passes unchanged.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mavora {

class PulldownRewriter {
public:
    // Takes the next bytes of the stream and appends to `out` those that are final.
    void write(const char* data, std::size_t size, std::vector<char>& out);
    // The stream has ended: appends whatever is still held.
    void finish(std::vector<char>& out);

    // Pictures whose flags were set so far.
    std::uint64_t flaggedPictures() const { return flagged_; }
    // The stream was found not to be film; it passes unchanged.
    bool passedThrough() const { return rate_ == Rate::other; }

    // The fields a player shows before the picture of display index `picture` (0 first),
    // counting pictures before the first as negative: 0, 3, 5, 8, 10, ...
    static std::int64_t fieldsBefore(std::int64_t picture);

private:
    enum class Rate { unknown, film, other };

    bool parsePacket();
    void rewriteVideoHeader(std::uint64_t start, std::size_t headerEnd);
    void scanPayload(std::uint64_t from, std::uint64_t to);
    void startStructure(unsigned char code);
    void collect(std::uint64_t offset);
    void applyStructure();
    void applyStamps();
    void rewriteStamp(std::uint64_t offset);
    void release(std::vector<char>& out, bool all);

    unsigned char& at(std::uint64_t offset) { return held_[offset - heldStart_]; }

    std::vector<unsigned char> held_; // bytes not yet released; held_[0] is at heldStart_
    std::uint64_t heldStart_ = 0;
    std::uint64_t parsed_ = 0; // the packets before this offset have been read

    // The elementary stream inside the video packets.
    int zeros_ = 0;          // zero bytes just before the current one
    bool prefix_ = false;    // 00 00 01 just read: the next byte is a start code
    int structure_ = -1;     // the start code whose bytes are being gathered; -1: none
    std::size_t needed_ = 0; // bytes after the start code that the change needs
    std::size_t gathered_ = 0;
    std::array<std::uint64_t, 8> offsets_{}; // where those bytes are in the stream

    Rate rate_ = Rate::unknown;
    // Time stamp fields waiting until the stream's rate is known.
    std::vector<std::uint64_t> pendingStamps_;
    bool haveBase_ = false;
    std::int64_t base_ = 0; // the first picture's presentation time, 90 kHz

    std::uint64_t picturesDecoded_ = 0; // pictures seen so far, in stream order
    std::uint64_t groupStart_ = 0;      // display index of the current group's first picture
    std::int64_t displayIndex_ = -1;    // of the picture whose header was read last
    std::uint64_t flagged_ = 0;
};

} // namespace mavora
