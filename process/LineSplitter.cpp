/*
 * Turns reads of any size into lines: feed() keeps an unfinished line in carry_ for the next call,
 * and finish() must follow the last read, or that rest is never handed out.
 */
#include "process/LineSplitter.h"

namespace mavora {

namespace {
bool isTerminator(char c) {
    return c == '\r' || c == '\n';
}
} // namespace

void LineSplitter::emit(std::string_view line) {
    const size_t nul = line.find('\0');
    // The view points into carry_, which is cleared right after, so a handler must copy what it
    // keeps.
    handler_(nul == std::string_view::npos ? line : line.substr(0, nul));
}

void LineSplitter::feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (skippingTerminators_) {
            if (isTerminator(c)) {
                ++i;
                continue;
            }
            skippingTerminators_ = false;
        }
        if (isTerminator(c)) {
            emit(carry_);
            carry_.clear();
            skippingTerminators_ = true;
            ++i;
            continue;
        }
        // Copy the run of ordinary bytes in one step.
        size_t end = i;
        // carry_ is shorter than bufferSize here, so at least one byte is taken. With 4090 bytes
        // carried, six more complete a piece.
        while (end < bytes.size() && !isTerminator(bytes[end]) &&
               carry_.size() + (end - i) < bufferSize)
            ++end;
        carry_.append(bytes.substr(i, end - i));
        i = end;
        if (carry_.size() >= bufferSize) {
            emit(carry_);
            carry_.clear();
            skippingTerminators_ = true; // the end of this long line brings no empty line
        }
    }
}

void LineSplitter::finish() {
    if (!carry_.empty())
        emit(carry_);
    carry_.clear();
    skippingTerminators_ = true;
}

} // namespace mavora
