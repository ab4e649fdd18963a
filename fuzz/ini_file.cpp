// The settings file reader: any file loads without harm, and what was loaded is saved and
// loaded again unchanged.

#include "fuzz/FuzzSupport.h"
#include "settings/ILIniFile.h"

#include <fstream>
#include <string>
#include <unistd.h>

using namespace mavora;

namespace {

// The process id keeps fuzz processes running side by side from overwriting each other's files.
std::string scratchFile(const char* name) {
    return "/tmp/mavora-fuzz-ini-" + std::to_string(getpid()) + "-" + name;
}

bool sameModel(const ILIniFile& a, const ILIniFile& b) {
    if (a.sections().size() != b.sections().size())
        return false;
    // Only the left end is tested: the equal sizes checked above keep right from running past its
    // own.
    for (auto left = a.sections().begin(), right = b.sections().begin(); left != a.sections().end();
         ++left, ++right) {
        if (left->first != right->first)
            return false;
        const auto& leftKeys = left->second.keys();
        const auto& rightKeys = right->second.keys();
        if (leftKeys.size() != rightKeys.size())
            return false;
        for (auto l = leftKeys.begin(), r = rightKeys.begin(); l != leftKeys.end(); ++l, ++r)
            if (l->first != r->first || l->second.text() != r->second.text())
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string input = scratchFile("input.ini");
    static const std::string saved = scratchFile("saved.ini");
    {
        // The enclosing block destroys the stream, which flushes and closes the file before load
        // opens it; without that, load could read a file cut short.
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ILIniFile loaded;
    FUZZ_CHECK(loaded.load(input));
    for (const auto& [name, section] : loaded.sections())
        for (const auto& [key, value] : section.keys()) {
            // The results are dropped: both reads only have to return, whatever text the value
            // holds.
            value.readBool(false);
            value.readInt(7);
        }

    FUZZ_CHECK(loaded.save(saved));
    ILIniFile again;
    FUZZ_CHECK(again.load(saved));
    // Compares two loaded models, not the raw bytes, so input that load skips or rewrites does not
    // fail the check.
    FUZZ_CHECK(sameModel(loaded, again));
    // Reached only when every check held: a broken one aborts first and leaves its scratch files
    // in /tmp.
    unlink(input.c_str());
    unlink(saved.c_str());
    return 0;
}
