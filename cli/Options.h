#pragma once
// The options of a command as a table: each names its option, says whether the next
// argument is its value, and what taking it does. One walk over the arguments serves every
// command, so they all read "--", values and operands the same way.

#include "cli/Commands.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mavora::cli {

struct Option {
    // What taking the option does, with its value (empty for a flag). Returns an exit
    // status to end the command with at once (--help, or usageError(...) for a bad value),
    // or nothing to go on.
    using Take = std::function<std::optional<int>(const std::string& value)>;

    std::string name; // "--speed"
    bool takesValue = false;
    Take take;
};

using OptionTable = std::vector<Option>;

// An option without a value that sets `field`.
Option flagOption(std::string name, bool& field);
// An option whose value is kept in `field` as it stands.
Option textOption(std::string name, std::string& field);

// --verbose: the programs' own lines are shown on the terminal too.
Option verboseOption();

// Takes the options of `table` from `arguments`, in order, and appends the operands to
// `operands`: every argument that does not begin with '-', "-" itself, and everything after
// "--". An option with a value takes it from the next argument or after '=' in its own
// ("--output=DIR"); an empty value is refused. Returns the exit status to end the command
// with: an option's own, or 2 after printing what is wrong ("NAME needs a value", "NAME
// takes no value") or, for an option not in the table, `unknownOption(name)`.
std::optional<int> takeOptions(const Arguments& arguments, const OptionTable& table,
                               Arguments& operands,
                               const std::function<std::string(const std::string&)>& unknownOption);

} // namespace mavora::cli
