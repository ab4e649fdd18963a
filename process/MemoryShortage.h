#pragma once
// Recognises, in what a program printed, that it ran short of memory: the program's own
// words, its threads that could not start, or the loader that could not map a library.

#include <string_view>

namespace mavora {

bool tellsOfMemoryShortage(std::string_view line);

} // namespace mavora
