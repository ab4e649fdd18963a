// The subtitle file reader: any bytes are read without harm, and what it accepts is cues in
// time order that do not overlap, each with text, all of it valid UTF-8.

#include "authoring/SubtitleFile.h"
#include "fuzz/FuzzSupport.h"

using namespace mavora;

namespace {

bool validUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SubtitleText text = parseSubRip(fuzz::bytesOf(data, size));
    FUZZ_CHECK(text.error.empty() != text.cues.empty());
    for (size_t i = 0; i < text.cues.size(); ++i) {
        const SubtitleCue& cue = text.cues[i];
        FUZZ_CHECK(cue.start >= 0.0 && cue.end > cue.start);
        FUZZ_CHECK(i == 0 || text.cues[i - 1].end <= cue.start);
        FUZZ_CHECK(!cue.text.empty() && validUtf8(cue.text));
        FUZZ_CHECK(cue.text.find("\n\n") == std::string::npos);
    }
    FUZZ_CHECK(validUtf8(subRipText(text.cues)));
    return 0;
}
