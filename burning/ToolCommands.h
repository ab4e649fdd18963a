#pragma once
// The start of every command line of the burning side: the program of the tools folder,
// in double quotes.

#include <chrono>
#include <string>

namespace mavora {

// "\"<tools>/<program>\"", quoted so that any folder name survives the split.
std::string toolCommand(const std::string& toolsFolder, const std::string& program);
// A writer's address as one argument behind `prefix` ("dev=", "-dev=" or ""): as it stands
// when it is a plain address, quoted when it holds more (the path of "stdio:PATH").
std::string deviceArgument(const std::string& prefix, const std::string& address);
// The program's full path as the command line names it.
std::string toolPath(const std::string& toolsFolder, const std::string& program);

// How long a drive query (scan, capabilities, medium, reset, eject) may take before it is
// given up: a drive that never answers must not hang the caller.
inline constexpr std::chrono::milliseconds driveQueryTimeLimit{std::chrono::minutes(2)};

} // namespace mavora
