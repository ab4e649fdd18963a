// The command-line splitter and the quoting of outside values: any line splits without
// harm, a quoted value (without NUL) splits back into exactly itself as one argument, also
// between other arguments, and quoting the arguments of any line gives them back. A path
// quoted as an operand never starts with '-'.

#include "fuzz/FuzzSupport.h"
#include "platform/CommandLine.h"

#include <string>

using namespace mavora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);

    const std::vector<std::string> arguments = splitCommandLine(bytes);
    std::string requoted;
    for (const std::string& argument : arguments)
        requoted += (requoted.empty() ? "" : " ") + quoteArgument(argument);
    FUZZ_CHECK(splitCommandLine(requoted) == arguments);

    std::string value(bytes);
    std::erase(value, '\0');
    const std::vector<std::string> alone = splitCommandLine(quoteArgument(value));
    FUZZ_CHECK(alone.size() == 1 && alone[0] == value);
    const std::vector<std::string> between =
        splitCommandLine("program -i " + quoteArgument(value) + " -y");
    FUZZ_CHECK(between == (std::vector<std::string>{"program", "-i", value, "-y"}));

    // An operand never reads as an option, and names the same file.
    const std::vector<std::string> operand = splitCommandLine(quoteOperand(value));
    FUZZ_CHECK(operand.size() == 1 && !operand[0].starts_with('-'));
    FUZZ_CHECK(operand[0] == value || operand[0] == "./" + value);
    return 0;
}
