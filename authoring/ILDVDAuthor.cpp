#include "authoring/ILDVDAuthor.h"

#include "authoring/EncoderParameters.h"
#include "platform/CommandLine.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "process/ILPipe.h"
#include "process/ILProcessChain.h"

#include <unistd.h>

namespace mavora {

// Everything one conversion owns: its FIFO folder, pipes and runners. Members are destroyed
// in reverse order: runners first, the FIFO folder last.
struct ILDVDAuthor::Run {
    RunFolder folder;
    std::unique_ptr<ILPipeInOut> projectPipe;
    std::vector<std::shared_ptr<ILPipe>> relays;
    std::vector<std::unique_ptr<ILFFMPEGProcess>> encoderProcesses;
    ILDVDProcess authoringProcess;

    std::mutex problemsMutex;
    std::vector<std::string> problems;
    std::vector<std::string> authoringErrors;
    std::atomic<bool> ended{false};

    void addProblem(const std::string& problem) {
        std::lock_guard lock(problemsMutex);
        problems.push_back(problem);
    }
};

ILDVDAuthor::ILDVDAuthor() = default;

ILDVDAuthor::~ILDVDAuthor() {
    cancel();
    waitForRun();
    clearMovies();
}

std::string ILDVDAuthor::projectDescription(const std::vector<std::string>& inputNames,
                                            bool widescreen) {
    std::string description = "<dvdauthor><vmgm></vmgm><titleset><titles>";
    // A 16:9 title carries no pan-and-scan vectors: a 4:3 television letterboxes it.
    if (widescreen)
        description += "<video widescreen=\"nopanscan\" />";
    description += "<pgc>";
    for (const std::string& name : inputNames)
        description += "<vob file=\"" + name + "\" />";
    description += "<post>jump chapter 1;</post></pgc>";
    description += "</titles></titleset></dvdauthor>";
    return description;
}

bool ILDVDAuthor::failStart(const std::string& reason) {
    if (onFinished)
        onFinished(false, reason);
    return false;
}

bool ILDVDAuthor::run() {
    waitForRun();
    ILConverter::run();
    lastCommandLines_.clear();
    lastAuthoringCommandLine_.clear();
    if (movies.empty())
        return failStart("There is no video to convert.");

    auto run = std::make_unique<Run>();
    if (!run->folder.valid())
        return failStart("Cannot make a folder for the pipes of the conversion in /tmp.");
    run->projectPipe = std::make_unique<ILPipeInOut>(run->folder);

    videoFormat = resolveVideoFormat(videoFormat, movies);
    screenFormat = resolveScreenFormat(screenFormat, movies);
    const TargetFormat target = targetFormat(videoFormat, screenFormat);
    const std::string rateText = videoBitRateText(videoBitRate(totalDuration()));

    createDirectoryTree(outputFolder);
    if (outputFolder.empty() || !isDirectory(outputFolder) ||
        access(outputFolder.c_str(), W_OK) != 0)
        return failStart("The output folder cannot be created or written: " + outputFolder);

    progress.assign(movies.size(), 0.0);
    for (size_t i = 0; i < movies.size(); ++i)
        run->relays.push_back(std::make_shared<ILPipe>(run->folder));
    for (const auto& relay : run->relays)
        if (relay->in.name().empty() || relay->out.name().empty() ||
            run->projectPipe->name().empty())
            return failStart("Cannot make the pipes of the conversion in " + run->folder.path());

    const std::string encoder = quoteArgument(joinPath(toolsFolder, "ffmpeg"));
    for (size_t i = 0; i < movies.size(); ++i) {
        auto process = std::make_unique<ILFFMPEGProcess>();
        process->movie = &movies[i];
        process->converter = this;
        process->pipe = run->relays[i];
        process->arguments =
            encoderArguments(movies[i], target, rateText, quality, run->relays[i]->in.name());
        process->commandLine = encoder + " " + process->arguments;
        lastCommandLines_.push_back(process->commandLine);
        run->encoderProcesses.push_back(std::move(process));
    }

    Run& current = *run;
    ILDVDProcess& authoring = current.authoringProcess;
    authoring.commandLine = quoteArgument(joinPath(toolsFolder, "dvdauthor"));
    authoring.arguments =
        "-o " + quoteArgument(outputFolder) + " -x " + current.projectPipe->name();
    authoring.environment = {std::string("VIDEO_FORMAT=") +
                             (videoFormat == videoFormatPal ? "PAL" : "NTSC")};
    lastAuthoringCommandLine_ = authoring.commandLine + " " + authoring.arguments;
    authoring.onOutputLine = [this, &current](std::string_view line) {
        // Its progress lines and its many warnings about timestamps are noise; errors are
        // news, and say why a run failed.
        if (startsWith(line, "ERR:")) {
            {
                std::lock_guard lock(current.problemsMutex);
                current.authoringErrors.push_back(widen(line));
            }
            reportLine(nullptr, "Author : " + widen(line));
        }
    };
    authoring.onProgramEnded = [this, &current](std::optional<int> status) {
        endRun(current, status);
    };
    {
        std::lock_guard lock(runMutex_);
        run_ = std::move(run);
        // A cancel from another thread that came while the run was being prepared.
        if (cancelled) {
            for (const auto& process : current.encoderProcesses)
                process->kill();
            current.authoringProcess.kill();
        }
    }

    for (const auto& relay : current.relays)
        relay->start();
    for (const auto& process : current.encoderProcesses)
        process->start();
    authoring.start();

    // The authoring program opens its description first; if it never comes, its runner
    // releases the pipe when it ends.
    if (current.projectPipe->connect()) {
        std::vector<std::string> inputs;
        for (const auto& relay : current.relays)
            inputs.push_back(relay->out.name());
        current.projectPipe->writeAll(projectDescription(inputs, screenFormat != screen4x3));
    }
    current.projectPipe->close();
    return true;
}

void ILDVDAuthor::endRun(Run& run, std::optional<int> status) {
    const bool wasCancelled = cancelled;
    std::vector<std::string> errors;
    {
        std::lock_guard lock(run.problemsMutex);
        errors = run.authoringErrors;
    }
    if (!wasCancelled) {
        if (!status) {
            run.addProblem("The authoring program could not be started (" +
                           joinPath(toolsFolder, "dvdauthor") + ").");
        } else if (*status != 0 || !errors.empty()) {
            std::string problem = "The authoring program failed";
            problem += *status != 0 ? " (exit status " + std::to_string(*status) + ")" : "";
            if (!errors.empty())
                problem += ": " + errors.front();
            run.addProblem(problem);
        }
    }

    // Nothing of the run may go on waiting: the description pipe, relays whose programs
    // never came, and encoders still running once the authoring program has gone.
    run.projectPipe->release();
    for (const auto& relay : run.relays)
        relay->release();
    for (const auto& process : run.encoderProcesses)
        process->kill();
    for (const auto& process : run.encoderProcesses)
        process->join();
    for (const auto& relay : run.relays)
        relay->join();
    run.folder.remove();

    std::vector<std::string> problems;
    {
        std::lock_guard lock(run.problemsMutex);
        problems = run.problems;
    }
    const std::string index = joinPath(outputFolder, "VIDEO_TS/VIDEO_TS.IFO");
    if (!wasCancelled && problems.empty() && !fileExists(index))
        problems.push_back("The DVD folder is incomplete: " + index + " is missing.");

    run.ended = true;
    if (problems.empty()) {
        finish(true, "Success");
        return;
    }
    std::string reason;
    for (const std::string& problem : problems)
        reason += (reason.empty() ? "" : "\n") + problem;
    finish(false, reason);
}

void ILDVDAuthor::cancel() {
    ILConverter::cancel();
    std::lock_guard lock(runMutex_);
    if (!run_)
        return;
    for (const auto& process : run_->encoderProcesses)
        process->kill();
    run_->authoringProcess.kill();
}

void ILDVDAuthor::waitForRun() {
    // Runs are started and collected on one thread, so the run cannot change under us; the
    // lock is not held while joining because the run's own threads take it to report.
    Run* current = nullptr;
    {
        std::lock_guard lock(runMutex_);
        current = run_.get();
    }
    if (!current)
        return;
    current->authoringProcess.join();
    std::unique_ptr<Run> finished;
    {
        std::lock_guard lock(runMutex_);
        finished = std::move(run_);
    }
}

bool ILDVDAuthor::running() const {
    std::lock_guard lock(runMutex_);
    return run_ && !run_->ended;
}

std::vector<std::string> ILDVDAuthor::lastCommandLines() const { return lastCommandLines_; }

std::string ILDVDAuthor::lastAuthoringCommandLine() const { return lastAuthoringCommandLine_; }

void ILDVDAuthor::reportProgress(const ILDVDAuthorMovie* movie, double seconds) {
    std::lock_guard lock(reportMutex_);
    if (!onProgress)
        return;
    for (size_t i = 0; i < movies.size() && i < progress.size(); ++i)
        if (&movies[i] == movie)
            progress[i] = seconds;
    double sum = 0.0;
    for (const double value : progress)
        sum += value;
    onProgress(sum);
}

void ILDVDAuthor::reportLine(const ILDVDAuthorMovie*, const std::string& text) {
    std::lock_guard lock(reportMutex_);
    if (onLine)
        onLine(text);
}

void ILDVDAuthor::itemFinished(const ILDVDAuthorMovie* movie) {
    std::lock_guard lock(reportMutex_);
    if (!onProgress)
        return;
    bool found = false;
    for (size_t i = 0; i < movies.size() && i < progress.size(); ++i)
        if (&movies[i] == movie) {
            progress[i] = movies[i].videoDuration;
            found = true;
        }
    if (!found)
        return;
    double sum = 0.0;
    for (const double value : progress)
        sum += value;
    onProgress(sum);
}

void ILDVDAuthor::reportFailure(const ILDVDAuthorMovie*, const std::string& reason) {
    std::lock_guard lock(runMutex_);
    if (run_)
        run_->addProblem(reason);
}

void ILDVDAuthor::clearMovies() {
    movies.clear();
    progress.clear();
}

void ILDVDAuthor::addMovie(const std::string& path) {
    ILDVDAuthorMovie movie;
    movie.probe(path, toolsFolder);
    addProbedMovie(movie);
}

void ILDVDAuthor::addProbedMovie(const ILDVDAuthorMovie& movie) {
    movies.push_back(movie);
    progress.push_back(0.0);
}

void ILDVDAuthor::removeMovie(size_t index) {
    movies.erase(movies.begin() + static_cast<std::ptrdiff_t>(index));
    progress.erase(progress.begin() + static_cast<std::ptrdiff_t>(index));
}

void ILDVDAuthor::moveMovie(size_t target, size_t source) {
    ILDVDAuthorMovie moved = movies[source];
    movies.erase(movies.begin() + static_cast<std::ptrdiff_t>(source));
    movies.insert(movies.begin() + static_cast<std::ptrdiff_t>(target), std::move(moved));
}

std::string ILDVDAuthor::moviePath(size_t index) const { return movies[index].filePath(); }

const ILDVDAuthorMovie& ILDVDAuthor::movie(size_t index) const { return movies[index]; }

double ILDVDAuthor::totalDuration() const {
    double total = 0.0;
    for (const ILDVDAuthorMovie& movie : movies)
        total += movie.videoDuration;
    return total;
}

} // namespace mavora
