#pragma once
// The tags in front of the lines of the burn's two programs, so that the message list and
// the run log tell which program said what.

#include <string>
#include <string_view>

namespace mavora {

class ToolLineTag {
public:
    explicit constexpr ToolLineTag(std::string_view text) : text_(text) {}

    std::string text() const { return std::string(text_); }
    bool marks(std::string_view line) const { return line.starts_with(text_); }
    // What the program said: the line without the tag (a line without it stays as it is).
    std::string_view untagged(std::string_view line) const {
        return marks(line) ? line.substr(text_.size()) : line;
    }

private:
    std::string_view text_;
};

inline constexpr ToolLineTag imageBuilderTag{"[mkfs] "};
inline constexpr ToolLineTag discWriterTag{"[cdr] "};

} // namespace mavora
