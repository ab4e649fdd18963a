/*
 * Builds options for a command's table and walks the arguments against it. Each argument is either
 * an operand, appended to the caller's list, or an option whose take function runs as soon as it
 * is met. The walk stops at the first error or the first option that returns a status, and what
 * earlier options have set by then stays set.
 */
#include "cli/Options.h"

#include "cli/Terminal.h"
#include "platform/Text.h"

#include <algorithm>

namespace mavora::cli {

// The option keeps a reference to the field, so the field must outlive the table that holds it.
Option flagOption(std::string name, bool& field) {
    return {std::move(name), false, [&field](const std::string&) -> std::optional<int> {
                field = true;
                return std::nullopt;
            }};
}

Option textOption(std::string name, std::string& field) {
    return {std::move(name), true, [&field](const std::string& value) -> std::optional<int> {
                field = value;
                return std::nullopt;
            }};
}

Option verboseOption() {
    return {"--verbose", false, [](const std::string&) -> std::optional<int> {
                Terminal::setVerbose(true);
                return std::nullopt;
            }};
}

std::optional<int>
takeOptions(const Arguments& arguments, const OptionTable& table, Arguments& operands,
            const std::function<std::string(const std::string&)>& unknownOption) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            operands.insert(operands.end(), arguments.begin() + static_cast<long>(i) + 1,
                            arguments.end());
            break;
        }
        // An empty argument is too short to be an option, so it counts as an operand.
        if (argument.size() < 2 || argument.front() != '-') {
            operands.push_back(argument);
            continue;
        }
        // "--name=value" is "--name value" in one argument; the split is made here alone, so
        // every option of every table takes both forms.
        const size_t equals = startsWith(argument, "--") ? argument.find('=') : std::string::npos;
        // "--output=a=b" splits at the first '=' into "--output" and "a=b"; without one, npos
        // keeps the whole argument.
        const std::string name = argument.substr(0, equals);
        const auto option = std::find_if(table.begin(), table.end(),
                                         [&](const Option& o) { return o.name == name; });
        if (option == table.end())
            return usageError(unknownOption(name));
        std::string value;
        if (!option->takesValue) {
            if (equals != std::string::npos)
                return usageError(name + " takes no value");
        } else {
            // The next argument is taken whatever it looks like, even "--" or another option's
            // name; stepping i keeps the walk from reading it again.
            if (equals != std::string::npos)
                value = argument.substr(equals + 1);
            else if (i + 1 == arguments.size())
                return usageError(name + " needs a value");
            else
                value = arguments[++i];
            // An empty value is a slip (an unset shell variable, "--output="), never a choice
            // of the default: that is left out by leaving the option out.
            if (value.empty())
                return usageError(name + " needs a value, not an empty one");
        }
        // Status 0 ends the walk too: what counts is that a status is present, not its value.
        if (const auto status = option->take(value))
            return status;
    }
    return std::nullopt;
}

} // namespace mavora::cli
