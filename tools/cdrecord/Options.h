#pragma once
// The command line of the disc writer program, in the classic cdrecord form:
//   cdrecord -scanbus
//   cdrecord -prcap -v dev=ADDR
//   cdrecord -v -minfo -dev=ADDR
//   cdrecord -reset dev=ADDR
//   cdrecord gracetime=0 blank=fast -force dev=ADDR
//   cdrecord -dev ADDR -eject
//   cdrecord -tsize=Ns -v speed=N gracetime=0 dev=ADDR TRACKFILE   ("-": standard input)
//   cdrecord -isosize -v speed=N gracetime=0 dev=ADDR TRACKFILE     (the size from the image)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cdrecord {

struct Options {
    bool scanbus = false;
    bool capabilities = false;
    bool mediaInfo = false;
    bool reset = false;
    bool eject = false;
    bool force = false;
    bool verbose = false;
    bool version = false;
    std::string blankMode; // "fast", "all" or empty
    std::string device;
    int speed = 0;
    std::int64_t trackSectors = -1; // -1: not given
    bool isoSize = false;           // the track's size is read from its ISO 9660 header
    std::string trackFile;
};

// Reads the arguments; on a bad one returns nullopt and sets `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error);

} // namespace cdrecord
