/*
 * Keeps the video list and settings together with the authoring run that turns them into a DVD
 * folder. List changes pass straight to author, while startConversion copies the settings and the
 * front end's callbacks into it and starts the run. When the run ends, conversionEnded settles the
 * output folder before the front end hears the result.
 */
#include "engine/Mavora.h"

#include "engine/Compilation.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"

#include <algorithm>

namespace mavora {

Mavora::Mavora(const std::string& logTitle) : log("pellund/Mavora", logTitle) {
    ignoreBrokenPipes();
    setToolsFolder(defaultToolsFolder());
}

// Cancels and then waits, because the run's callbacks capture this and use members that are about
// to be destroyed.
Mavora::~Mavora() {
    author.cancel();
    author.waitForRun();
}

void Mavora::reset() {
    author.clearMovies();
    discLabel_.clear();
}

void Mavora::addMovie(const std::string& path) {
    author.addMovie(path);
    if (onMovieAdded)
        onMovieAdded(nullptr);
}

size_t Mavora::addMovies(const std::vector<std::string>& paths, const std::atomic<bool>* stop) {
    const std::vector<ILDVDAuthorMovie> probed = author.probeMovies(paths, stop);
    for (const ILDVDAuthorMovie& movie : probed) {
        author.addProbedMovie(movie);
        if (onMovieAdded)
            onMovieAdded(nullptr);
    }
    return probed.size();
}

void Mavora::removeMovie(size_t index) {
    author.removeMovie(index);
}

void Mavora::moveMovie(size_t target, size_t source) {
    author.moveMovie(target, source);
}

bool Mavora::startConversion() {
    author.onProgress = onEncodeProgress;
    author.onLine = onEncoderLine;
    author.onFinished = [this](bool ok, std::string text) {
        // A commit that fails turns success into failure, with its reason as the text. For a run
        // that had already failed, conversionEnded returns an empty string, so the run's own text
        // is passed on.
        if (std::string problem = conversionEnded(ok); !problem.empty()) {
            ok = false;
            text = std::move(problem);
        }
        if (onConversionFinished)
            onConversionFinished(ok, std::move(text));
    };
    author.onCancelled = [this](std::string text) {
        conversionEnded(false);
        if (onConversionCancelled)
            onConversionCancelled(std::move(text));
    };
    // Copied at each start, so a later change to settings reaches author only with the next run.
    author.videoFormat = settings.videoFormat;
    author.screenFormat = settings.screenFormat;
    author.quality = settings.quality;
    author.chapterMinutes = settings.chapterMinutes;
    author.menu = settings.menu;
    author.menuBackground = settings.menuBackground;
    author.menuMusic = settings.menuMusic;
    author.discLabel = discLabel_;
    // The authoring program writes into the folder the preparation holds, whatever its path
    // leads to meanwhile.
    author.outputFolderHandle = compilation_ ? compilation_->writeFolder() : -1;
    // A negative setting counts as 0, since the cast to size_t would make it huge; 64 megabytes
    // become 64 << 20 = 67108864 bytes.
    author.aheadBufferBytes = static_cast<std::size_t>(std::max(settings.aheadBufferMegabytes, 0))
                              << 20;
    return author.run();
}

void Mavora::cancel() {
    author.cancel();
}

void Mavora::waitForConversion() {
    author.waitForRun();
}

void Mavora::setToolsFolder(const std::string& folder) {
    toolsFolder_ = withoutTrailingSeparator(folder);
    author.toolsFolder = toolsFolder_;
    cdRecord.toolsFolder = toolsFolder_;
}

} // namespace mavora
