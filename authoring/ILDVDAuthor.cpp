#include "authoring/ILDVDAuthor.h"

#include "authoring/ChapterPoints.h"
#include "authoring/EmbeddedSubtitles.h"
#include "authoring/EncoderParameters.h"
#include "authoring/ILProcessChain.h"
#include "authoring/ILSubtitleProcess.h"
#include "authoring/StreamChoice.h"
#include "authoring/SubtitleFile.h"
#include "authoring/SubtitleFont.h"
#include "authoring/SubtitleFontTrial.h"
#include "disc/DiscStructure.h"
#include "disc/MenuProcess.h"
#include "disc/MenuProject.h"
#include "platform/CommandLine.h"
#include "platform/DiskRoom.h"
#include "platform/Paths.h"
#include "platform/SubpicturePalette.h"
#include "platform/Text.h"
#include "process/EncoderTurns.h"
#include "process/ILPipe.h"
#include "process/RunVerdict.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace mavora {

// Everything one conversion owns: its FIFO folder, pipes and runners. Members are destroyed
// in reverse order: runners first, the FIFO folder last.
struct ILDVDAuthor::Run {
    // The DVD folder, held open for the whole run.
    FileHandle output;
    PipeFolder folder;
    std::shared_ptr<AheadBuffer> ahead;
    std::shared_ptr<EncoderTurns> turns;
    std::size_t encodersAtOnce = 1;
    // The memory left for the encoders beside the ahead buffer; 0: unknown.
    std::size_t encoderMemoryBytes = 0;
    std::unique_ptr<ILPipeInOut> projectPipe;
    std::vector<std::shared_ptr<ILPipe>> relays;
    // The FIFO between a video's encoder and its subtitle stage; null without subtitles.
    std::vector<std::shared_ptr<ILPipeIn>> stageInputs;
    std::vector<std::unique_ptr<ILFFMPEGProcess>> encoderProcesses;
    std::vector<std::unique_ptr<ILSubtitleProcess>> subtitleProcesses;
    // The screen shape, the chapter starts and their list of each video.
    std::vector<std::uint8_t> shapes;
    std::vector<std::vector<double>> chapterStarts;
    std::vector<std::vector<std::string>> chapterNames; // the file's names; empty: none
    std::vector<std::string> chapterLists;
    // With a menu: the disc's title sets and titles, and the menu's pages and title set
    // menus, each through a relay of its own; null and empty without a menu.
    std::unique_ptr<DiscPlan> plan;
    std::unique_ptr<MenuProject> menu;
    std::string menuFailure; // why the menu could not be prepared
    std::vector<std::shared_ptr<ILPipe>> menuRelays;
    std::unique_ptr<MenuProcess> menuProcess;
    ILDVDProcess authoringProcess;

    std::mutex problemsMutex;
    // The failures of the run's programs: the first cause is the one furthest upstream.
    RunVerdict problems;
    std::vector<std::string> authoringErrors;
    std::atomic<bool> ended{false};
    // A program failed: the others were stopped, and how they then ended is no news.
    std::atomic<bool> stoppedByFailure{false};

    // The stages of the run's chain: each video's encoder, then its subtitle stage, in the
    // order of the videos; then what else feeds the authoring program (the menu, the
    // relays); then the authoring program that reads them all; then the run.
    int videoStage(size_t video, VideoProgram program) const {
        return static_cast<int>(2 * video) + (program == VideoProgram::subtitles ? 1 : 0);
    }
    int feederStage() const { return static_cast<int>(2 * encoderProcesses.size()); }
    int authoringStage() const { return feederStage() + 1; }
    int runStage() const { return authoringStage() + 1; }

    void addProblem(int stage, const std::string& problem) {
        std::lock_guard lock(problemsMutex);
        problems.fail(stage, problem);
    }
};

ILDVDAuthor::ILDVDAuthor() = default;

ILDVDAuthor::~ILDVDAuthor() {
    cancel();
    waitForRun();
    clearMovies();
}

std::string ILDVDAuthor::projectDescription(const std::vector<std::string>& inputNames,
                                            const std::vector<std::string>& chapterLists,
                                            const std::vector<std::string>& subtitleLanguages,
                                            bool widescreen, const std::string& streamElements,
                                            const std::string& paletteFile) {
    std::string description = "<dvdauthor><vmgm></vmgm><titleset><titles>";
    // A 16:9 title carries no pan-and-scan vectors: a 4:3 television letterboxes it.
    if (widescreen)
        description += "<video widescreen=\"nopanscan\" />";
    description += streamElements;
    for (const std::string& language : subtitleLanguages)
        description +=
            language.empty() ? "<subpicture/>" : "<subpicture lang=\"" + language + "\"/>";
    // A title holds at most 99 chapters and each video starts one: more videos go on in
    // further titles, each playing on into the next; the last one starts over.
    std::vector<size_t> starts = titleStarts(inputNames.size());
    starts.push_back(inputNames.size());
    const size_t titles = starts.size() - 1;
    const std::string pgc = paletteFile.empty() ? "<pgc>" : "<pgc palette=\"" + paletteFile + "\">";
    for (size_t title = 0; title < titles; ++title) {
        description += pgc;
        for (size_t i = starts[title]; i < starts[title + 1]; ++i) {
            const bool chapters = i < chapterLists.size() && !chapterLists[i].empty();
            description += "<vob file=\"" + inputNames[i] + "\" " +
                           (chapters ? "chapters=\"" + chapterLists[i] + "\" " : "") + "/>";
        }
        description += titles == 1 ? "<post>jump chapter 1;</post>"
                       : title + 1 < titles
                           ? "<post>jump title " + std::to_string(title + 2) + ";</post>"
                           : "<post>jump title 1;</post>";
        description += "</pgc>";
    }
    description += "</titles></titleset></dvdauthor>";
    return description;
}

namespace {

// The names of a file's chapters at the chapter starts made from their marks: the start
// takes the chapter that begins there, and the video's start the first chapter, which may
// begin a moment after it. Marks that were dropped give no name.
std::vector<std::string> chapterNamesAt(const std::vector<MovieChapter>& chapters,
                                        const std::vector<double>& points) {
    std::vector<const MovieChapter*> sorted;
    for (const MovieChapter& chapter : chapters)
        sorted.push_back(&chapter);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        return a->startSeconds < b->startSeconds;
    });
    std::vector<std::string> names(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        for (const MovieChapter* chapter : sorted)
            if (i == 0 ? chapter->startSeconds < 1.0 : chapter->startSeconds == points[i]) {
                names[i] = chapter->title;
                break;
            }
    return names;
}

// The program's own words for a full disk may be "Error 0 -- Success": when the output
// folder's file system has less room than one more write needs, that is named instead.
std::string noSpaceLeft(int held, const std::string& folder) {
    struct statvfs facts {};
    if (fstatvfs(held, &facts) != 0)
        return {};
    const unsigned long long room =
        static_cast<unsigned long long>(facts.f_bavail) * facts.f_frsize;
    if (room >= 256 * 1024)
        return {};
    return "no space left on the disk of " + folder + " (" + std::to_string(room / 1024) +
           " KB free)";
}

} // namespace

bool ILDVDAuthor::failStart(const std::string& reason) {
    if (onFinished)
        onFinished(false, reason);
    return false;
}

bool ILDVDAuthor::run() {
    waitForRun();
    ILConverter::run();
    if (movies.empty())
        return failStart("There is no video to convert.");
    auto run = std::make_unique<Run>();
    if (!run->folder.valid())
        return failStart(run->folder.problem());

    videoFormat = resolveVideoFormat(videoFormat, movies);
    const std::uint8_t chosenShape = screenFormat;
    screenFormat = resolveScreenFormat(screenFormat, movies);
    if (outputFolderHandle >= 0) {
        // Opened anew, not duplicated: a lock held on the caller's handle stays the caller's.
        run->output =
            FileHandle(openat(outputFolderHandle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    } else if (!outputFolder.empty()) {
        createDirectoryTree(outputFolder);
        run->output = openFolder(outputFolder);
    }
    if (!run->output.valid() || faccessat(run->output.get(), ".", W_OK, AT_EACCESS) != 0)
        return failStart("The output folder cannot be created or written: " + outputFolder);

    progress.assign(movies.size(), 0.0);
    keepStreamsOfMovies();
    chooseStructure(*run);
    // With a menu, each video is a title of its own and keeps its own shape unless the
    // shape is chosen for all.
    run->shapes.assign(movies.size(), screenFormat);
    if (run->plan && chosenShape == screenAutomatic)
        for (size_t i = 0; i < movies.size(); ++i)
            run->shapes[i] = resolveScreenFormat(screenAutomatic, {movies[i]});
    numberStreams(*run);
    errno = 0;
    if (!preparePipes(*run) || !prepareSubtitleStages(*run)) {
        const int error = errno;
        return failStart("Cannot make the pipes of the conversion in " + run->folder.path() + ": " +
                         temporaryWriteProblem(run->folder.base(), error) + ".");
    }
    if (!prepareMenu(*run)) {
        const int error = errno;
        return failStart(!run->menuFailure.empty()
                             ? run->menuFailure
                             : "Cannot make the pipes of the conversion in " + run->folder.path() +
                                   ": " + temporaryWriteProblem(run->folder.base(), error) + ".");
    }
    prepareEncoders(*run);
    prepareAuthoring(*run);

    Run& current = *run;
    {
        std::lock_guard lock(runMutex_);
        run_ = std::move(run);
        // A cancel from another thread that came while the run was being prepared.
        if (cancelled)
            stopPrograms(current);
    }
    for (const auto& relay : current.relays)
        relay->start();
    for (const auto& relay : current.menuRelays)
        relay->start();
    // The menu first: the authoring program reads each title set's menu before its videos.
    if (current.menuProcess)
        current.menuProcess->start();
    for (const auto& process : current.encoderProcesses)
        process->start();
    for (const auto& process : current.subtitleProcesses)
        process->start();
    current.authoringProcess.start();
    sendProjectDescription(current);
    return true;
}

bool ILDVDAuthor::preparePipes(Run& run) {
    run.projectPipe = std::make_unique<ILPipeInOut>(run.folder);
    // As many encoders at once as the processors and the memory hold: what they write before
    // the authoring program reads it waits in the ahead buffer, within its bound.
    run.ahead = std::make_shared<AheadBuffer>(aheadBufferBytes);
    const std::size_t available = availableMemoryBytes();
    if (available > 0)
        run.encoderMemoryBytes = std::max<std::size_t>(
            1, available / 2 > run.ahead->limit ? available / 2 - run.ahead->limit : 0);
    run.encodersAtOnce = encodersAtOnce(usableProcessors(), movies.size(), run.encoderMemoryBytes,
                                        aheadBufferBytes > 0);
    run.turns = std::make_shared<EncoderTurns>(run.encodersAtOnce);
    for (size_t i = 0; i < movies.size(); ++i) {
        run.relays.push_back(std::make_shared<ILPipe>(run.folder, run.ahead));
        run.relays.back()->onFailure = [this](const std::string& reason) {
            reportFailure(nullptr, VideoProgram::encoder, reason);
        };
    }
    if (run.projectPipe->name().empty())
        return false;
    return std::all_of(run.relays.begin(), run.relays.end(), [](const auto& relay) {
        return !relay->in.name().empty() && !relay->out.name().empty();
    });
}

void ILDVDAuthor::keepStreamsOfMovies() {
    for (size_t i = 0; i < movies.size(); ++i)
        movies[i].kept = keptStreams(i);
    for (ILDVDAuthorMovie& movie : movies)
        for (const std::string& warning : movie.kept.warnings)
            reportLine(&movie, warning);
}

KeptStreams ILDVDAuthor::keptStreams(size_t index) const {
    return keepStreams(movies[index], movies[index].choice, videoFormat == videoFormatPal,
                       soundSpeedFilter(playback(index)));
}

std::int64_t ILDVDAuthor::averageAudioBitRate() const {
    return averageAudioBitRate(resolveVideoFormat(videoFormat, movies), filmSpeedUp);
}

std::int64_t ILDVDAuthor::averageAudioBitRate(std::uint8_t resolvedVideoFormat,
                                              bool speedUp) const {
    double total = 0.0;
    double bits = 0.0;
    for (const ILDVDAuthorMovie& movie : movies) {
        const FilmPlayback play = filmPlayback(movie, resolvedVideoFormat, speedUp);
        const double seconds = discSeconds(movie.videoDuration, play);
        // The streams the user's choice keeps now (the record's may be older than it).
        const std::int64_t rate =
            movie.videoStreamIndex < 0
                ? defaultAudioBitRate
                : keptAudioBitRate(keepStreams(movie, movie.choice,
                                               resolvedVideoFormat == videoFormatPal,
                                               soundSpeedFilter(play)));
        total += seconds;
        bits += seconds * static_cast<double>(rate);
    }
    if (!(total > 0.0))
        return defaultAudioBitRate;
    return static_cast<std::int64_t>(bits / total);
}

bool ILDVDAuthor::prepareSubtitleStages(Run& run) {
    // Each text subtitle stream of a video is drawn by a stage of its own; the stages of a
    // video follow each other between its encoder and its relay. A stream that cannot be
    // read is left out, and the video converted without it.
    run.stageInputs.assign(movies.size(), nullptr);
    const std::string multiplexer = quoteArgument(joinPath(toolsFolder, "spumux"));
    const SubtitleFontTrial fontTrial(joinPath(toolsFolder, "spumux"), run.folder.path(),
                                      videoFormat == videoFormatPal);
    for (size_t i = 0; i < movies.size(); ++i) {
        ILDVDAuthorMovie& movie = movies[i];
        std::vector<KeptSubtitle>& subpictures = movie.kept.subpictures;
        std::vector<std::unique_ptr<ILSubtitleProcess>> stages;
        for (size_t k = 0; k < subpictures.size();) {
            const KeptSubtitle& subtitle = subpictures[k];
            if (subtitle.source != SubtitleSource::textFile &&
                subtitle.source != SubtitleSource::textStream) {
                ++k;
                continue;
            }
            const bool fromFile = subtitle.source == SubtitleSource::textFile;
            const std::string subtitleName = fromFile ? fileNamePart(subtitle.path)
                                                      : "subtitle " +
                                                            std::to_string(subtitle.trackNumber) +
                                                            " of " + fileNamePart(movie.filePath());
            const SubtitleText subtitles =
                fromFile ? readSubtitleFile(subtitle.path)
                         : readSubtitleStream(toolsFolder, movie.filePath(), subtitle.sourceIndex);
            if (!subtitles.error.empty()) {
                reportLine(&movie, "Warning : " +
                                       (fromFile ? "the subtitle file \"" + subtitleName + "\""
                                                 : std::string(subtitleName)) +
                                       " is broken (" + subtitles.error + "); \"" +
                                       fileNamePart(movie.filePath()) +
                                       "\" is converted without it.");
                subpictures.erase(subpictures.begin() + static_cast<std::ptrdiff_t>(k));
                continue;
            }
            auto stage = std::make_unique<ILSubtitleProcess>(run.folder);
            auto input = std::make_shared<ILPipeIn>(run.folder);
            if (input->name().empty() || stage->control.name().empty() ||
                stage->subtitles.name().empty())
                return false;
            // The first stage reads the encoder; each later one the stage before it.
            if (stages.empty())
                run.stageInputs[i] = input;
            else
                stages.back()->output = input;
            stage->movie = &movie;
            stage->converter = this;
            stage->pipe = run.relays[i];
            stage->encoded = input;
            stage->subtitleName = subtitleName;
            // The cues' times are the source's: a film played faster shows them sooner.
            std::vector<SubtitleCue> cues = subtitles.cues;
            const double speed = playback(i).speed;
            for (SubtitleCue& cue : cues) {
                cue.start /= speed;
                cue.end /= speed;
            }
            const std::vector<SubtitleCue> shown = cuesWithin(std::move(cues), discDuration(i));
            std::string shownText;
            for (const SubtitleCue& cue : shown)
                shownText += cue.text + "\n";
            const SubtitleFont font = subtitleFont(
                shownText, [&](const std::string& family) { return fontTrial.draws(family); });
            if (!font.missing.empty())
                reportLine(&movie, "Warning : no installed font has every letter of the " +
                                       (fromFile ? "subtitle file \"" + subtitleName + "\""
                                                 : std::string(subtitleName)) +
                                       " (" + codePointsText(font.missing) +
                                       "); they are drawn as the font's empty mark.");
            stage->controlText =
                spumuxControl(stage->subtitles.name(), videoFormat == videoFormatPal,
                              run.shapes[i] == screen16x9, font.family, subtitle.forced);
            stage->subtitleText = subRipText(shown);
            stage->commandLine = multiplexer;
            stage->arguments = "-s " +
                               std::to_string(subtitle.streamNumber >= 0 ? subtitle.streamNumber
                                                                         : static_cast<int>(k)) +
                               " " + stage->control.name();
            stage->environment = {formatEnvironment()};
            stages.push_back(std::move(stage));
            ++k;
        }
        for (auto& stage : stages)
            run.subtitleProcesses.push_back(std::move(stage));
    }
    return true;
}

std::vector<std::vector<double>>
ILDVDAuthor::videoChapterPoints(std::vector<std::vector<std::string>>* names) const {
    // A video's own chapter marks, unless the interval was asked for; else one mark every
    // few minutes, or none.
    // Both are times of the disc: a film played faster reaches its marks sooner.
    std::vector<std::vector<double>> points;
    if (names)
        names->clear();
    for (size_t i = 0; i < movies.size(); ++i) {
        const double speed = playback(i).speed;
        const double duration = discDuration(i);
        std::vector<MovieChapter> chapters = movies[i].chapters;
        std::vector<double> marks;
        for (MovieChapter& chapter : chapters) {
            chapter.startSeconds /= speed;
            marks.push_back(chapter.startSeconds);
        }
        const std::vector<double> own = fileChapterPoints(marks, duration);
        const bool ownMarks = !chapterIntervalForced && own.size() > 1;
        points.push_back(ownMarks ? own : chapterPoints(duration, chapterMinutes));
        if (names)
            names->push_back(ownMarks ? chapterNamesAt(chapters, own)
                                      : std::vector<std::string>(points.back().size()));
    }
    return points;
}

void ILDVDAuthor::chooseStructure(Run& run) {
    // With a menu each video is a title of its own, so its chapters are its own; without
    // one all make one title, and its chapters are counted over all the videos.
    std::vector<std::vector<std::string>> names;
    std::vector<std::vector<double>> points = videoChapterPoints(&names);
    for (auto& list : points)
        if (list.size() > static_cast<size_t>(maximumChaptersPerTitle))
            list.resize(static_cast<size_t>(maximumChaptersPerTitle));
    for (auto& list : names)
        if (list.size() > static_cast<size_t>(maximumChaptersPerTitle))
            list.resize(static_cast<size_t>(maximumChaptersPerTitle));
    std::vector<MenuVideo> videos(movies.size());
    for (size_t i = 0; i < movies.size(); ++i)
        videos[i].chapterStarts = points[i];
    const bool withMenu = menu && discHasMenu(videos);
    if (menu && movies.size() > static_cast<size_t>(maximumTitles))
        reportLine(nullptr, "Warning : a disc menu reaches at most " +
                                std::to_string(maximumTitles) + " videos; this disc of " +
                                std::to_string(movies.size()) + " videos has none.");
    run.chapterLists.assign(movies.size(), std::string());
    run.chapterStarts = points;
    run.chapterNames = names;
    const bool any =
        std::any_of(points.begin(), points.end(), [](const auto& list) { return list.size() > 1; });
    if (withMenu) {
        run.plan = std::make_unique<DiscPlan>();
        if (any)
            for (size_t i = 0; i < movies.size(); ++i)
                run.chapterLists[i] = chapterListText(points[i]);
    } else if (any) {
        const auto titlePoints = titleChapterPoints(videoChapterPoints());
        for (size_t i = 0; i < titlePoints.size() && i < movies.size(); ++i)
            run.chapterLists[i] = chapterListText(titlePoints[i]);
    }
}

void ILDVDAuthor::numberStreams(Run& run) {
    if (!run.plan) {
        // The videos share one title set.
        std::vector<KeptStreams*> all;
        for (ILDVDAuthorMovie& movie : movies)
            all.push_back(&movie.kept);
        numberSubpictures(all);
        return;
    }
    // The title sets follow the videos' stream attributes; each numbers its own streams.
    std::vector<StreamAttributes> streams(movies.size());
    for (size_t i = 0; i < movies.size(); ++i) {
        streams[i].wide = run.shapes[i] == screen16x9;
        for (const KeptAudio& audio : movies[i].kept.audio)
            streams[i].audio.push_back({audio.format, audio.channels, audio.language});
        for (const KeptSubtitle& subtitle : movies[i].kept.subpictures)
            streams[i].subpictureLanguages.push_back(subtitle.language);
    }
    *run.plan = planDisc(streams);
    for (size_t set = 0; set < run.plan->titleSets.size(); ++set) {
        std::vector<KeptStreams*> kept;
        std::vector<const KeptStreams*> shown;
        for (const size_t video : run.plan->titleSets[set]) {
            kept.push_back(&movies[video].kept);
            shown.push_back(&movies[video].kept);
        }
        numberSubpictures(kept);
        // The set's subpicture streams by their numbers, for the menu's choice.
        std::vector<std::string>& languages = run.plan->setStreams[set].subpictureLanguages;
        languages.clear();
        for (const KeptStreams* video : shown)
            for (const KeptSubtitle& subtitle : video->subpictures)
                if (subtitle.streamNumber >= 0) {
                    if (languages.size() <= static_cast<size_t>(subtitle.streamNumber))
                        languages.resize(static_cast<size_t>(subtitle.streamNumber) + 1);
                    languages[static_cast<size_t>(subtitle.streamNumber)] = subtitle.language;
                }
        run.plan->setElements.push_back(titleSetStreamsXml(shown));
    }
}

void ILDVDAuthor::prepareEncoders(Run& run) {
    const std::string rateText =
        videoBitRateText(videoBitRate(discDuration(), averageAudioBitRate()));
    const std::string encoder = quoteArgument(joinPath(toolsFolder, "ffmpeg"));
    for (size_t i = 0; i < movies.size(); ++i) {
        auto process = std::make_unique<ILFFMPEGProcess>();
        process->movie = &movies[i];
        process->converter = this;
        process->pipe = run.relays[i];
        process->stageInput = run.stageInputs[i];
        process->turns = run.turns;
        process->turn = i;
        const auto& stage = run.stageInputs[i];
        const unsigned processors = usableProcessors();
        const int threads = encoderThreads(i, movies.size(), run.encodersAtOnce, processors);
        const std::size_t memoryEncoders =
            run.encoderMemoryBytes > 0
                ? std::max<std::size_t>(1, run.encoderMemoryBytes / encoderMemoryBytes)
                : 0;
        const FilmPlay film = playback(i).play;
        const TargetFormat target = targetFormat(videoFormat, run.shapes[i]);
        process->arguments = encoderArguments(
            movies[i], target, rateText, quality, stage ? stage->name() : run.relays[i]->in.name(),
            threads,
            encoderProcessors(i, movies.size(), run.encodersAtOnce, processors, memoryEncoders),
            film);
        // The encoder writes the film's own pictures; the relay makes them a 29.97 stream.
        run.relays[i]->softPulldown = film == FilmPlay::pulldown;
        process->commandLine = encoder + " " + process->arguments;
        run.encoderProcesses.push_back(std::move(process));
    }
}

bool ILDVDAuthor::prepareMenu(Run& run) {
    if (!run.plan)
        return true;
    std::vector<MenuVideo> videos(movies.size());
    for (size_t i = 0; i < movies.size(); ++i) {
        videos[i].name = movies[i].title();
        videos[i].picture = movies[i].picture;
        videos[i].path = movies[i].filePath();
        videos[i].aspect = movies[i].videoAspectRatio;
        videos[i].chapterStarts = run.chapterStarts.at(i);
        videos[i].chapterNames = run.chapterNames.at(i);
    }
    run.menu = std::make_unique<MenuProject>(
        planMenu(videos, discLabel, {videoFormat == videoFormatPal, screenFormat == screen16x9},
                 discAudioLanguages(*run.plan), discSubtitleLanguages(*run.plan)));
    // Each name once, though a video's name heads its scenes too.
    std::vector<std::string> undrawable;
    for (const MenuPageProject& page : run.menu->pages)
        for (const std::string& name : menuUndrawableNames(page.layout))
            if (std::find(undrawable.begin(), undrawable.end(), name) == undrawable.end())
                undrawable.push_back(name);
    for (const std::string& name : undrawable)
        reportLine(nullptr, "Warning : no installed font has every letter of the menu's name " +
                                name + "; they are drawn as the font's empty mark.");
    const auto usable = [this](const std::string& path, bool picture, const char* what) {
        if (path.empty())
            return std::string();
        const std::string problem = menuMediaProblem(path, picture);
        if (problem.empty())
            return path;
        reportLine(nullptr, std::string("Warning : the menu's ") + what + " \"" +
                                fileNamePart(path) + "\" cannot be read (" + problem +
                                "); the menu is made without it.");
        return std::string();
    };
    run.menu->backgroundPath = usable(menuBackground, true, "background picture");
    run.menu->musicPath = usable(menuMusic, false, "music");
    auto process = std::make_unique<MenuProcess>();
    process->folder = joinPath(run.folder.path(), PipeFolder::filesFolderName);
    process->temporaryFolder = run.folder.base();
    if (mkdir(process->folder.c_str(), 0700) != 0)
        return false;
    // Each title set's own menu is the same blank still, a file that is ready before the
    // authoring program starts.
    const std::string blank = joinPath(process->folder, "blank.mpg");
    if (const std::string problem = drawMenuBlank(run.menu->format, blank); !problem.empty()) {
        run.menuFailure = "The disc menu could not be made: " + problem;
        return false;
    }
    run.menu->blankInputs.assign(run.plan->titleSets.size(), blank);
    const auto addRelay = [&](std::vector<std::shared_ptr<ILPipe>>& list) {
        run.menuRelays.push_back(std::make_shared<ILPipe>(run.folder, run.ahead));
        list.push_back(run.menuRelays.back());
        return !run.menuRelays.back()->in.name().empty() &&
               !run.menuRelays.back()->out.name().empty();
    };
    for (MenuPageProject& page : run.menu->pages) {
        if (!addRelay(process->relays))
            return false;
        page.input = run.menuRelays.back()->out.name();
    }
    process->menu = run.menu.get();
    process->converter = this;
    process->spumux = joinPath(toolsFolder, "spumux");
    run.menuProcess = std::move(process);
    return true;
}

void ILDVDAuthor::prepareAuthoring(Run& run) {
    ILDVDProcess& authoring = run.authoringProcess;
    authoring.commandLine = quoteArgument(joinPath(toolsFolder, "dvdauthor"));
    // It starts in the held folder and writes into ".": the folder's path is looked up once,
    // by the run, and never again.
    authoring.arguments = "-o . -x " + run.projectPipe->name();
    authoring.workingFolderFd = run.output.get();
    authoring.environment = {formatEnvironment()};
    authoring.onOutputLine = [this, &run](std::string_view line) {
        // Its progress lines and its many warnings about timestamps are noise; errors are
        // news, and say why a run failed.
        if (startsWith(line, "ERR:")) {
            {
                std::lock_guard lock(run.problemsMutex);
                run.authoringErrors.push_back(widen(line));
            }
            reportLine(nullptr, "Author : " + widen(line));
        }
    };
    authoring.onProgramEnded = [this, &run](std::optional<int> status) { endRun(run, status); };
}

std::string ILDVDAuthor::formatEnvironment() const {
    return std::string("VIDEO_FORMAT=") + (videoFormat == videoFormatPal ? "PAL" : "NTSC");
}

namespace {

// The titles' subpicture palette as a file of the run's folder, for the authoring program:
// without it every colour of a picture subtitle that the subtitle stage did not make is
// black. Its path, or empty when it cannot be written (the subtitles then come out black).
std::string writeSubpicturePalette(const std::string& runFolder) {
    const std::string path = joinPath(runFolder, "subpictures.rgb");
    std::FILE* file = std::fopen(path.c_str(), "wx");
    if (!file)
        return {};
    const std::string text = subpicturePaletteText('\n') + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written ? path : std::string();
}

} // namespace

void ILDVDAuthor::sendProjectDescription(Run& run) {
    // The authoring program opens its description first; if it never comes, its runner
    // releases the pipe when it ends.
    if (run.projectPipe->connect()) {
        std::vector<std::string> inputs;
        for (const auto& relay : run.relays)
            inputs.push_back(relay->out.name());
        const std::string palette = writeSubpicturePalette(run.folder.path());
        if (run.plan && run.menu) {
            std::vector<DiscVideo> videos;
            for (size_t i = 0; i < inputs.size(); ++i)
                videos.push_back({inputs[i], run.chapterLists[i], palette});
            run.projectPipe->writeAll(menuDiscDescription(*run.plan, videos, *run.menu));
        } else {
            std::vector<const KeptStreams*> streams;
            for (const ILDVDAuthorMovie& movie : movies)
                streams.push_back(&movie.kept);
            run.projectPipe->writeAll(projectDescription(inputs, run.chapterLists, {},
                                                         screenFormat != screen4x3,
                                                         titleSetStreamsXml(streams), palette));
        }
    }
    run.projectPipe->close();
}

namespace {

// How long an encoder may take to end on its own once the authoring program has read all.
constexpr std::chrono::milliseconds endingGrace{5000};

} // namespace

void ILDVDAuthor::stopPrograms(Run& run) {
    run.turns->stop();
    for (const auto& process : run.encoderProcesses)
        process->kill();
    for (const auto& process : run.subtitleProcesses)
        process->kill();
    if (run.menuProcess)
        run.menuProcess->kill();
    run.authoringProcess.kill();
}

void ILDVDAuthor::endRun(Run& run, std::optional<int> status) {
    const bool wasCancelled = cancelled;
    std::vector<std::string> errors;
    {
        std::lock_guard lock(run.problemsMutex);
        errors = run.authoringErrors;
    }
    // Removed from under the run, its pipes could no longer be opened by name: that is the
    // cause of what failed after it.
    if (!wasCancelled && !run.folder.intact())
        run.addProblem(-1, "The folder of the run's pipes " + run.folder.path() +
                               " was removed while the run went on.");
    if (!wasCancelled && !run.stoppedByFailure) {
        if (!status) {
            run.addProblem(run.authoringStage(), "The authoring program could not be started (" +
                                                     joinPath(toolsFolder, "dvdauthor") + ").");
        } else if (*status != 0 || !errors.empty()) {
            std::string problem = "The authoring program failed";
            problem += *status != 0 ? " (" + programEndText("dvdauthor", *status) + ")" : "";
            if (const std::string full = noSpaceLeft(run.output.get(), outputFolder); !full.empty())
                problem += ": " + full + (errors.empty() ? "" : " (" + errors.front() + ")");
            else if (!errors.empty())
                problem += ": " + errors.front();
            run.addProblem(run.authoringStage(), problem);
        }
    }

    // Nothing of the run may go on waiting: the description pipe, relays whose programs
    // never came, encoders waiting for their turn, and encoders still running once the
    // authoring program has gone. After an authoring program that read everything, the
    // encoders are closing on their own: they get a few seconds to end as they would, so
    // that none ends with a stop signal (and says so) after a run that succeeded.
    // The same holds for a video whose data had all come (its programs closed their output)
    // before the authoring program ended: an encoder that failed on its own is then judged
    // as such, and not as stopped by a failure downstream that it caused.
    const bool authored = !wasCancelled && status && *status == 0 && errors.empty();
    const auto wroteAll = [&](const std::shared_ptr<ILPipe>& relay) {
        return authored || (!wasCancelled && relay->writerFinished());
    };
    std::vector<char> encoderDone, subtitleDone;
    for (const auto& process : run.encoderProcesses)
        encoderDone.push_back(wroteAll(process->pipe));
    for (const auto& process : run.subtitleProcesses)
        subtitleDone.push_back(wroteAll(process->pipe));
    const bool menuDone = std::all_of(run.menuRelays.begin(), run.menuRelays.end(), wroteAll);
    run.turns->stop();
    run.projectPipe->release();
    for (const auto& relay : run.relays)
        relay->release();
    for (const auto& relay : run.menuRelays)
        relay->release();
    for (size_t i = 0; i < run.encoderProcesses.size(); ++i)
        encoderDone[i] ? run.encoderProcesses[i]->killAfter(endingGrace)
                       : run.encoderProcesses[i]->kill();
    for (size_t i = 0; i < run.subtitleProcesses.size(); ++i)
        subtitleDone[i] ? run.subtitleProcesses[i]->killAfter(endingGrace)
                        : run.subtitleProcesses[i]->kill();
    if (run.menuProcess)
        menuDone ? run.menuProcess->killAfter(endingGrace) : run.menuProcess->kill();
    for (const auto& process : run.encoderProcesses)
        process->join();
    for (const auto& process : run.subtitleProcesses)
        process->join();
    if (run.menuProcess)
        run.menuProcess->join();
    for (const auto& relay : run.relays)
        relay->join();
    for (const auto& relay : run.menuRelays)
        relay->join();
    run.folder.remove();
    peakAheadBytes_ = run.ahead->peakBytes();

    const std::string index = joinPath(outputFolder, "VIDEO_TS/VIDEO_TS.IFO");
    RunVerdict problems;
    {
        std::lock_guard lock(run.problemsMutex);
        problems = run.problems;
    }
    if (!wasCancelled && !problems.failed() &&
        faccessat(run.output.get(), "VIDEO_TS/VIDEO_TS.IFO", F_OK, 0) != 0)
        problems.fail(run.runStage(), "The DVD folder is incomplete: " + index + " is missing.");
    run.output = FileHandle(); // the folder is the caller's again

    run.ended = true;
    if (!problems.failed()) {
        finish(true, "Success");
        return;
    }
    finish(false, problems.reason());
}

void ILDVDAuthor::cancel() {
    ILConverter::cancel();
    std::lock_guard lock(runMutex_);
    if (run_)
        stopPrograms(*run_);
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

std::size_t ILDVDAuthor::peakAheadBytes() const {
    return peakAheadBytes_;
}

void ILDVDAuthor::reportProgress(const ILDVDAuthorMovie* movie, double seconds) {
    setProgress(movie, seconds);
}

void ILDVDAuthor::reportLine(const ILDVDAuthorMovie*, const std::string& text) {
    std::lock_guard lock(reportMutex_);
    if (onLine)
        onLine(text);
}

void ILDVDAuthor::itemFinished(const ILDVDAuthorMovie* movie) {
    setProgress(movie, std::nullopt);
}

void ILDVDAuthor::setProgress(const ILDVDAuthorMovie* movie, std::optional<double> seconds) {
    std::lock_guard lock(reportMutex_);
    if (!onProgress)
        return;
    bool found = false;
    for (size_t i = 0; i < movies.size() && i < progress.size(); ++i)
        if (&movies[i] == movie) {
            // A video stopped by a cancel ends where it was, not at its full length.
            if (seconds)
                progress[i] = *seconds;
            else if (!cancelled)
                progress[i] = movies[i].videoDuration;
            found = true;
        }
    // A position is always reported; an end only for a video of the list.
    if (!found && !seconds)
        return;
    double sum = 0.0;
    for (const double value : progress)
        sum += value;
    onProgress(sum);
}

size_t ILDVDAuthor::encodingVideo() const {
    std::lock_guard lock(reportMutex_);
    for (size_t i = 0; i < movies.size() && i < progress.size(); ++i)
        if (progress[i] < movies[i].videoDuration)
            return i;
    return movies.empty() ? 0 : movies.size() - 1;
}

void ILDVDAuthor::reportFailure(const ILDVDAuthorMovie* movie, VideoProgram program,
                                const std::string& reason) {
    std::lock_guard lock(runMutex_);
    if (!run_)
        return;
    const auto video =
        std::find_if(movies.begin(), movies.end(),
                     [movie](const ILDVDAuthorMovie& item) { return &item == movie; });
    run_->addProblem(video == movies.end()
                         ? run_->feederStage()
                         : run_->videoStage(static_cast<size_t>(video - movies.begin()), program),
                     reason);
    // The run has failed: nothing is gained by encoding the rest, and a program left
    // waiting for the failed one would hold the run up.
    if (!run_->ended && !cancelled) {
        run_->stoppedByFailure = true;
        stopPrograms(*run_);
    }
}

void ILDVDAuthor::clearMovies() {
    movies.clear();
    progress.clear();
}

void ILDVDAuthor::addMovie(const std::string& path) {
    ILDVDAuthorMovie movie;
    movie.probe(path, toolsFolder);
    if (takePictures)
        movie.picture = takeMoviePicture(movie);
    addProbedMovie(movie);
}

std::vector<ILDVDAuthorMovie> ILDVDAuthor::probeMovies(const std::vector<std::string>& paths,
                                                       const std::atomic<bool>* stop) const {
    std::vector<ILDVDAuthorMovie> probed(paths.size());
    std::vector<char> done(paths.size(), 0);
    std::atomic<size_t> next{0};
    const auto probeSome = [&] {
        for (size_t i = next++; i < paths.size(); i = next++) {
            if (stop && *stop)
                return;
            probed[i].probe(paths[i], toolsFolder);
            // The menu's pictures come with the probe, so they are ready before a run.
            if (takePictures)
                probed[i].picture = takeMoviePicture(probed[i]);
            done[i] = 1;
        }
    };
    // The probe waits mostly for its program: one per core, and at least two.
    const size_t helpers =
        std::min<size_t>(std::max(2u, std::thread::hardware_concurrency()), paths.size());
    std::vector<std::thread> probers;
    for (size_t i = 1; i < helpers; ++i)
        probers.emplace_back(probeSome);
    probeSome();
    for (std::thread& prober : probers)
        prober.join();
    const auto firstMissing = std::find(done.begin(), done.end(), 0);
    probed.resize(static_cast<size_t>(firstMissing - done.begin()));
    return probed;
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

std::string ILDVDAuthor::moviePath(size_t index) const {
    return movies[index].filePath();
}

const ILDVDAuthorMovie& ILDVDAuthor::movie(size_t index) const {
    return movies[index];
}

FilmPlayback ILDVDAuthor::playback(size_t index) const {
    return filmPlayback(movies[index], resolveVideoFormat(videoFormat, movies), filmSpeedUp);
}

double ILDVDAuthor::discDuration(size_t index) const {
    return discSeconds(movies[index].videoDuration, playback(index));
}

double ILDVDAuthor::discDuration() const {
    double total = 0.0;
    for (size_t i = 0; i < movies.size(); ++i)
        total += discDuration(i);
    return total;
}

void ILDVDAuthor::setMovieTitle(size_t index, std::string title) {
    movies[index].userTitle = std::move(title);
}

double ILDVDAuthor::totalDuration() const {
    double total = 0.0;
    for (const ILDVDAuthorMovie& movie : movies)
        total += movie.videoDuration;
    return total;
}

} // namespace mavora
