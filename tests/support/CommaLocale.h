#pragma once
// Switches LC_NUMERIC to a locale that writes a decimal comma (German) for the life of the
// object, as a user's desktop does for the wizard: the system's de_DE.UTF-8 when it has
// one, else one compiled with localedef (from the locales package's sources) into a
// temporary folder. active() is false when neither works; the test then skips.

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace mavora::test {

class CommaLocale {
public:
    CommaLocale() {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        previous_ = current ? current : "C";
        if (switchTo())
            return;
        const RunResult built =
            runProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", folder_.file("de_DE.UTF-8")});
        if (built.status != 0 && built.status != 1) // 1: built, with warnings
            return;
        environment_.set("LOCPATH", folder_.path());
        switchTo();
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    ~CommaLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }

    bool active() const { return active_; }

private:
    bool switchTo() {
        active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr &&
                  std::strtod("0,5", nullptr) == 0.5;
        return active_;
    }

    TempDir folder_;
    ScopedEnvironment environment_;
    std::string previous_;
    bool active_ = false;
};

} // namespace mavora::test
