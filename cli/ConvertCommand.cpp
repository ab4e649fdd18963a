#include "cli/Commands.h"

namespace mavora::cli {

int convertCommand(const Arguments&) {
    return usageError("'convert' is not available yet");
}

} // namespace mavora::cli
