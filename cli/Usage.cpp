/*
 * Reports a misuse on standard error and returns exit status 2.
 */
#include "cli/Commands.h"

#include <cstdio>

namespace mavora::cli {

int usageError(const std::string& message) {
    std::fprintf(stderr, "mavora-cli: %s\n", message.c_str());
    return 2;
}

} // namespace mavora::cli
