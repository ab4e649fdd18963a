#pragma once
// Trims the MPEG-2 video stream of one piece for its place in the joined stream: the
// pictures of its lead-in are dropped up to the sequence header that opens its first kept
// group, that group is marked closed (it refers to no picture before it), and the sequence
// end code at the end of the piece goes (the joined stream has one, at its end).

#include <cstdint>
#include <string>
#include <string_view>

namespace mavora::tool {

class PieceCutter {
public:
    explicit PieceCutter(int leadInPictures)
        : leadIn_(leadInPictures), dropping_(leadInPictures > 0) {}

    // Appends to `out` the bytes of `data` that are ready for the joined stream; a few are
    // held back until the next call shows what they start.
    void feed(std::string_view data, std::string& out);
    // The piece has ended: appends what was held back, without the end code.
    void finish(std::string& out);

    // Pictures passed on so far.
    std::int64_t keptPictures() const { return kept_; }
    // The lead-in did not end where a group starts: the piece cannot be joined.
    bool broken() const { return broken_; }

private:
    const int leadIn_;
    bool dropping_;
    bool markGroup_ = true;
    bool broken_ = false;
    std::int64_t dropped_ = 0;
    std::int64_t kept_ = 0;
    std::string held_;
    std::size_t scanned_ = 0; // bytes of held_ looked at for start codes
};

} // namespace mavora::tool
