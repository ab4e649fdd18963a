// The tools folder's ffmpeg. "ffmpeg -i FILE" describes a video and prints its
// "ffmpeg info : " facts; any other command line is an encode in the older encoder's
// dialect, which the system's ffmpeg carries out.

#include "tools/ffmpeg/EncodeRequest.h"
#include "tools/ffmpeg/EncoderRun.h"
#include "tools/ffmpeg/MediaProbe.h"
#include "tools/ffmpeg/SubtitleConverter.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

int describe(const std::string& path) {
    const mavora::tool::VideoFacts facts = mavora::tool::probeMedia(path);
    // Only the fact lines below may start with the facts' prefix, whatever a file's tags
    // hold.
    for (const std::string& line : facts.description)
        std::printf("%s%s\n", line.starts_with("ffmpeg info") ? " " : "", line.c_str());
    for (const std::string& line : mavora::tool::infoLines(facts))
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (!facts.isVideo) {
        std::fprintf(stderr, "%s: %s\n", mavora::tool::printableName(path).c_str(),
                     facts.error.c_str());
        return 1;
    }
    return 0;
}

int run(const std::vector<std::string>& arguments) {
    if (arguments.size() == 2 && arguments[0] == "-i")
        return describe(arguments[1]);
    // "-i FILE -subtitle_text INDEX": a text subtitle stream of the file as SubRip text.
    if (arguments.size() == 4 && arguments[0] == "-i" && arguments[2] == "-subtitle_text") {
        const std::string& number = arguments[3];
        if (number.empty() || number.size() > 4 ||
            number.find_first_not_of("0123456789") != std::string::npos) {
            std::fprintf(stderr, "ffmpeg: bad stream index -subtitle_text %s\n", number.c_str());
            return 1;
        }
        return mavora::tool::printSubtitleText(arguments[1], std::stoi(number));
    }
    // The encode's own subtitle converter, which it starts as its child (not for users).
    if (arguments.size() > 2 && arguments[2] == "-subtitle_pictures") {
        const auto conversion = mavora::tool::readConverterArguments(arguments);
        if (!conversion) {
            std::fputs("ffmpeg: bad subtitle conversion\n", stderr);
            return 1;
        }
        return mavora::tool::convertSubtitles(*conversion);
    }
    if (arguments.empty()) {
        std::fputs("usage: ffmpeg -i FILE                  describe a video\n"
                   "       ffmpeg -i FILE -subtitle_text N  print its text subtitle stream N\n"
                   "       ffmpeg -i FILE [OPTIONS] OUTPUT encode it for a DVD\n",
                   stderr);
        return 1;
    }
    const mavora::tool::ParsedRequest parsed = mavora::tool::parseEncodeRequest(arguments);
    if (!parsed.request) {
        std::fprintf(stderr, "ffmpeg: %s\n", parsed.error.c_str());
        return 1;
    }
    return mavora::tool::runSystemEncoder(*parsed.request);
}

} // namespace

int main(int argc, char** argv) {
    // We die with the program that started us, even when it did not ask for it (and so does
    // the encoder we start): nobody would read what we write.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        return 1;
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        std::fputs("ffmpeg: out of memory (Cannot allocate memory)\n", stderr);
        return 1;
    }
}
