/*
 * Sorts program output by plain substring and prefix tests: the filters turn a raw line into its
 * list and log texts or drop it, and isProgramLine knows a shown line by its leading tag.
 */
#include "engine/MessageFilters.h"

#include "burning/ToolLineTags.h"
#include "platform/Text.h"

namespace mavora {

std::optional<FilteredLine> filterEncoderLine(const std::string& line) {
    if (contains(line, "Output"))
        return FilteredLine{"[Enc] Output, dvd", "Output, dvd"};
    for (const char* banner : {"Copyright", "mingw32", "Press [q]", "configuration: --cc="})
        if (contains(line, banner))
            return std::nullopt;
    return FilteredLine{line, line};
}

std::optional<FilteredLine> filterDiscLine(const std::string& line) {
    if (contains(line, "Copyright"))
        return std::nullopt;
    return FilteredLine{line, line};
}

bool isProgramLine(std::string_view shown) {
    for (const std::string_view tag : {"Encoder : ", "[Enc] ", "Author : ", "Subtitles : "})
        if (startsWith(shown, tag))
            return true;
    return imageBuilderTag.marks(shown) || discWriterTag.marks(shown);
}

} // namespace mavora
