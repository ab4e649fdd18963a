#pragma once
// The sub-commands of mavora-cli. Each takes the arguments after its name.

#include <string>
#include <vector>

namespace mavora::cli {

using Arguments = std::vector<std::string>;

int probeCommand(const Arguments& arguments);
int convertCommand(const Arguments& arguments);
int burnCommand(const Arguments& arguments);
int devicesCommand(const Arguments& arguments);
int checkVersionCommand(const Arguments& arguments);

// Prints "mavora-cli: " and the message on standard error; returns the exit status 2.
int usageError(const std::string& message);

} // namespace mavora::cli
