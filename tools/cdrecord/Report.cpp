/*
 * Formats the report lines that the writers share, all on standard output. Each function flushes
 * before it returns, so a reader on a pipe sees the lines at once and in order.
 */
#include "Writer.h"

#include <cmath>
#include <cstdio>

namespace cdrecord {

void printSpeeds(const SpeedList& speeds) {
    std::printf("  Number of supported write speeds: %zu\n", speeds.size());
    for (const int speed : speeds) {
        // Rounded to the nearest multiple: 7056 / 1385 is 5.09 and prints as 5x, while 11000 gives
        // 7.94 and prints as 8x, where cutting off would show 7x.
        const long dvd = std::lround(static_cast<double>(speed) / singleDvdSpeed);
        std::printf("  Write Speed: %6d kB/s == %ldx DVD\n", speed, dvd);
    }
    if (speeds.empty())
        std::printf("  Write Speed:   NONE\n");
    std::fflush(stdout);
}

void printMedia(const MediaFacts& media) {
    if (!media.present) {
        printError("No disk / Wrong disk!");
        return;
    }
    // The values start at column 27, as the classic cdrecord prints them.
    std::printf("Mounted media class:      %s\n", media.mediaClass.c_str());
    std::printf("Mounted media type:       %s\n", media.type.c_str());
    std::printf("Disk Is %serasable\n", media.erasable ? "" : "not ");
    std::printf("data type:                standard\n");
    std::printf("disk status:              %s\n", media.status.c_str());
    std::printf("session status:           %s\n",
                media.status == "complete" ? "complete" : "empty");
    std::printf("\n");
    std::printf("phys size:...             %lld\n", static_cast<long long>(media.physSectors));
    std::fflush(stdout);
}

void printTrackProgress(std::int64_t writtenBytes, std::int64_t totalBytes) {
    // The shift by 20 counts whole units of 1048576 bytes, rounded down. No newline ends the line,
    // so the caller prints one when the track is done.
    std::printf("\rTrack 01: %4lld of %4lld MB written.",
                static_cast<long long>(writtenBytes >> 20),
                static_cast<long long>(totalBytes >> 20));
    std::fflush(stdout);
}

void printError(const std::string& message) {
    std::printf("cdrecord: %s\n", message.c_str());
    std::fflush(stdout);
}

} // namespace cdrecord
