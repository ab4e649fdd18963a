/*
 * Sorts one line of a burn's output by what it does to the display: move the bar, announce
 * fixating, stay hidden or be shown as a message. Each line is judged alone, with the disc
 * writer's tagged lines tried first.
 */
#include "engine/BurnLines.h"

#include "burning/ToolLineTags.h"
#include "platform/Text.h"

#include <cstdlib>

namespace mavora {

namespace {

// A decimal number after leading blanks; 0 when there is none.
long readNumber(const std::string& text) {
    // Anything but a digit after the blanks, a minus sign included, gives 0.
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos || text[at] < '0' || text[at] > '9')
        return 0;
    return std::strtol(text.c_str() + at, nullptr, 10);
}

} // namespace

BurnLineEffect burnLineEffect(const std::string& line, int barMaximum) {
    const bool fromWriter = discWriterTag.marks(line);
    const std::string_view said = discWriterTag.untagged(line);
    if (fromWriter && said.starts_with("Track")) {
        const size_t colon = line.find(':'), of = line.find("of"), mb = line.find("MB");
        if (of == std::string::npos || colon == std::string::npos || of < colon)
            return {BurnLineEffect::progress, 0};
        const long written = readNumber(line.substr(colon + 1, of - colon - 1));
        // Without the test of `mb`, the unsigned length mb - of - 2 could wrap round. With "01: 12
        // of 700 MB" the numbers are 12 and 700, and a bar of 1000 stands at 17.
        const long total = mb == std::string::npos || mb < of + 2
                               ? 0
                               : readNumber(line.substr(of + 2, mb - of - 2));
        // A total of 0 also stands for an unreadable one, and must not reach the division.
        if (total <= 0)
            return {BurnLineEffect::progress, 0};
        return {BurnLineEffect::progress,
                static_cast<int>(static_cast<double>(barMaximum) * written / total)};
    }
    if (fromWriter && said.starts_with("Fixating..."))
        return {BurnLineEffect::fixating, barMaximum};
    for (const char* chatty :
         {"Copyright", "% done, estimate finish", "Last chance to quit", "Warning: Directory loop"})
        if (contains(line, chatty))
            return {BurnLineEffect::hidden, 0};
    return {BurnLineEffect::message, 0};
}

} // namespace mavora
