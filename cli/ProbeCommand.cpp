#include "cli/Commands.h"

namespace mavora::cli {

int probeCommand(const Arguments&) {
    return usageError("'probe' is not available yet");
}

} // namespace mavora::cli
