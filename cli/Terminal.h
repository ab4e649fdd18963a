#pragma once
// Output of a run on the terminal: messages on lines of their own and, when standard
// output is a terminal, one progress line redrawn in place below them. The programs' own
// lines are shown only in verbose mode; the run log has them all the same.

#include <string>

namespace mavora {
class ILLog;
}

namespace mavora::cli {

// Warns on standard error that the run log cannot be written, now and whenever that
// changes during the run (a disk that fills up).
void warnOfLogProblems(ILLog& log);

class Terminal {
public:
    Terminal();
    // --verbose: the programs' own lines are shown too. Set once, before a run.
    static void setVerbose(bool verbose);
    static bool verbose();

    // A message line; the progress line is drawn again below it.
    void message(const std::string& text);
    // A line of the run's programs or of the run itself: a program's own words are shown
    // only in verbose mode, the run's warnings, errors and results always.
    void runLine(const std::string& text);
    // The progress line: percentage and free text (remaining time, current item).
    void progress(int percent, const std::string& text);
    // Ends the progress line so that later output starts on a fresh line.
    void finishProgress();
    bool interactive() const { return interactive_; }

private:
    void clearProgress();

    bool interactive_;
    std::string progressLine_;
    std::string plainLine_; // the last progress line of plain output
    int lastPercent_ = -1;
};

} // namespace mavora::cli
