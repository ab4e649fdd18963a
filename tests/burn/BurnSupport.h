#pragma once
// Helpers of the burn tests: a small DVD-Video folder made with the system's ffmpeg and
// dvdauthor, and what libdvdread and isoinfo read back from a folder or an image.

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace mavora::test {

// A PAL DVD-Video folder with one title of a few seconds of lavfi pictures and tone.
inline void makeDvdFolder(const std::string& folder, double seconds, const std::string& work) {
    const std::string movie = work + "/title.mpg";
    const RunResult encode = runProgram({"ffmpeg",
                                         "-nostdin",
                                         "-v",
                                         "error",
                                         "-y",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "testsrc2=size=176x144:rate=25",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "sine=frequency=440:sample_rate=48000",
                                         "-t",
                                         std::to_string(seconds),
                                         "-target",
                                         "pal-dvd",
                                         "-s",
                                         "352x288",
                                         "-b:v",
                                         "1500k",
                                         movie});
    ASSERT_EQ(encode.status, 0) << encode.output;
    const RunResult title =
        runProgram({"dvdauthor", "-o", folder, "-t", movie}, {"VIDEO_FORMAT=PAL"});
    ASSERT_EQ(title.status, 0) << title.output;
    const RunResult table = runProgram({"dvdauthor", "-o", folder, "-T"}, {"VIDEO_FORMAT=PAL"});
    ASSERT_EQ(table.status, 0) << table.output;
}

// lsdvd's full report of a folder or an image, without the lines that name the source
// (device and volume title).
inline std::string dvdReport(const std::string& path) {
    const RunResult run = runProgram({"lsdvd", "-Ox", "-a", "-c", "-v", "-s", path});
    std::istringstream lines(
        run.output.substr(std::min(run.output.find("<?xml"), run.output.size())));
    std::string report, line;
    while (std::getline(lines, line))
        if (line.find("<device>") == std::string::npos && line.find("<title>") == std::string::npos)
            report += line + "\n";
    return report;
}

// The volume id of an ISO image, as isoinfo reads it.
inline std::string volumeId(const std::string& image) {
    const RunResult run = runProgram({"isoinfo", "-d", "-i", image});
    const std::string key = "Volume id: ";
    const size_t at = run.output.find(key);
    if (at == std::string::npos)
        return "(none)";
    return run.output.substr(at + key.size(), run.output.find('\n', at) - at - key.size());
}

} // namespace mavora::test
