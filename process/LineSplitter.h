#pragma once
// Cuts a program's output into lines as it arrives. A carriage return or a line feed ends
// a line, and every further CR or LF right after it is skipped, so CR LF pairs and blank
// lines give no empty lines and a progress display redrawn with bare CRs gives one line per
// redraw. A NUL byte cuts its line short. A line longer than the buffer comes in pieces.

#include <functional>
#include <string>
#include <string_view>

namespace mavora {

class LineSplitter {
public:
    static constexpr size_t bufferSize = 4096;
    using LineHandler = std::function<void(std::string_view line)>;

    explicit LineSplitter(LineHandler handler) : handler_(std::move(handler)) {}

    // Takes the bytes of one read and hands out every line they complete.
    void feed(std::string_view bytes);
    // The output has ended: text after the last line end is handed out as a last line.
    void finish();

private:
    void emit(std::string_view line);

    LineHandler handler_;
    std::string carry_;
    bool skippingTerminators_ = true; // output that starts with a line end gives no empty line
};

} // namespace mavora
