#include "cli/BurnRun.h"
#include "cli/Commands.h"
#include "cli/MainThreadQueue.h"
#include "cli/StopSignals.h"
#include "cli/Terminal.h"
#include "engine/Compilation.h"
#include "engine/ILTimeEstimer.h"
#include "engine/Mavora.h"
#include "engine/MessageFilters.h"
#include "engine/RunBanner.h"
#include "platform/Paths.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace mavora::cli {

namespace {

const char* const convertUsage =
    "Usage: mavora-cli convert [OPTIONS] [--] FILE...\n"
    "Converts the videos into one DVD-Video folder (one title; each video starts a chapter).\n"
    "\n"
    "  --standard auto|pal|ntsc   TV standard (auto: from the first video)\n"
    "  --shape auto|4:3|16:9      screen shape (auto: from the first video)\n"
    "  --quality high|standard|low\n"
    "  --chapters MINUTES         a chapter every MINUTES minutes inside each video, 0 to\n"
    "                             30 (0: one chapter per video; default: the settings', 5)\n"
    "  --output DIR               the DVD folder to make (default: the working folder of\n"
    "                             the settings and the first video's name)\n"
    "  --force                    replace an existing DVD folder (one that holds only\n"
    "                             VIDEO_TS and AUDIO_TS); other folders are never removed\n"
    "  --burn                     then burn the folder, as 'burn' does, with its options:\n"
    "     [--device ADDR | --iso FILE] [--speed N] [--label TEXT] [--eject]\n"
    "  --help                     show this help\n"
    "\n"
    "Ctrl-C cancels the conversion. Exit status: 0 when the folder is complete, 1 when a\n"
    "video is invalid or the conversion failed, 2 for wrong arguments, 130 when cancelled.\n";

struct ConvertOptions {
    std::uint8_t standard = 0;
    std::uint8_t shape = 0;
    std::uint8_t quality = 0;
    std::optional<int> chapterMinutes;
    std::string output;
    bool force = false;
    std::vector<std::string> files;
};

std::optional<std::uint8_t> choice(const std::string& value,
                                   std::initializer_list<const char*> names) {
    std::uint8_t index = 0;
    for (const char* name : names) {
        if (value == name)
            return index;
        ++index;
    }
    return std::nullopt;
}

// Parses the arguments; returns an exit status when the command should end right away.
std::optional<int> parse(const Arguments& arguments, ConvertOptions& options) {
    bool onlyFiles = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        if (onlyFiles || argument.empty() || argument.front() != '-' || argument == "-") {
            options.files.push_back(argument);
        } else if (argument == "--") {
            onlyFiles = true;
        } else if (argument == "--help") {
            std::fputs(convertUsage, stdout);
            return 0;
        } else if (argument == "--force") {
            options.force = true;
        } else if (argument == "--chapters") {
            const auto text = value();
            if (!text)
                return usageError(argument + " needs a value");
            int minutes = -1;
            const auto [end, error] =
                std::from_chars(text->data(), text->data() + text->size(), minutes);
            if (error != std::errc() || end != text->data() + text->size() || minutes < 0 ||
                minutes > 30)
                return usageError("--chapters takes a number of minutes from 0 to 30, not '" +
                                  *text + "'");
            options.chapterMinutes = minutes;
        } else if (argument == "--standard" || argument == "--shape" || argument == "--quality" ||
                   argument == "--output") {
            const auto text = value();
            if (!text)
                return usageError(argument + " needs a value");
            std::optional<std::uint8_t> index;
            if (argument == "--standard")
                index = choice(*text, {"auto", "pal", "ntsc"});
            else if (argument == "--shape")
                index = choice(*text, {"auto", "4:3", "16:9"});
            else if (argument == "--quality")
                index = choice(*text, {"high", "standard", "low"});
            else
                index = 0;
            if (!index)
                return usageError("unknown value '" + *text + "' for " + argument);
            if (argument == "--standard")
                options.standard = *index;
            else if (argument == "--shape")
                options.shape = *index;
            else if (argument == "--quality")
                options.quality = *index;
            else
                options.output = *text;
        } else {
            return usageError("unknown option '" + argument + "' (see convert --help)");
        }
    }
    if (options.files.empty())
        return usageError("convert needs at least one video file (see convert --help)");
    return std::nullopt;
}

} // namespace

int convertCommand(const Arguments& given) {
    // The burn options (allowed with --burn only) are taken out first.
    Arguments arguments = given;
    BurnChoice burnChoice;
    std::string burnError;
    const auto optionsEnd = std::find(arguments.begin(), arguments.end(), "--");
    const auto burnFlag = std::find(arguments.begin(), optionsEnd, "--burn");
    const bool burn = burnFlag != optionsEnd;
    if (burn)
        arguments.erase(burnFlag);
    const size_t before = arguments.size();
    if (!takeBurnOptions(arguments, burnChoice, burnError))
        return usageError(burnError);
    if (!burn && arguments.size() != before)
        return usageError("--device, --iso, --speed, --label and --eject need --burn");
    ConvertOptions options;
    if (const auto status = parse(arguments, options))
        return *status;

    MainThreadQueue mainThread;
    Mavora engine;
    // A Ctrl-C before the run has begun is remembered: starting a run clears the engine's
    // cancel, so it is checked while probing and handed on once the run has started.
    std::atomic<bool> interrupted{false};
    handleStopSignals([&engine, &interrupted](int) {
        interrupted = true;
        engine.cancel();
    });
    const auto cancelledBeforeTheRun = [] {
        std::fprintf(stderr, "mavora-cli: The conversion was cancelled.\n");
        return 130;
    };
    engine.loadSettings(settingsFilePath());
    engine.settings.videoFormat = options.standard;
    engine.settings.screenFormat = options.shape;
    engine.settings.quality = options.quality;
    if (options.chapterMinutes)
        engine.settings.chapterMinutes = *options.chapterMinutes;

    bool allValid = true;
    for (const std::string& file : options.files) {
        if (interrupted)
            return cancelledBeforeTheRun();
        // A pipe or a device would keep the probe waiting; it is no video file anyway.
        if (const std::string problem = inputProblem(absolutePath(file)); !problem.empty()) {
            std::fprintf(stderr, "mavora-cli: %s\n", problem.c_str());
            allValid = false;
            continue;
        }
        engine.addMovie(absolutePath(file));
        if (!(engine.movie(engine.movieCount() - 1).videoDuration > 0.0)) {
            std::fprintf(stderr,
                         "%s: Invalid video file format is not recognized by Mavora lite.\n",
                         file.c_str());
            allValid = false;
        }
    }
    if (!allValid)
        return 1;

    if (burn) {
        if (const int status = chooseWriter(engine, burnChoice))
            return status;
    }
    if (!engine.prepareConversion(commandLineDialogs(engine, options.force), burn,
                                  options.output.empty() ? std::string()
                                                         : absolutePath(options.output)))
        return 1;
    const std::string output = engine.outputFolder();

    Terminal terminal;
    ILTimeEstimer estimer;
    int shownPercent = 0;
    const double total = engine.totalDuration();
    int exitStatus = 1;
    std::string failure;

    engine.onEncodeProgress = [&](double seconds) {
        mainThread.post([&, seconds] {
            if (!estimer.active())
                estimer.start();
            else
                estimer.addProgress(static_cast<float>(seconds) / static_cast<float>(total));
            const size_t video = engine.videoAt(seconds);
            std::string text = remainingTimeText(estimer.remainingSeconds());
            text += (text.empty() ? "" : " | ") + std::string("video ") +
                    std::to_string(video + 1) + "/" + std::to_string(engine.movieCount()) + ": " +
                    fileNamePart(engine.moviePath(video));
            // Shown as a whole that never goes back: positions of two encoders may overlap
            // for a moment, and the last one may pass the probed duration.
            shownPercent = std::clamp(static_cast<int>(100.0 * seconds / total), shownPercent, 100);
            terminal.progress(shownPercent, text);
        });
    };
    engine.onEncoderLine = [&](std::string line) {
        mainThread.post([&, line] {
            if (const auto filtered = filterEncoderLine(line)) {
                engine.log.write(filtered->logged);
                terminal.message(filtered->shown);
            }
        });
    };
    engine.onConversionFinished = [&](bool ok, std::string text) {
        mainThread.post([&, ok, text] {
            estimer.stop();
            terminal.finishProgress();
            if (ok) {
                terminal.message("Convertion terminated");
                terminal.message("DVD folder: " + output);
                exitStatus = 0;
            } else {
                failure = text;
                engine.log.write(text);
            }
            mainThread.stop();
        });
    };
    engine.onConversionCancelled = [&](std::string) {
        mainThread.post([&] {
            estimer.stop();
            terminal.finishProgress();
            failure = "The conversion was cancelled.";
            exitStatus = 130;
            mainThread.stop();
        });
    };

    if (interrupted)
        return cancelledBeforeTheRun();
    writeConversionBanner(engine.log);
    engine.startConversion();
    if (interrupted)
        engine.cancel();
    mainThread.runUntilStopped();
    engine.waitForConversion();
    if (exitStatus != 0) {
        std::fprintf(stderr, "mavora-cli: %s\n", failure.c_str());
        return exitStatus;
    }
    const int status = burn ? prepareAndBurn(engine, burnChoice, false) : 0;
    engine.endRun();
    return status;
}

} // namespace mavora::cli
