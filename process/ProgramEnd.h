#pragma once
// How a program ended, from the exit status its runner reports (128 + N for a program that
// signal N ended, as a shell reports it).

#include <string>

namespace mavora {

// "exit status 1", or "killed by signal 9, SIGKILL" (a signal is named: the exit status
// of a killed program, 137, would only puzzle).
std::string programEnd(int exitStatus);

} // namespace mavora
