#include "process/MemoryShortage.h"

#include <gtest/gtest.h>

namespace mavora {
namespace {

// Lines the system encoder (ffmpeg 5.1) printed in conversions and menu drawings run under
// `prlimit --as` on a 15-processor machine, and lines of failures that are no shortage.
TEST(MemoryShortage, TheEncodersWordsForMemoryRunningShortAreKnown) {
    const std::pair<const char*, bool> cases[] = {
        {"Error while filtering: Cannot allocate memory", true},
        {"Failed to inject frame into filter network: Resource temporarily unavailable", true},
        {"Error while opening decoder for input stream #0:0 : Resource temporarily unavailable",
         true},
        {"[mpeg2video @ 0x5586661dae40] get_buffer() failed (-12 (nil))", true},
        {"[h264 @ 0x55825ebc4600] h264_slice_header_init() failedError while decoding stream "
         "#0:0: Cannot allocate memory",
         true},
        {"/usr/bin/ffmpeg: error while loading shared libraries: libavdevice.so.59: failed to map "
         "segment from shared object",
         true},
        {"Fontconfig error: \"/etc/fonts/conf.d/45-latin.conf\", line 302: cannot get parse buffer",
         true},
        {"Error while processing the decoded data for stream #0:0", false},
        {"Conversion failed!", false},
        {"/tmp/a.mp4: Invalid data found when processing input", false},
        {"ERR:  no VOBUs found.", false},
    };
    for (const auto& [line, shortage] : cases)
        EXPECT_EQ(tellsOfMemoryShortage(line), shortage) << line;
}

} // namespace
} // namespace mavora
