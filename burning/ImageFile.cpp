#include "burning/ImageFile.h"

#include "platform/Paths.h"

#include <algorithm>
#include <climits>
#include <sys/stat.h>

namespace mavora {

namespace {

bool taken(const std::string& path) {
    struct stat facts {};
    return lstat(path.c_str(), &facts) == 0;
}

// `name` + `suffix`, the name cut (at a character's start) so that the whole stays within the
// 255 bytes a Linux name may hold: a folder may carry the longest name, its image cannot.
std::string fittingName(const std::string& name, const std::string& suffix) {
    size_t length = std::min(name.size(), static_cast<size_t>(NAME_MAX) - suffix.size());
    while (length > 0 && length < name.size() &&
           (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    return name.substr(0, length) + suffix;
}

} // namespace

bool isStdioAddress(const std::string& address) {
    return address.rfind("stdio:", 0) == 0;
}

std::string imageNameFromLabel(const std::string& label) {
    std::string name;
    for (const char c : label) {
        const auto byte = static_cast<unsigned char>(c);
        name.push_back(c == '/' ? '-' : byte < 0x20 || byte == 0x7F ? ' ' : c);
    }
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos || name.find_first_not_of(". ") == std::string::npos)
        return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::string nextFreeImageFile(const std::string& folder, std::string name) {
    if (name.empty() || name == "." || name == "..")
        name = "disc";
    const std::string first = joinPath(folder, fittingName(name, ".iso"));
    if (!taken(first))
        return first;
    for (int number = 2;; ++number) {
        const std::string candidate =
            joinPath(folder, fittingName(name, " (" + std::to_string(number) + ").iso"));
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace mavora
