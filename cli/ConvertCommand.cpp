/*
 * Converts videos into a DVD folder and burns it when asked. The arguments become a
 * ConvertOptions, prepare lays them over the stored settings, probes the videos and settles the
 * writer and the output folder, runConversion runs the engine, and report turns the outcome into
 * an exit status or goes on to the burn. Steps that may end the command return an optional status,
 * where nothing means go on. Engine callbacks post their work to a queue that the calling thread
 * empties, and the `interrupted` flag, set by the signal handler, is looked at between the steps.
 */
#include "authoring/StreamChoice.h"
#include "cli/BurnRun.h"
#include "cli/Commands.h"
#include "cli/MainThreadQueue.h"
#include "cli/Options.h"
#include "cli/StopSignals.h"
#include "cli/Terminal.h"
#include "engine/Compilation.h"
#include "engine/ILTimeEstimer.h"
#include "engine/Mavora.h"
#include "engine/MessageFilters.h"
#include "engine/RunBanner.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace mavora::cli {

namespace {

// One text for both ways to be cancelled, before the run and during it.
const char* const cancelledText = "Cancelled.";

const char* const convertUsage =
    "Usage: mavora-cli convert [OPTIONS] [--] FILE...\n"
    "Converts the videos into one DVD-Video folder. With a menu each video is a title of\n"
    "its own; without one the videos play one after the other (a title takes 99 videos,\n"
    "more go on in further titles).\n"
    "\n"
    "  --standard auto|pal|ntsc   TV standard (auto: from the first video)\n"
    "  --shape auto|4:3|16:9      screen shape (auto: each video its own with a menu, else\n"
    "                             the first video's)\n"
    "  --quality high|standard|low\n"
    "  --chapters MINUTES         a chapter every MINUTES minutes inside each video, 0 to\n"
    "                             30 (0: one chapter per video), also in a video with\n"
    "                             chapters of its own (default: a file's own chapters,\n"
    "                             else the settings' interval, 5)\n"
    "  --film speedup|repeat      a 23.976 or 24-frame film onto PAL: play it at 25\n"
    "                             pictures a second, its sound sped up to match (4 %\n"
    "                             faster, no repeated pictures), or repeat a picture in 24\n"
    "                             to make the 25 (default: the settings', speedup); onto\n"
    "                             NTSC a film always keeps its pictures (2:3 pulldown)\n"
    "  --audio LIST               the audio tracks to keep: all (the default: every track,\n"
    "                             the one the file flags as default first), none, or\n"
    "                             languages and track numbers joined by commas (fra,eng or\n"
    "                             2,1, as probe numbers them); the first named is the\n"
    "                             disc's first\n"
    "  --subtitles LIST           the subtitles to keep, the same way (--subtitles none)\n"
    "  --menu, --no-menu          open the disc on a menu with a button for each video\n"
    "                             (two videos or more; one video with chapters gets Play\n"
    "                             and Scenes), or play the videos at once\n"
    "                             (default: the settings', a menu)\n"
    "  --menu-background FILE     a picture behind the menu, scaled and cropped to it\n"
    "  --menu-music FILE          music the menu plays over and over (its first minute)\n"
    "  --title N=TEXT             the menu's name of video N (from 1, in the order given;\n"
    "                             repeatable); an empty TEXT keeps the file's own (its\n"
    "                             title tag, else its name without the extension)\n"
    "  --output DIR               the DVD folder to make (default: the working folder of\n"
    "                             the settings and the first video's name)\n"
    "  --force                    replace an existing DVD folder (one that holds only\n"
    "                             VIDEO_TS and AUDIO_TS); other folders are never removed\n"
    "  --burn                     then burn the folder, as 'burn' does, with its options:\n"
    "     [--device ADDR | --iso FILE] [--speed N] [--label TEXT] [--eject]\n"
    "  --verbose                  show the programs' own lines too (the run log always\n"
    "                             has them)\n"
    "  --help                     show this help\n"
    "\n"
    "Every option's value may also follow an '=': --output=DIR.\n"
    "Ctrl-C cancels the conversion. Exit status: 0 when the folder is complete, 1 when a\n"
    "video is invalid or the conversion failed, 2 for wrong arguments, 130 when cancelled.\n";

// What the arguments asked for, before any of it reaches the engine. An empty optional means the
// option was not given, so the stored setting stays; that is how --chapters 0 differs from no
// --chapters at all.
struct ConvertOptions {
    // This and the next two are places in the name lists given to choiceOption. Their 0 (auto,
    // auto, high) also stands for an option not given.
    std::uint8_t standard = 0;
    std::uint8_t shape = 0;
    std::uint8_t quality = 0;
    std::optional<int> chapterMinutes;
    std::optional<bool> menu;
    std::optional<bool> filmSpeedUp;
    std::optional<std::string> menuBackground;
    std::optional<std::string> menuMusic;
    // One choice of tracks, given to every video of the run.
    StreamChoice streams;
    std::vector<std::pair<size_t, std::string>> titles; // video (from 0) and its title
    std::string output;
    bool force = false;
    bool burn = false;
    // Filled by the burn options, which parse refuses when --burn is missing.
    BurnChoice burnChoice;
    std::vector<std::string> files;
};

// An option whose value is one of `names`: takes the value's index.
Option choiceOption(const char* name, std::uint8_t& index, std::vector<const char*> names) {
    // The order of `names` is the meaning of the stored number: with {"auto", "pal", "ntsc"},
    // "pal" stores 1. Reordering a list changes what the engine is told. The target is kept by
    // reference and stays untouched when the value is unknown.
    return {
        name, true,
        [name, &index, names = std::move(names)](const std::string& value) -> std::optional<int> {
            std::uint8_t at = 0;
            for (const char* candidate : names) {
                if (value == candidate) {
                    index = at;
                    return std::nullopt;
                }
                ++at;
            }
            return usageError("unknown value '" + value + "' for " + name);
        }};
}

std::optional<int> takeChapterMinutes(const std::string& text, ConvertOptions& options) {
    int minutes = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), minutes);
    // from_chars stops at the first character that is no digit, so the end is compared as well:
    // "5x" reads 5 but stops before the x and is refused. An empty text and a number too large for
    // an int come back as errors.
    if (error != std::errc() || end != text.data() + text.size() || minutes < 0 || minutes > 30)
        return usageError("--chapters takes a number of minutes from 0 to 30, not '" + text + "'");
    options.chapterMinutes = minutes;
    return std::nullopt;
}

// An option that takes a list of tracks.
Option tracksOption(const char* name, TrackSelection& selection) {
    return {name, true, [name, &selection](const std::string& value) -> std::optional<int> {
                std::string error;
                const auto read = readTrackSelection(value, error);
                // The selection is replaced only by a list that could be read; otherwise the
                // reader's own words go into the usage error.
                if (!read)
                    return usageError(std::string(name) + ": " + error);
                selection = *read;
                return std::nullopt;
            }};
}

// Splits at the first '=', so "2=A=B" names the second video "A=B" and is stored as place 1. An
// empty title is let through. Whether that video exists cannot be told yet, as the files may come
// later among the arguments.
std::optional<int> takeTitle(const std::string& text, ConvertOptions& options) {
    const size_t equals = text.find('=');
    size_t video = 0;
    // Without an '=' the whole text is parsed, just to have a valid range; the test below refuses
    // it anyway.
    const char* end = text.data() + (equals == std::string::npos ? text.size() : equals);
    const auto [last, error] = std::from_chars(text.data(), end, video);
    // The number must fill everything before the '='. A minus sign is no part of an unsigned
    // number for from_chars, so "-1=X" fails as well, and 0 is refused because places count from 1
    // and one is taken off below.
    if (equals == std::string::npos || error != std::errc() || last != end || video == 0)
        return usageError("--title takes N=TEXT, N being the video's place from 1, not '" + text +
                          "'");
    options.titles.emplace_back(video - 1, text.substr(equals + 1));
    return std::nullopt;
}

// Parses the arguments; returns an exit status when the command should end right away.
std::optional<int> parse(const Arguments& arguments, ConvertOptions& options) {
    // The entries refer to `options` and to locals of this function, so the table must not outlive
    // the call.
    OptionTable table = {
        {"--help", false,
         [](const std::string&) -> std::optional<int> {
             // Printed with fputs and not as a format, since the text holds a bare percent sign.
             std::fputs(convertUsage, stdout);
             return 0;
         }},
        flagOption("--force", options.force),
        {"--chapters", true,
         [&options](const std::string& text) { return takeChapterMinutes(text, options); }},
        choiceOption("--standard", options.standard, {"auto", "pal", "ntsc"}),
        choiceOption("--shape", options.shape, {"auto", "4:3", "16:9"}),
        choiceOption("--quality", options.quality, {"high", "standard", "low"}),
        {"--menu", false,
         [&options](const std::string&) -> std::optional<int> {
             // --menu and --no-menu write the same field, so the later of the two counts.
             options.menu = true;
             return std::nullopt;
         }},
        {"--no-menu", false,
         [&options](const std::string&) -> std::optional<int> {
             options.menu = false;
             return std::nullopt;
         }},
        {"--film", true,
         [&options](const std::string& value) -> std::optional<int> {
             if (value != "speedup" && value != "repeat")
                 return usageError("unknown value '" + value + "' for --film (speedup or repeat)");
             // The value is one of the two by now, so anything but "speedup" means "repeat".
             options.filmSpeedUp = value == "speedup";
             return std::nullopt;
         }},
        {"--menu-background", true,
         [&options](const std::string& path) -> std::optional<int> {
             options.menuBackground = path;
             return std::nullopt;
         }},
        {"--menu-music", true,
         [&options](const std::string& path) -> std::optional<int> {
             options.menuMusic = path;
             return std::nullopt;
         }},
        {"--title", true, [&options](const std::string& text) { return takeTitle(text, options); }},
        textOption("--output", options.output),
        flagOption("--burn", options.burn),
        tracksOption("--audio", options.streams.audio),
        tracksOption("--subtitles", options.streams.subtitles),
        verboseOption(),
    };
    // The burn options are allowed with --burn only.
    bool burnOptionGiven = false;
    // Each burn option is wrapped so that its use is noted before its own code runs. The flag thus
    // records that an option was given even when its value equals the default, which the fields of
    // BurnChoice could not show.
    for (Option& option : burnOptions(options.burnChoice)) {
        option.take = [take = std::move(option.take), &burnOptionGiven](const std::string& value) {
            burnOptionGiven = true;
            return take(value);
        };
        table.push_back(std::move(option));
    }
    const auto unknownOption = [](const std::string& option) {
        return "unknown option '" + option + "' (see convert --help)";
    };
    // Arguments that are no options land in `options.files`, in the order given; that order
    // numbers the videos for --title.
    if (const auto status = takeOptions(arguments, table, options.files, unknownOption))
        return status;
    if (const auto status = checkBurnChoice(options.burnChoice))
        return status;
    // Can be judged only now, because --burn may stand behind the options that need it.
    if (!options.burn && burnOptionGiven)
        return usageError("--device, --iso, --speed, --label and --eject need --burn");
    if (options.files.empty())
        return usageError("convert needs at least one video file (see convert --help)");
    // The places are stored from 0 and shown from 1 again: --title 3=X with two files stores 2,
    // which is not below 2, and the message speaks of video 3.
    for (const auto& [video, title] : options.titles)
        if (video >= options.files.size())
            return usageError("--title " + std::to_string(video + 1) + "=...: there is no video " +
                              std::to_string(video + 1) + " (" +
                              std::to_string(options.files.size()) + " given)");
    return std::nullopt;
}

// For a stop before the conversion has started, when no callback of the engine would report it.
int cancelledBeforeTheRun() {
    std::fprintf(stderr, "%s\n", cancelledText);
    return 130;
}

// "×3.2": how many seconds of video were encoded in a second, as encoders show it; empty
// until a second has passed, when the figure starts to mean something.
std::string speedText(double encodedSeconds, std::chrono::steady_clock::time_point start) {
    // The steady clock does not jump when the system's time is set. 90 seconds of video after 30
    // seconds of work give "×3.0".
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The second test is written as a negation so that a NaN is turned away as well as 0.
    if (elapsed < 1.0 || !(encodedSeconds > 0.0))
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "\u00d7%.1f", encodedSeconds / elapsed);
    return text;
}

// Probes the videos into the engine's list; returns an exit status when the command should
// end: a video that is not one, or a Ctrl-C.
std::optional<int> addVideos(Mavora& engine, const std::vector<std::string>& files,
                             const std::atomic<bool>& interrupted) {
    // A bad file does not end the loops, so one run names every file that has something wrong with
    // it.
    bool allValid = true;
    // The two lists run in step: names as the user typed them for the messages, absolute paths for
    // the engine. The loop below takes the engine's movie i to be entry i of both, which needs an
    // engine list that was empty before and got its movies in this order.
    std::vector<std::string> regularFiles;
    std::vector<std::string> paths;
    for (const std::string& file : files) {
        // A pipe or a device would keep the probe waiting; it is no video file anyway.
        if (const std::string problem = inputProblem(absolutePath(file)); !problem.empty()) {
            std::fprintf(stderr, "mavora-cli: %s\n", problem.c_str());
            allValid = false;
            continue;
        }
        regularFiles.push_back(file);
        paths.push_back(absolutePath(file));
    }
    engine.addMovies(paths, &interrupted);
    // Looked at before the results, because videos whose probing was cut short must not be
    // reported as invalid.
    if (interrupted)
        return cancelledBeforeTheRun();
    // A movie counts as a video only with a duration above 0. The negated test also catches a NaN.
    // The probe's own reason is printed when there is one, the general message otherwise.
    for (size_t i = 0; i < regularFiles.size(); ++i)
        if (!(engine.movie(i).videoDuration > 0.0) && !engine.movie(i).probeFailure.empty()) {
            std::fprintf(stderr, "mavora-cli: %s: %s.\n", regularFiles[i].c_str(),
                         engine.movie(i).probeFailure.c_str());
            allValid = false;
        } else if (!(engine.movie(i).videoDuration > 0.0)) {
            std::fprintf(stderr,
                         "%s: Invalid video file format is not recognized by Mavora lite.\n",
                         regularFiles[i].c_str());
            allValid = false;
        }
    // One unusable file is enough to end the command; the good ones are not converted without it.
    if (!allValid)
        return 1;
    return std::nullopt;
}

// The settings, the videos, the writer and the output folder; returns an exit status when
// the conversion must not start.
std::optional<int> prepare(Mavora& engine, const ConvertOptions& options,
                           const std::atomic<bool>& interrupted) {
    // The stored settings come first and the options are laid over them; the other way round the
    // file would undo the command line.
    if (const std::string warning = engine.loadSettings(settingsFilePath()); !warning.empty())
        std::fprintf(stderr, "mavora-cli: warning: %s\n", warning.c_str());
    // These three are set whether or not their option was given: without one the 0 of
    // ConvertOptions replaces what the settings file held. The fields below are changed only when
    // asked for.
    engine.settings.videoFormat = options.standard;
    engine.settings.screenFormat = options.shape;
    engine.settings.quality = options.quality;
    if (options.chapterMinutes)
        engine.settings.chapterMinutes = *options.chapterMinutes;
    if (options.menu)
        engine.settings.menu = *options.menu;
    if (options.filmSpeedUp)
        engine.settings.filmSpeedUp = *options.filmSpeedUp;
    // Made absolute like the other paths, so that a later change of the working folder cannot
    // alter what they mean.
    if (options.menuBackground)
        engine.settings.menuBackground = absolutePath(*options.menuBackground);
    if (options.menuMusic)
        engine.settings.menuMusic = absolutePath(*options.menuMusic);
    // The videos' pictures are for the menu only here: without one they are not taken.
    engine.author.takePictures = engine.settings.menu && options.files.size() > 1;
    // Fills the engine's movie list, which the track choice and the titles below need.
    if (const auto status = addVideos(engine, options.files, interrupted))
        return status;
    for (ILDVDAuthorMovie& movie : engine.author.movies)
        movie.choice = options.streams;
    // Tells the author that the interval was asked for on the command line, which according to the
    // usage text also makes it count in videos with chapters of their own.
    engine.author.chapterIntervalForced = options.chapterMinutes.has_value();
    // The places from the command line fit the engine's list because addVideos has ended the run
    // if a file was left out of it. With the same video named twice, the later title is set last.
    for (const auto& [video, title] : options.titles)
        engine.setMovieTitle(video, title);
    // The writer is settled before the conversion, so a missing drive or a taken image name shows
    // at once and not after the encoding.
    if (options.burn) {
        if (const int status = chooseWriter(engine, options.burnChoice))
            return status;
    }
    // An empty output text leaves the folder's name to the engine. The dialogs answer its
    // questions, and --force only bears on replacing a DVD folder.
    if (!engine.prepareConversion(commandLineDialogs(engine, options.force), options.burn,
                                  options.output.empty() ? std::string()
                                                         : absolutePath(options.output)))
        return 1;
    return std::nullopt;
}

// What the callbacks leave for report. It starts out as a failure, so only a reported success can
// turn it into 0.
struct ConversionResult {
    int exitStatus = 1; // 0 done, 1 failed, 130 cancelled
    std::string failure;
};

// Runs the conversion with its progress on the terminal; returns once it has ended.
ConversionResult runConversion(Mavora& engine, const std::atomic<bool>& interrupted) {
    // The callbacks below hold references to these locals. They must therefore not run after this
    // function has returned, which the wait and the clearing at its end see to.
    MainThreadQueue mainThread;
    Terminal terminal;
    ILTimeEstimer estimer;
    int shownPercent = 0;
    const double total = engine.totalDuration();
    const std::string output = engine.outputFolder();
    // The speed counts from the first encoded picture, not from the encoders' start-up.
    std::optional<std::chrono::steady_clock::time_point> start;
    ConversionResult result;

    // Called by the engine with the seconds encoded so far; everything else happens in the posted
    // work, so the estimator, the percentage and the terminal need no lock.
    engine.onEncodeProgress = [&](double seconds) {
        mainThread.post([&, seconds] {
            // The encoders' last positions after a cancel are no progress.
            if (interrupted)
                return;
            // The first report only starts the estimator. Later ones give it the part done: 120
            // seconds of 600 are 0.2.
            if (!estimer.active())
                estimer.start();
            else
                estimer.addProgress(static_cast<float>(seconds) / static_cast<float>(total));
            const size_t video = engine.encodingVideo();
            std::string text = remainingTimeText(estimer.remainingSeconds());
            // Set by the first report and kept from then on. The speed's own clock has then just
            // started, so no figure is shown until a second later.
            if (!start)
                start = std::chrono::steady_clock::now();
            // Each part brings its separator only when something stands before it, so a line
            // without time and speed begins with "video 1/3: " and not with a bar.
            if (const std::string speed = speedText(seconds, *start); !speed.empty())
                text += (text.empty() ? "" : " ") + speed;
            // A newline or an escape in a name would break the line or move the cursor.
            text += (text.empty() ? "" : " | ") + std::string("video ") +
                    std::to_string(video + 1) + "/" + std::to_string(engine.movieCount()) + ": " +
                    printableText(fileNamePart(engine.moviePath(video)));
            // Shown as a whole that never goes back: positions of two encoders may overlap
            // for a moment, and the last one may pass the probed duration.
            shownPercent = std::clamp(static_cast<int>(100.0 * seconds / total), shownPercent, 100);
            terminal.progress(shownPercent, text);
        });
    };
    engine.onEncoderLine = [&](std::string line) {
        mainThread.post([&, line] {
            // Lines the filter gives nothing for reach neither the log nor the terminal.
            if (const auto filtered = filterEncoderLine(line)) {
                engine.log.write(filtered->logged);
                // After a cancel the programs say how they were stopped ("Immediate exit
                // requested", ...): that is for the log; the terminal says "Cancelled." once.
                if (!interrupted)
                    terminal.runLine(filtered->shown);
            }
        });
    };
    // The end of a run that was not cancelled. The result is filled in first and the queue stopped
    // last, so runUntilStopped returns to a finished result.
    engine.onConversionFinished = [&](bool ok, std::string text) {
        mainThread.post([&, ok, text] {
            estimer.stop();
            terminal.finishProgress();
            if (ok) {
                terminal.message("Convertion terminated");
                terminal.message("DVD folder: " + output);
                result.exitStatus = 0;
            } else {
                result.failure = text;
                // The reason goes to the log here; report prints it on standard error later.
                engine.log.write(text);
            }
            mainThread.stop();
        });
    };
    // The engine's text is not used: the user gets the same word as for a stop before the run, and
    // 130 sets it apart from a failure.
    engine.onConversionCancelled = [&](std::string) {
        mainThread.post([&] {
            estimer.stop();
            terminal.finishProgress();
            result.failure = cancelledText;
            result.exitStatus = 130;
            mainThread.stop();
        });
    };

    writeConversionBanner(engine.log);
    warnOfLogProblems(engine.log);
    engine.startConversion();
    // The flag is read after the start and not before it, so a stop that came earlier is passed on
    // again. One that comes later reaches the engine through the signal handler.
    if (interrupted)
        engine.cancel();
    // This thread now carries out the posted work until one of the two end callbacks stops the
    // queue.
    mainThread.runUntilStopped();
    // The end is reported from within the run, so the run itself may still be going when the queue
    // stops. It has to be over before the slots are cleared and the locals go.
    engine.waitForConversion();
    // The slots point into this function; the run that called them is over.
    engine.onEncodeProgress = nullptr;
    engine.onEncoderLine = nullptr;
    engine.onConversionFinished = nullptr;
    engine.onConversionCancelled = nullptr;
    return result;
}

// A failed or cancelled conversion says why; a finished one goes on to the disc when asked.
int report(Mavora& engine, const ConvertOptions& options, const ConversionResult& result) {
    // A cancel is the user's own wish, so its text stands alone, without the program's name that
    // marks an error.
    if (result.exitStatus == 130) {
        std::fprintf(stderr, "%s\n", result.failure.c_str());
        return result.exitStatus;
    }
    if (result.exitStatus != 0) {
        std::fprintf(stderr, "mavora-cli: %s\n", result.failure.c_str());
        return result.exitStatus;
    }
    // False leaves out the checks that prepareConversion was already told to make through
    // `options.burn`. A failed burn gives its status to the whole command, though the folder is
    // complete.
    const int status = options.burn ? prepareAndBurn(engine, options.burnChoice, false) : 0;
    // Comes after the burn, whether that went well or not, so the burn still belongs to the same
    // run; after a failed or cancelled conversion it is not reached.
    engine.endRun();
    return status;
}

} // namespace

int convertCommand(const Arguments& arguments) {
    ConvertOptions options;
    // Help and wrong usage end here, before an engine is made or a signal handler set.
    if (const auto status = parse(arguments, options))
        return *status;

    Mavora engine;
    // A Ctrl-C before the run has begun is remembered: starting a run clears the engine's
    // cancel, so it is checked while probing and handed on once the run has started.
    std::atomic<bool> interrupted{false};
    // While a disc is being prepared or written the signal is passed over. Otherwise the flag is
    // set before the cancel, so work that runs because of the cancel already finds it set. The
    // handler refers to both locals.
    handleStopSignals([&engine, &interrupted](int) {
        if (DiscWorkUnderway::holdsStopSignal())
            return;
        interrupted = true;
        engine.cancel();
    });
    if (const auto status = prepare(engine, options, interrupted))
        return *status;
    // Catches a stop that came after the probing, for example while the writer was chosen, as
    // prepare looks at the flag only in addVideos.
    if (interrupted)
        return cancelledBeforeTheRun();
    // The conversion runs to its end while the argument is worked out, so report starts with a
    // finished result.
    return report(engine, options, runConversion(engine, interrupted));
}

} // namespace mavora::cli
