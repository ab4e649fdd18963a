#include "cli/Commands.h"

namespace mavora::cli {

int checkVersionCommand(const Arguments&) {
    return usageError("'check-version' is not available yet");
}

} // namespace mavora::cli
