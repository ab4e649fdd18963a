#pragma once
// One writer the program can drive: a real drive through libburn or the disc image writer.
// Every operation prints its report on standard output and returns the exit status.

#include <cstdint>
#include <string>
#include <vector>

namespace cdrecord {

// What "-minfo" reports about the medium in a writer.
struct MediaFacts {
    bool present = false;
    std::string mediaClass; // "DVD", "CD"
    std::string type;       // "DVD-R sequential recording", "DVD+RW", "CD-R"
    bool erasable = false;
    std::string status;           // "empty", "incomplete", "complete"
    std::int64_t physSectors = 0; // 2048-byte sectors
};

// One write speed of the medium, in units of 1000 bytes/s.
using SpeedList = std::vector<int>;

struct WriteRequest {
    std::string trackFile;
    std::int64_t sectors = 0;
    bool sizeFromImage = false; // the size is read from the track's ISO 9660 header
    int speed = 0;              // multiples of the single DVD speed; 0: the fastest
};

class Writer {
public:
    virtual ~Writer() = default;
    virtual int printCapabilities() = 0;
    virtual int printMediaInfo() = 0;
    virtual int reset() = 0;
    virtual int blank(bool fast) = 0;
    virtual int eject() = 0;
    virtual int write(const WriteRequest& request) = 0;
};

// The single DVD speed in units of 1000 bytes/s.
constexpr int singleDvdSpeed = 1385;

// Report lines shared by every writer, so that all of them print the same form.
void printSpeeds(const SpeedList& speeds);
void printMedia(const MediaFacts& media);
// "Track 01:   12 of 4400 MB written." redrawn with a carriage return.
void printTrackProgress(std::int64_t writtenBytes, std::int64_t totalBytes);
// Prints "cdrecord: " and the message on standard output (one stream with the rest).
void printError(const std::string& message);

} // namespace cdrecord
