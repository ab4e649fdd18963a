#pragma once
// Command lines are kept as one string (they are logged and shown) and turned into an
// argument vector only when a program starts. Quoting follows the usual Windows rules:
// double quotes group, backslashes escape a double quote that follows them.

#include <string>
#include <string_view>
#include <vector>

namespace mavora {

// Splits a command line into its arguments.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// Puts a value in double quotes so that splitCommandLine gives it back unchanged as one
// argument, whatever it holds (quotes, backslashes, blanks, a leading '-').
std::string quoteArgument(std::string_view value);

// Quotes a path that a program takes as an operand (not as an option's value): a relative
// path that starts with '-' is given as "./-..." so that the program's option parser does
// not take it for an option.
std::string quoteOperand(std::string_view path);

} // namespace mavora
