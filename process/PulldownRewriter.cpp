/*
 * Turns a 23.976 film program stream into a 29.97 one with 2:3 pulldown by changing bytes in
 * place, so the stream keeps its length. write() appends to held_ and parsePacket() walks it
 * packet by packet: time stamps are queued for rewriting, and the payload is scanned for video
 * headers, whose state carries over from packet to packet. The first sequence header settles the
 * rate; until then the queued stamps hold the output back. release() then passes on the bytes that
 * are settled, and finish() must come last to pass on the rest. Positions count from the start of
 * the stream, not of held_.
 */
#include "process/PulldownRewriter.h"

#include <algorithm>
#include <cmath>

namespace mavora {

namespace {

// Start codes of the system layer and of the video inside it.
constexpr unsigned char packStart = 0xBA;
constexpr unsigned char programEnd = 0xB9;
constexpr unsigned char pictureStart = 0x00;
constexpr unsigned char sequenceHeader = 0xB3;
constexpr unsigned char extensionStart = 0xB5;
constexpr unsigned char groupStart = 0xB8;
constexpr int sequenceExtension = 1;
constexpr int pictureCodingExtension = 8;

// frame_rate_code of the sequence header.
constexpr unsigned char filmRateCode = 1; // 24000/1001
constexpr unsigned char ntscRateCode = 4; // 30000/1001

// Time stamps count 90 kHz ticks: a film picture lasts 3753.75 of them, a field 1501.5.
constexpr double ticksPerFilmPicture = 90000.0 * 1001.0 / 24000.0;
constexpr double ticksPerField = 90000.0 * 1001.0 / 60000.0;
constexpr std::int64_t stampWrap = std::int64_t{1} << 33;

// Division in C++ rounds toward zero, so a negative value with a remainder needs one less: -9 by 2
// gives -5, not -4.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

} // namespace

// Pictures 0 to 4 start after 0, 3, 5, 8 and 10 fields. A picture before the first gives a
// negative count: -1 gives -2.
std::int64_t PulldownRewriter::fieldsBefore(std::int64_t picture) {
    // Pictures alternate 3 and 2 fields, starting with 3.
    return floorDivide(5 * picture + 1, 2);
}

void PulldownRewriter::write(const char* data, std::size_t size, std::vector<char>& out) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    held_.insert(held_.end(), bytes, bytes + size);
    while (parsePacket()) {
    }
    release(out, false);
}

// A packet cut off by the end, and stamps whose rate never came, go out unchanged.
void PulldownRewriter::finish(std::vector<char>& out) {
    release(out, true);
}

// False means that the packet is not complete yet: parsed_ has not moved, and the next write()
// tries the same packet again.
bool PulldownRewriter::parsePacket() {
    const std::uint64_t end = heldStart_ + held_.size();
    const std::uint64_t available = end - parsed_;
    if (available < 4)
        return false;
    const auto byte = [this](std::size_t i) -> unsigned { return at(parsed_ + i); };
    if (byte(0) != 0 || byte(1) != 0 || byte(2) != 1 || byte(3) < programEnd) {
        // Out of step with the packets (a damaged stream): look for the next start code.
        ++parsed_;
        return true;
    }
    const unsigned code = byte(3);
    std::uint64_t length = 0;
    if (code == packStart) {
        if (available < 5)
            return false;
        const bool mpeg2 = (byte(4) & 0xC0) == 0x40;
        if (mpeg2 && available < 14)
            return false;
        // The low three bits of byte 13 count the stuffing bytes after an MPEG-2 pack header.
        length = mpeg2 ? 14 + (byte(13) & 7) : 12;
    } else if (code == programEnd) {
        length = 4;
    } else {
        if (available < 6)
            return false;
        // The length field counts only what follows it, so the start code and the field itself add
        // 6.
        length = 6 + ((byte(4) << 8) | byte(5));
    }
    if (available < length)
        return false;
    // A video packet with an MPEG-2 header: its time stamps, then its picture data.
    if ((code & 0xF0) == 0xE0 && length >= 9 && (byte(6) & 0xC0) == 0x80) {
        // Byte 8 counts the header bytes after the first nine.
        const std::size_t headerEnd = 9 + byte(8);
        if (headerEnd <= length) {
            rewriteVideoHeader(parsed_, headerEnd);
            scanPayload(parsed_ + headerEnd, parsed_ + length);
        }
    }
    parsed_ += length;
    return true;
}

namespace {

// The 33 bits lie in five bytes as groups of 3, 15 and 15, each followed by a marker bit that is
// skipped here.
std::int64_t readStamp(const unsigned char* b) {
    return (static_cast<std::int64_t>((b[0] >> 1) & 7) << 30) |
           (static_cast<std::int64_t>(b[1]) << 22) | (static_cast<std::int64_t>(b[2] >> 1) << 15) |
           (static_cast<std::int64_t>(b[3]) << 7) | (b[4] >> 1);
}

void writeStamp(unsigned char* b, std::int64_t value) {
    b[0] = static_cast<unsigned char>((b[0] & 0xF1) | ((value >> 29) & 0x0E));
    b[1] = static_cast<unsigned char>(value >> 22);
    b[2] = static_cast<unsigned char>(((value >> 14) & 0xFE) | 1);
    b[3] = static_cast<unsigned char>(value >> 7);
    b[4] = static_cast<unsigned char>(((value << 1) & 0xFE) | 1);
}

} // namespace

void PulldownRewriter::rewriteVideoHeader(std::uint64_t start, std::size_t headerEnd) {
    // 2 means a presentation stamp alone, 3 a decoding stamp after it; each takes five bytes.
    const unsigned flags = at(start + 7) >> 6;
    const std::size_t stampsEnd = 9 + (flags == 3 ? 10 : flags == 2 ? 5 : 0);
    if (flags < 2 || stampsEnd > headerEnd)
        return;
    // The first presentation stamp is the zero point of the new timing and so keeps its own value.
    if (!haveBase_) {
        base_ = readStamp(&at(start + 9));
        haveBase_ = true;
    }
    // The sequence header that tells the rate comes in the payload, after this header, so the
    // first stamps have to wait in the queue.
    pendingStamps_.push_back(start + 9);
    if (flags == 3)
        pendingStamps_.push_back(start + 14);
    applyStamps();
}

void PulldownRewriter::applyStamps() {
    if (rate_ == Rate::unknown)
        return;
    // At any other rate the stamps are only taken off the queue, which lets release() pass them on
    // as they are.
    if (rate_ == Rate::film)
        for (const std::uint64_t offset : pendingStamps_)
            rewriteStamp(offset);
    pendingStamps_.clear();
}

void PulldownRewriter::rewriteStamp(std::uint64_t offset) {
    // The picture shown at this time, counted from the first, starts after the fields of
    // the pictures before it.
    std::int64_t delta = (readStamp(&at(offset)) - base_) % stampWrap;
    if (delta < 0)
        delta += stampWrap;
    // Half the range or more counts as a stamp before the base, so that both a wrap past 33 bits
    // and a slightly earlier stamp give a small distance.
    if (delta >= stampWrap / 2)
        delta -= stampWrap;
    // A stamp 3754 ticks after the base is picture 1, which starts after 3 fields, so it moves to
    // 4505 ticks after the base.
    const auto picture = std::llround(static_cast<double>(delta) / ticksPerFilmPicture);
    const auto shown = std::llround(static_cast<double>(fieldsBefore(picture)) * ticksPerField);
    writeStamp(&at(offset), ((base_ + shown) % stampWrap + stampWrap) % stampWrap);
}

// prefix_, zeros_ and structure_ outlive the call, so a start code or header split between two
// packets is still found.
void PulldownRewriter::scanPayload(std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t offset = from; offset < to; ++offset) {
        const unsigned char value = at(offset);
        if (prefix_) {
            prefix_ = false;
            startStructure(value);
            // A picture's code is itself 0 and may be the first zero of another start code.
            zeros_ = value == 0 ? 1 : 0;
            continue;
        }
        if (structure_ >= 0)
            collect(offset);
        if (value == 0) {
            ++zeros_;
        } else {
            prefix_ = value == 1 && zeros_ >= 2;
            zeros_ = 0;
        }
    }
}

// Any new start code abandons a structure still being gathered. needed_ must reach the last byte
// that applyStructure() touches for that structure.
void PulldownRewriter::startStructure(unsigned char code) {
    gathered_ = 0;
    structure_ = -1;
    switch (code) {
    case pictureStart:
        needed_ = 2;
        break;
    case sequenceHeader:
    case groupStart:
        needed_ = 4;
        break;
    case extensionStart:
        needed_ = 1; // its kind first; then as many as that kind needs
        break;
    default:
        return;
    }
    structure_ = code;
}

void PulldownRewriter::collect(std::uint64_t offset) {
    // Each byte keeps its own offset, since a packet header may lie between two bytes of one
    // structure.
    offsets_[gathered_++] = offset;
    if (structure_ == extensionStart && gathered_ == 1) {
        const int kind = at(offset) >> 4;
        needed_ = kind == sequenceExtension ? 6 : kind == pictureCodingExtension ? 5 : 0;
        if (needed_ == 0) {
            structure_ = -1;
            return;
        }
    }
    if (gathered_ == needed_) {
        applyStructure();
        structure_ = -1;
    }
}

void PulldownRewriter::applyStructure() {
    // b(1) is the first byte after the start code.
    const auto b = [this](std::size_t i) -> unsigned char& { return at(offsets_[i - 1]); };
    const bool film = rate_ == Rate::film;
    switch (structure_) {
    case pictureStart: {
        const unsigned temporalReference = (unsigned{b(1)} << 2) | (b(2) >> 6);
        // The temporal reference starts anew in each group: after 15 pictures in earlier groups,
        // reference 2 gives index 17.
        displayIndex_ = static_cast<std::int64_t>(groupStart_ + temporalReference);
        ++picturesDecoded_;
        break;
    }
    case sequenceHeader: {
        const unsigned char rateCode = b(4) & 0x0F;
        if (rate_ == Rate::unknown) {
            rate_ = rateCode == filmRateCode ? Rate::film : Rate::other;
            applyStamps();
        }
        // rate_ is asked again because `film` was read before this header could settle it.
        if (rate_ == Rate::film && rateCode == filmRateCode)
            b(4) = static_cast<unsigned char>((b(4) & 0xF0) | ntscRateCode);
        break;
    }
    case groupStart: {
        groupStart_ = picturesDecoded_;
        if (!film)
            break;
        // The time code of the group's first picture in 29.97 frames (counted as 30, not
        // dropping any).
        const auto frames =
            static_cast<std::uint32_t>(fieldsBefore(static_cast<std::int64_t>(groupStart_)) / 2);
        // A group after 48 pictures starts at field 120, which is frame 60, so its time code reads
        // 2 seconds and 0 frames. Bit 12 is the marker bit.
        const std::uint32_t timeCode = ((frames / 108000 % 24) << 19) |
                                       ((frames / 1800 % 60) << 13) | (1u << 12) |
                                       ((frames / 30 % 60) << 6) | (frames % 30);
        b(1) = static_cast<unsigned char>(timeCode >> 17);
        b(2) = static_cast<unsigned char>(timeCode >> 9);
        b(3) = static_cast<unsigned char>(timeCode >> 1);
        // The time code's last bit is the top bit of this byte; the group's flags below it stay.
        b(4) = static_cast<unsigned char>((b(4) & 0x7F) | ((timeCode & 1) << 7));
        break;
    }
    case extensionStart:
        if (!film)
            break;
        // needed_ still tells the kinds apart: 6 for the sequence extension, 5 for the picture's.
        if (needed_ == 6) {
            // Sequence extension: an interlaced sequence (only such a one may repeat fields)
            // at the header's own rate.
            b(2) &= static_cast<unsigned char>(~0x08);
            b(6) &= 0x80;
        } else if (displayIndex_ >= 0 && (b(3) & 0x03) == 0x03) {
            // Picture coding extension of a frame picture: top_field_first and
            // repeat_first_field in 2:3 order, progressive_frame and chroma_420_type set.
            const auto phase = displayIndex_ % 4;
            // Phases 0 to 3 show the fields TBT, BT, BTB and TB, so top and bottom keep
            // alternating from picture to picture. The even phases are the ones fieldsBefore()
            // counts as 3 fields.
            const bool topFirst = phase == 0 || phase == 3;
            const bool repeatFirst = phase % 2 == 0;
            b(4) = static_cast<unsigned char>((b(4) & ~0x83) | (topFirst ? 0x80 : 0) |
                                              (repeatFirst ? 0x02 : 0) | 0x01);
            b(5) |= 0x80;
            ++flagged_;
        }
        break;
    default:
        break;
    }
}

void PulldownRewriter::release(std::vector<char>& out, bool all) {
    const std::uint64_t end = heldStart_ + held_.size();
    std::uint64_t bound = all ? end : parsed_;
    // The first byte of an unfinished structure may still change, and so may a stamp waiting for
    // the rate, so output stops before the earlier of them.
    if (!all && structure_ >= 0 && gathered_ > 0)
        bound = std::min(bound, offsets_[0]);
    if (!all && !pendingStamps_.empty())
        bound = std::min(bound, pendingStamps_.front());
    const auto count = static_cast<std::size_t>(bound - heldStart_);
    if (count == 0)
        return;
    out.insert(out.end(), held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(count));
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(count));
    heldStart_ = bound;
    // Leftover bytes of a cut packet are gone now, and parsed_ must not point before heldStart_.
    if (all)
        parsed_ = std::max(parsed_, bound);
}

} // namespace mavora
