/*
 * Checks the video files named on the command line and prints a row for each, with indented
 * details below it. Options are taken first, then the encoder program must be executable, and only
 * then are the files looked at, in the order given. A file that fails is reported on stderr and
 * the rest are still probed.
 */
#include "authoring/ILDVDAuthorMovie.h"
#include "authoring/MovieRowTexts.h"
#include "authoring/StreamChoice.h"
#include "cli/Commands.h"
#include "cli/Options.h"
#include "platform/Paths.h"

#include <cstdio>
#include <unistd.h>

namespace mavora::cli {

namespace {

const char* const probeUsage =
    "Usage: mavora-cli probe [--] FILE...\n"
    "Shows what Mavora lite sees in each video file: the rows of the wizard's video list,\n"
    "its audio tracks and subtitles (numbered as convert's --audio and --subtitles take\n"
    "them) and its own chapters.\n"
    "Exit status: 0 when every file is a video, 1 when one is not, 2 on a usage error.\n"
    "\n"
    "Options:\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "  --         the arguments after it are files, also when they begin with '-'\n";

// Flushes stdout first because it may be buffered while stderr is not: with both going to one
// place, the message then comes after the rows of the files before it.
void reportInvalid(const std::string& path, const char* reason) {
    std::fflush(stdout);
    std::fprintf(stderr, "mavora-cli: %s: %s\n", path.c_str(), reason);
}

} // namespace

int probeCommand(const Arguments& arguments) {
    const OptionTable table = {
        {"--help", false,
         [](const std::string&) -> std::optional<int> {
             std::fputs(probeUsage, stdout);
             return 0;
         }},
        {"--version", false,
         [](const std::string&) -> std::optional<int> {
             std::printf("%s\n", MAVORA_VERSION_TEXT);
             return 0;
         }},
    };
    const auto unknownOption = [](const std::string& option) {
        return "probe: unknown option '" + option + "' (see probe --help)";
    };
    Arguments files;
    // --help and --version give status 0, which still ends the command here, before the check that
    // a file was given.
    if (const auto status = takeOptions(arguments, table, files, unknownOption))
        return *status;
    if (files.empty())
        return usageError("probe: no video file given (see probe --help)");

    const std::string toolsFolder = defaultToolsFolder();
    const std::string encoder = joinPath(toolsFolder, "ffmpeg");
    // Status 2 keeps this apart from 1, which tells that one of the files was not a video.
    if (access(encoder.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "mavora-cli: the encoder program %s is missing\n", encoder.c_str());
        return 2;
    }

    // With three files of which the second is missing, the first and third are still shown and the
    // status is 1.
    bool anyInvalid = false;
    for (const std::string& path : files) {
        if (!fileExists(path)) {
            reportInvalid(path, "No such file or directory");
            anyInvalid = true;
            continue;
        }
        ILDVDAuthorMovie movie;
        if (!movie.probe(path, toolsFolder)) {
            // The movie's own reason is preferred; the general message stands in when probe left
            // none.
            reportInvalid(path,
                          movie.refusal.empty() ? invalidVideoMessage : movie.refusal.c_str());
            anyInvalid = true;
            continue;
        }
        std::printf("%s\n", movieRowText(movie).c_str());
        for (const std::string& detail : movieDetailRowTexts(movie))
            std::printf("  %s\n", detail.c_str());
        for (const std::string& track : trackRowTexts(movie))
            std::printf("  %s\n", track.c_str());
        if (!movie.chapters.empty())
            std::printf("  %s\n", chapterRowText(movie).c_str());
    }
    return anyInvalid ? 1 : 0;
}

} // namespace mavora::cli
