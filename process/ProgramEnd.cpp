/*
 * Puts an exit status into words: 129 to 192 stand for signals 1 to 64, so 139 gives "killed by
 * signal 11, SIGSEGV".
 */
#include "process/ProgramEnd.h"

#include <cstring>

namespace mavora {

std::string programEnd(int exitStatus) {
    if (exitStatus > 128 && exitStatus < 128 + 65) {
        const char* name = sigabbrev_np(exitStatus - 128);
        return "killed by signal " + std::to_string(exitStatus - 128) +
               (name ? std::string(", SIG") + name : std::string());
    }
    return "exit status " + std::to_string(exitStatus);
}

} // namespace mavora
