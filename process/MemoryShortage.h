#pragma once
// Recognises, in what a program printed, that it ran short of memory: the program's own
// words, its threads that could not start (EAGAIN: no room for another thread's stack), or
// the loader that could not map a library.

#include <string>
#include <string_view>

namespace mavora {

bool tellsOfMemoryShortage(std::string_view line);

// Some programs fail for want of memory with words that do not say so ("Invalid argument").
// Under an address-space limit (which every program started inherits), the words that say
// it may be the cause; empty without a limit.
std::string memoryLimitNote();

} // namespace mavora
