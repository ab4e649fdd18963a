#pragma once
// Recorded program output kept beside the tests. Each file starts with comment lines
// ("# ...") that name the command that printed it; those are not part of the output.

#include "tests/support/TestSupport.h"

#include <sstream>
#include <string>
#include <vector>

namespace mavora::test {

inline std::vector<std::string> fixtureLines(const std::string& name) {
    std::istringstream text(readFile(testSourceFolder() + "/burn/fixtures/" + name));
    std::vector<std::string> lines;
    std::string line;
    bool header = true;
    while (std::getline(text, line)) {
        if (header && line.rfind("#", 0) == 0)
            continue;
        header = false;
        lines.push_back(line);
    }
    return lines;
}

} // namespace mavora::test
