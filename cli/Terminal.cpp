#include "cli/Terminal.h"

#include "authoring/ILLog.h"
#include "engine/MessageFilters.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace mavora::cli {

namespace {
bool verboseOutput = false;
}

void warnOfLogProblems(ILLog& log) {
    const auto warn = [](const std::string& problem) {
        std::fprintf(stderr, "\nmavora-cli: warning: %s\n", problem.c_str());
    };
    if (!log.problem().empty())
        std::fprintf(stderr, "mavora-cli: warning: %s\n", log.problem().c_str());
    log.onProblem = warn;
}

Terminal::Terminal() : interactive_(isatty(STDOUT_FILENO) == 1) {}

void Terminal::setVerbose(bool verbose) {
    verboseOutput = verbose;
}

bool Terminal::verbose() {
    return verboseOutput;
}

void Terminal::runLine(const std::string& text) {
    if (verboseOutput || !isProgramLine(text))
        message(text);
}

void Terminal::clearProgress() {
    if (interactive_ && !progressLine_.empty())
        std::printf("\r\033[K");
}

void Terminal::message(const std::string& text) {
    clearProgress();
    std::printf("%s\n", text.c_str());
    if (interactive_ && !progressLine_.empty())
        std::printf("%s", progressLine_.c_str());
    std::fflush(stdout);
}

namespace {

// The line cut to the terminal's width: a line that wraps cannot be redrawn in place.
std::string fittedToTheTerminal(const std::string& line) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col < 10)
        return line;
    const size_t room = size.ws_col - 1u;
    size_t characters = 0;
    for (size_t at = 0; at < line.size(); ++at) {
        // Every byte but a UTF-8 continuation byte starts a character.
        if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
            continue;
        if (++characters > room)
            return line.substr(0, at);
    }
    return line;
}

} // namespace

void Terminal::progress(int percent, const std::string& text) {
    std::string line = "[" + std::to_string(percent) + "%] " + text;
    if (interactive_) {
        line = fittedToTheTerminal(line);
        if (line == progressLine_)
            return;
        clearProgress();
        progressLine_ = line;
        std::printf("%s", progressLine_.c_str());
    } else {
        // Plain output: one line per step of the percentage, or of the activity (the
        // burn's last step may reach 100 % before "Fixating..." is shown).
        if (line == plainLine_)
            return;
        plainLine_ = line;
        std::printf("%s\n", line.c_str());
    }
    lastPercent_ = percent;
    std::fflush(stdout);
}

void Terminal::finishProgress() {
    if (interactive_ && !progressLine_.empty()) {
        std::printf("\n");
        std::fflush(stdout);
    }
    progressLine_.clear();
    plainLine_.clear();
    lastPercent_ = -1;
}

} // namespace mavora::cli
