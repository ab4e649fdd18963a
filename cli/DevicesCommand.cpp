#include "cli/Commands.h"

namespace mavora::cli {

int devicesCommand(const Arguments&) { return usageError("'devices' is not available yet"); }

} // namespace mavora::cli
