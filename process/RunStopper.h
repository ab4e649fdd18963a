#pragma once
// The earlier name of ProcessGroupStopper, kept until the conversion chain uses the new one.

#include "process/ProcessGroupStopper.h"

namespace mavora {

using RunStopper = ProcessGroupStopper;

} // namespace mavora
