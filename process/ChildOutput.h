#pragma once
// Reads a child's joined output to its end and cuts it into lines.

#include "platform/ChildProcess.h"
#include "process/LineSplitter.h"
#include "process/ProcessGroupStopper.h"

#include <chrono>
#include <optional>

namespace mavora {

enum class OutputEnd { finished, timedOut };

// Feeds everything the child prints to the splitter until the output ends (the splitter is
// finished too). A stopped run is killed when it overstays its grace period. A time limit
// of 0 means none.
OutputEnd readChildOutput(ChildProcess& child, LineSplitter& splitter, ProcessGroupStopper* stopper,
                          std::chrono::milliseconds timeLimit = std::chrono::milliseconds(0));

// After the output has ended: waits for the child to exit (a stopped run's child is killed
// once its grace period is over), detaches it from the stopper and reaps it. Returns the
// exit status.
int reapChild(ChildProcess& child, ProcessGroupStopper* stopper);

} // namespace mavora
