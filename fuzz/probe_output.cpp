// The reader of what the probe program prints: any output is read without harm, and the
// facts and display lines do not depend on how the reads cut it.

#include "authoring/ILDVDAuthorMovie.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>

using namespace mavora;

namespace {

template <typename T> bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

ILDVDAuthorMovie read(const std::vector<std::string_view>& blocks) {
    ILDVDAuthorMovie movie("probed.mp4");
    for (const std::string_view block : blocks)
        movie.parseOutput(block);
    movie.parseOutput("\n");
    return movie;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view bytes = fuzz::bytesOf(data + 1, size - 1);
    const ILDVDAuthorMovie whole = read({bytes});
    const ILDVDAuthorMovie pieces = read(fuzz::blocksOf(bytes, data[0]));
    FUZZ_CHECK(sameBits(whole.videoDuration, pieces.videoDuration));
    FUZZ_CHECK(whole.videoWidth == pieces.videoWidth);
    FUZZ_CHECK(whole.videoHeight == pieces.videoHeight);
    FUZZ_CHECK(sameBits(whole.videoAspectRatio, pieces.videoAspectRatio));
    FUZZ_CHECK(whole.videoFrameRateNum == pieces.videoFrameRateNum);
    FUZZ_CHECK(whole.videoFrameRateDen == pieces.videoFrameRateDen);
    FUZZ_CHECK(whole.info == pieces.info);
    return 0;
}
