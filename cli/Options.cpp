#include "cli/Options.h"

#include <algorithm>

namespace mavora::cli {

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
        if (argument.size() < 2 || argument.front() != '-') {
            operands.push_back(argument);
            continue;
        }
        const auto option = std::find_if(table.begin(), table.end(),
                                         [&](const Option& o) { return o.name == argument; });
        if (option == table.end())
            return usageError(unknownOption(argument));
        std::string value;
        if (option->takesValue) {
            if (i + 1 == arguments.size())
                return usageError(argument + " needs a value");
            value = arguments[++i];
        }
        if (const auto status = option->take(value))
            return status;
    }
    return std::nullopt;
}

} // namespace mavora::cli
