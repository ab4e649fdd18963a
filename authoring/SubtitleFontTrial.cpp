/*
 * Finds out whether spumux can draw with a font family by running it on a one-letter subtitle and
 * looking at its exit status. draws looks in a table of earlier answers first and calls tryFamily
 * only for a family not yet in it. The table is shared by all objects in the process and is
 * touched only under its mutex.
 */
#include "authoring/SubtitleFontTrial.h"

#include "authoring/SubtitleFile.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <unistd.h>

namespace mavora {

namespace {

std::mutex answersMutex;
// Built on first use, so it does not depend on the order in which globals are set up. Callers hold
// answersMutex while they use the reference.
std::map<std::string, bool>& answers() {
    static std::map<std::string, bool> known;
    return known;
}

// The flush comes before the check, so that a write held back in the buffer can still show its
// failure.
bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

// A trial that has not ended by then hangs: the font is not taken.
constexpr std::chrono::seconds trialLimit{20};

} // namespace

SubtitleFontTrial::SubtitleFontTrial(std::string spumux, std::string folder, bool pal)
    : spumux_(std::move(spumux)), folder_(std::move(folder)), pal_(pal) {}

bool SubtitleFontTrial::draws(const std::string& family) const {
    {
        std::lock_guard lock(answersMutex);
        if (const auto known = answers().find(family); known != answers().end())
            return known->second;
    }
    // Runs without the lock, since a trial can take seconds and other threads may need known
    // answers meanwhile. Two threads may thus try the same family, and the later answer is stored.
    const bool drawn = tryFamily(family);
    std::lock_guard lock(answersMutex);
    answers()[family] = drawn;
    return drawn;
}

// Each step that fails counts as "cannot draw". The files have fixed names in folder_, so a new
// trial overwrites the last one's.
bool SubtitleFontTrial::tryFamily(const std::string& family) const {
    const std::string cues = joinPath(folder_, "font-trial.srt");
    const std::string control = joinPath(folder_, "font-trial.xml");
    if (!writeText(cues, "1\n00:00:00,000 --> 00:00:01,000\nA\n\n") ||
        !writeText(control, spumuxControl(cues, pal_, false, family)))
        return false;
    // An empty input: the child meets end-of-file at once instead of waiting for a video stream or
    // reading ours.
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0)
        return false;
    ChildOptions options{{spumux_, "-s", "0", control},
                         {std::string("VIDEO_FORMAT=") + (pal_ ? "PAL" : "NTSC")},
                         false};
    options.inputFd = nothing;
    std::optional<ChildProcess> trial = ChildProcess::start(options);
    ::close(nothing);
    if (!trial)
        return false;
    std::optional<int> status = trial->waitFor(trialLimit);
    if (!status)
        status = trial->terminate();
    return *status == 0;
}

} // namespace mavora
