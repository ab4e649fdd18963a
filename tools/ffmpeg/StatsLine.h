#pragma once
// Today's encoder reports its position as "time=HH:MM:SS.cc"; our callers read the number
// after "time=" as seconds.

#include <optional>
#include <string>

namespace mavora::tool {

// A status line with "time=HH:MM:SS.cc" comes back with "time=" and the seconds
// (time=62.50); every other line comes back unchanged. A status line whose time is not a position
// (N/A, negative, garbled) is dropped: it would read as a position of 0.
// `speed` is how much faster the output plays than the input: the position printed is the
// input's, the one our callers measure against the source's length.
std::optional<std::string> rewriteStatsLine(const std::string& line, double speed = 1.0);

} // namespace mavora::tool
