#include "cli/Commands.h"

namespace mavora::cli {

int burnCommand(const Arguments&) { return usageError("'burn' is not available yet"); }

} // namespace mavora::cli
