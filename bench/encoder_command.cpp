// The encoder command the conversion would run for one video, for benchmarks that measure
// the encoder on its own: the video is probed as the conversion probes it, and the run's
// length (which sets the fitted bit rate) is given, so that a few seconds of video can
// stand for a two-hour disc.
//   encoder_command TOOLS_FOLDER RUN_SECONDS QUALITY STANDARD VIDEO OUTPUT
//       prints the tools folder's ffmpeg and its arguments, one per line
//       (QUALITY high|standard|low, STANDARD pal|ntsc)
//   encoder_command --rate RUN_SECONDS
//       prints the video bit rate fitted to a run of that length ("8000k")

#include "authoring/EncoderParameters.h"
#include "authoring/ILDVDAuthorMovie.h"
#include "platform/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace mavora;

namespace {

int usage() {
    std::fputs("usage: encoder_command TOOLS_FOLDER RUN_SECONDS high|standard|low pal|ntsc "
               "VIDEO OUTPUT\n       encoder_command --rate RUN_SECONDS\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--rate") {
        std::printf("%s\n", videoBitRateText(videoBitRate(std::atof(argv[2]))).c_str());
        return 0;
    }
    if (argc != 7)
        return usage();
    const std::string toolsFolder = argv[1];
    const double runSeconds = std::atof(argv[2]);
    const std::string qualityName = argv[3];
    const std::string standard = argv[4];
    std::uint8_t quality = 0;
    if (qualityName == "standard")
        quality = 1;
    else if (qualityName == "low")
        quality = 2;
    else if (qualityName != "high")
        return usage();
    if (standard != "pal" && standard != "ntsc")
        return usage();

    std::vector<ILDVDAuthorMovie> movies(1);
    if (!movies[0].probe(argv[5], toolsFolder)) {
        std::fprintf(stderr, "encoder_command: %s is no video we can read\n", argv[5]);
        return 1;
    }
    const std::uint8_t videoFormat = standard == "pal" ? videoFormatPal : videoFormatNtsc;
    const TargetFormat target =
        targetFormat(videoFormat, resolveScreenFormat(screenAutomatic, movies));
    const std::string arguments = encoderArguments(
        movies[0], target, videoBitRateText(videoBitRate(runSeconds)), quality, argv[6]);
    std::printf("%s/ffmpeg\n", toolsFolder.c_str());
    for (const std::string& argument : splitCommandLine(arguments))
        std::printf("%s\n", argument.c_str());
    return 0;
}
