#include "tools/ffmpeg/PieceCutter.h"

#include <algorithm>

namespace mavora::tool {

namespace {

constexpr unsigned char pictureCode = 0x00;
constexpr unsigned char sequenceHeaderCode = 0xb3;
constexpr unsigned char groupCode = 0xb8;
const std::string_view sequenceEnd("\0\0\1\xb7", 4);
// The byte of a group header that holds its closed_gop flag, and the flag.
constexpr std::size_t closedFlagByte = 7;
constexpr unsigned char closedFlag = 0x40;
// The bytes held back: enough for a group header's flag and the end code.
constexpr std::size_t heldBack = closedFlagByte + 1;

} // namespace

void PieceCutter::feed(std::string_view data, std::string& out) {
    if (broken_)
        return;
    held_.append(data);
    std::size_t at = scanned_;
    while (at + 3 < held_.size()) {
        if (held_[at] != 0 || held_[at + 1] != 0 || held_[at + 2] != 1) {
            ++at;
            continue;
        }
        const auto code = static_cast<unsigned char>(held_[at + 3]);
        if (dropping_) {
            if (code == pictureCode) {
                ++dropped_;
            } else if (code == sequenceHeaderCode && dropped_ >= leadIn_) {
                if (dropped_ > leadIn_) {
                    broken_ = true;
                    held_.clear();
                    scanned_ = 0;
                    return;
                }
                dropping_ = false;
                held_.erase(0, at);
                at = 0;
            }
        } else if (code == pictureCode) {
            ++kept_;
        } else if (code == groupCode && markGroup_) {
            if (at + closedFlagByte >= held_.size())
                break; // the flag comes with the next data
            held_[at + closedFlagByte] = static_cast<char>(held_[at + closedFlagByte] | closedFlag);
            markGroup_ = false;
        }
        at += 4;
    }
    scanned_ = at;
    if (dropping_) {
        held_.erase(0, scanned_);
        scanned_ = 0;
        return;
    }
    const std::size_t ready =
        std::min(scanned_, held_.size() > heldBack ? held_.size() - heldBack : std::size_t{0});
    out.append(held_, 0, ready);
    held_.erase(0, ready);
    scanned_ -= ready;
}

void PieceCutter::finish(std::string& out) {
    feed({}, out);
    if (broken_ || dropping_) {
        // A piece that ended within its lead-in keeps nothing.
        held_.clear();
        return;
    }
    // What feed left unscanned is shorter than a start code.
    std::string_view rest(held_);
    if (rest.ends_with(sequenceEnd))
        rest.remove_suffix(sequenceEnd.size());
    out.append(rest);
    held_.clear();
    scanned_ = 0;
}

} // namespace mavora::tool
