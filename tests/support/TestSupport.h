#pragma once
// Shared helpers of the test suites.

#include "platform/MadeEntry.h"

#include <optional>
#include <string>
#include <vector>

namespace mavora {
class ChildProcess;
}

namespace mavora::test {

// A private temporary folder, removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    MadeEntry made_;
};

// The folder of the built tools (ffmpeg, dvdauthor, mkisofs, cdrecord).
std::string toolsFolder();
// The folder of the built programs (mavora, mavora-cli).
std::string binFolder();
// The source folder of the tests (fixtures live there).
std::string testSourceFolder();

// Makes a small test video with the system's ffmpeg from lavfi sources, for example
// makeVideo(path, "testsrc2=size=320x240:rate=25", 3, true). Extra output options may be
// given (for example "-aspect 16:9"). Fails the test when ffmpeg fails.
void makeVideo(const std::string& path, const std::string& videoSource, double seconds,
               bool withAudio = true, const std::vector<std::string>& extraOptions = {});

// Runs the system's ffmpeg with these arguments (after "-nostdin -v error -y"); fails the
// test when it fails. For media with several tracks, chapters or subtitle streams.
void makeMedia(const std::vector<std::string>& arguments);

// Runs a program (argument vector, no shell) and returns its exit status and output.
struct RunResult {
    int status = -1;
    std::string output;
};
RunResult runProgram(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment = {});

// What libdvdread (through lsdvd) reads of a DVD-Video folder or image: its first title.
struct DvdInfo {
    bool readable = false;
    int titles = 0;
    double lengthSeconds = 0;
    int chapters = 0;
    std::string format; // "PAL" or "NTSC"
    std::string aspect; // "4/3" or "16/9"
    int width = 0;
    int height = 0;
    std::string audioFormat; // "ac3", "mpeg1", ...
    int audioFrequency = 0;
    std::vector<double> chapterLengths;         // seconds, chapter by chapter
    std::vector<double> titleLengths;           // seconds, title by title
    std::vector<int> titleSets;                 // the title set of each title, from 1
    std::vector<std::string> subtitleLanguages; // "de", or "xx" when none is set
    std::string report;                         // lsdvd's whole output, for failure messages
};
DvdInfo readDvd(const std::string& folderOrImage);

// Processes whose command line mentions `text` (our children and their children).
int processesMentioning(const std::string& text);
// Processes running `program` (their first argument) whose command line holds `text`.
std::vector<int> processesOf(const std::string& program, const std::string& text);
// Folders of `folder` whose names start with "mavora-run-".
int runFoldersIn(const std::string& folder);

// Reads the child's output into `output` until it holds `marker` or the output ends.
void readOutputUntil(const ChildProcess& child, const std::string& marker, std::string& output);
// Sends `signal` to the child, reads the rest of its output into `output` and waits up to
// 20 seconds for its end: its exit status, or nothing when it did not end.
std::optional<int> interruptAndDrain(ChildProcess& child, int signal, std::string& output);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& contents);

} // namespace mavora::test
