/*
 * Splits one command-line string into arguments and quotes values so that the splitter gives them
 * back unchanged. The splitter walks the line once, collecting characters in a buffer while two
 * flags say whether an argument has begun and whether blanks belong to it. The quoting functions
 * apply the splitter's backslash rule in reverse, so a change to either side needs the matching
 * change in the other.
 */
#include "platform/CommandLine.h"

namespace mavora {

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    std::string current;
    // Kept apart from the text itself, so that "" on the line yields an empty argument instead of
    // nothing.
    bool inArgument = false;
    bool inQuotes = false;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (!inQuotes && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (inArgument) {
                arguments.push_back(std::move(current));
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                // 2n backslashes and a quote: n backslashes, the quote groups;
                // 2n+1 backslashes and a quote: n backslashes and a literal quote.
                current.append(backslashes / 2, '\\');
                // With an even count the quote is left unread, and the next turn of the loop
                // toggles the grouping with it.
                if (backslashes % 2 == 1) {
                    current.push_back('"');
                    ++i;
                }
            } else {
                current.append(backslashes, '\\');
            }
            continue;
        }
        if (c == '"') {
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        current.push_back(c);
        ++i;
    }
    // An unclosed quote simply ends with the line.
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

std::string quoteArgument(std::string_view value) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : value) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // One backslash before a quote becomes three: the splitter halves them to one and
            // takes the quote literally.
            quoted.append(backslashes * 2 + 1, '\\');
            quoted.push_back('"');
        } else {
            quoted.append(backslashes, '\\');
            quoted.push_back(c);
        }
        backslashes = 0;
    }
    // Backslashes before the closing quote are doubled so that the quote stays a quote.
    quoted.append(backslashes * 2, '\\');
    quoted.push_back('"');
    return quoted;
}

std::string quoteOperand(std::string_view path) {
    if (path.starts_with('-'))
        return quoteArgument("./" + std::string(path));
    return quoteArgument(path);
}

} // namespace mavora
