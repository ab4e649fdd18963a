#include "burning/ImageFile.h"

#include "platform/Paths.h"

#include <sys/stat.h>

namespace mavora {

namespace {

bool taken(const std::string& path) {
    struct stat facts {};
    return lstat(path.c_str(), &facts) == 0;
}

} // namespace

bool isStdioAddress(const std::string& address) {
    return address.rfind("stdio:", 0) == 0;
}

std::string nextFreeImageFile(const std::string& folder, std::string name) {
    if (name.empty() || name == "." || name == "..")
        name = "disc";
    const std::string first = joinPath(folder, name + ".iso");
    if (!taken(first))
        return first;
    for (int number = 2;; ++number) {
        const std::string candidate =
            joinPath(folder, name + " (" + std::to_string(number) + ").iso");
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace mavora
