#pragma once
// What the message list and the run log make of the lines that the programs of a run
// print. The wizard and the command line show the same.

#include <optional>
#include <string>
#include <string_view>

namespace mavora {

struct FilteredLine {
    std::string shown;  // the message list's text
    std::string logged; // the run log's text
};

// An encoder line: its output description becomes "[Enc] Output, dvd", banner lines are
// dropped, everything else is shown and logged as it stands.
std::optional<FilteredLine> filterEncoderLine(const std::string& line);
// A line of the disc preparation: everything but copyright lines.
std::optional<FilteredLine> filterDiscLine(const std::string& line);

// Whether a message line is a program's own words (the encoders', the authoring program's,
// the subtitle stage's, the image builder's and the disc writer's), as against the run's
// own lines: its warnings, errors and results. A terminal shows the programs' lines only
// when asked to (the run log always has them); every other line, new kinds included, is
// shown.
bool isProgramLine(std::string_view shown);

} // namespace mavora
