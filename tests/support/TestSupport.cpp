/*
 * Gives the test suites temporary folders, child programs, media made by ffmpeg, a reader of DVD
 * structures and searches through /proc. The media makers and readDvd go through runProgram, which
 * collects a child's whole output and then its exit status. A test that must act while a child
 * still runs holds the ChildProcess itself, calls readOutputUntil to reach a known point and then
 * interruptAndDrain. A folder or media that cannot be made fails the test here, whereas readDvd
 * and readFile hand back an empty result for the test to judge.
 */
#include "tests/support/TestSupport.h"

#include "platform/ChildProcess.h"
#include "platform/Paths.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavora::test {

TempDir::TempDir() {
    std::string base = "/tmp";
    // A TMPDIR that is set but empty counts as not set.
    if (const char* value = std::getenv("TMPDIR"); value && *value)
        base = value;
    const FileHandle parent = openFolder(base);
    // Tries up to 100 names in case one is taken. std::rand is not seeded here, so the process id
    // is what keeps parallel test programs apart. Without a valid parent the loop is skipped and
    // the failure below reports it.
    for (int attempt = 0; parent.valid() && attempt < 100 && !made_.recorded(); ++attempt)
        made_ = MadeEntry::makeFolder(
            parent.get(),
            "mavora-test-" + std::to_string(getpid()) + "-" + std::to_string(std::rand()), 0700);
    if (!made_.recorded())
        ADD_FAILURE() << "cannot make a temporary folder in " << base;
    path_ = base + "/" + made_.name();
}

// A test may have taken permissions away from the folder; 0700 is put back first because deleting
// entries needs write and search permission on the folder that holds them.
TempDir::~TempDir() {
    // Everything the test made in it (what it mounted or linked to stays).
    if (const FileHandle folder = made_.open(); folder.valid())
        fchmod(folder.get(), 0700);
    made_.remove();
}

std::string toolsFolder() {
    return MAVORA_TEST_TOOLS_DIR;
}
std::string binFolder() {
    return MAVORA_TEST_BIN_DIR;
}
std::string testSourceFolder() {
    return MAVORA_TEST_SOURCE_DIR;
}

RunResult runProgram(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment) {
    RunResult result;
    // When the start fails, the status stays at -1, which no caller can take for success.
    auto child = ChildProcess::start({arguments, environment, true});
    if (!child)
        return result;
    char buffer[4096];
    ssize_t count;
    // The output is read to its end before the wait: a child blocked on output that nobody reads
    // would never exit.
    while ((count = read(child->outputFd(), buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(count));
    result.status = child->wait();
    return result;
}

void makeVideo(const std::string& path, const std::string& videoSource, double seconds,
               bool withAudio, const std::vector<std::string>& extraOptions) {
    std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-v", "error",    "-y",
                                          "-f",     "lavfi",    "-i", videoSource};
    if (withAudio)
        arguments.insert(arguments.end(),
                         {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"});
    // Placed after the inputs, -t limits the output, which is what ends the otherwise endless
    // lavfi sources. The extra options must also come before the path, since ffmpeg applies
    // options to the file that follows them.
    arguments.insert(arguments.end(), {"-t", std::to_string(seconds)});
    arguments.insert(arguments.end(), extraOptions.begin(), extraOptions.end());
    arguments.push_back(path);
    const RunResult result = runProgram(arguments);
    // ASSERT_EQ leaves only this function; the calling test goes on unless it checks for the
    // failure itself.
    ASSERT_EQ(result.status, 0) << "ffmpeg could not make " << path << ":\n" << result.output;
}

namespace {
// The text after `key` up to the next comma (or the line end).
std::string field(const std::string& text, const std::string& key) {
    // The first match wins, so callers cut the text to the wanted part beforehand. In "Chapter:
    // 01, Length: 00:01:00.000, Start Cell: 01" the key "Length: " gives "00:01:00.000"; a missing
    // key gives an empty string.
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    const size_t start = at + key.size();
    size_t end = text.find_first_of(",\n", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
} // namespace

void makeMedia(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const RunResult made = runProgram(command);
    if (made.status != 0)
        ADD_FAILURE() << "ffmpeg could not make the test media:\n" << made.output;
}

DvdInfo readDvd(const std::string& folderOrImage) {
    DvdInfo info;
    const RunResult result = runProgram({"lsdvd", "-x", folderOrImage});
    info.report = result.output;
    // An exit status of 0 is not enough: without a first title in the output the result stays
    // unreadable, with only the report filled in.
    if (result.status != 0 || result.output.find("Title: 01") == std::string::npos)
        return info;
    info.readable = true;
    const std::string& text = result.output;
    for (size_t at = text.find("\nTitle: "); at != std::string::npos;
         at = text.find("\nTitle: ", at + 1)) {
        ++info.titles;
        // Runs on to the end of the output, not just of this title; field still finds this title's
        // values because they come first.
        const std::string title = text.substr(at);
        int h = 0, m = 0;
        double sec = 0;
        // "00:01:30.500" becomes 90.5 seconds. A length that does not parse adds no entry, so
        // titleLengths can be shorter than titles, while titleSets gets an entry for each title.
        if (std::sscanf(field(title, "Length: ").c_str(), "%d:%d:%lf", &h, &m, &sec) == 3)
            info.titleLengths.push_back(h * 3600 + m * 60 + sec);
        info.titleSets.push_back(std::atoi(field(title, "VTS: ").c_str()));
    }
    const std::string length = field(text, "Title: 01, Length: ");
    int hours = 0, minutes = 0;
    double seconds = 0;
    if (std::sscanf(length.c_str(), "%d:%d:%lf", &hours, &minutes, &seconds) == 3)
        info.lengthSeconds = hours * 3600 + minutes * 60 + seconds;
    // The 10 added below is the length of "Chapters: "; atoi then stops at the first character
    // after the number.
    const size_t chaptersAt = text.find("Chapters: ");
    if (chaptersAt != std::string::npos)
        info.chapters = std::atoi(text.c_str() + chaptersAt + 10);
    info.format = field(text, "Format: ");
    info.aspect = field(text, "Aspect ratio: ");
    info.width = std::atoi(field(text, "Width: ").c_str());
    info.height = std::atoi(field(text, "Height: ").c_str());
    // The audio values are looked up from here on, because the first "Format: " of the whole text
    // is the one already taken as the video format.
    const size_t audioAt = text.find("Audio: 1,");
    if (audioAt != std::string::npos) {
        const std::string audio = text.substr(audioAt);
        info.audioFormat = field(audio, "Format: ");
        info.audioFrequency = std::atoi(field(audio, "Frequency: ").c_str());
    }
    // Lines of the first title: "Chapter: 01, Length: 00:01:00.000, Start Cell: 01" and
    // "Subtitle: 01, Language: de - Deutsch, Content: ...".
    const size_t secondTitle = text.find("\nTitle: 02");
    // With a single title secondTitle is npos, the largest size_t, so the bound shuts out no
    // match. "Chapters: " is not matched, as its "s" stands before the colon.
    for (size_t at = text.find("Chapter: "); at < secondTitle && at != std::string::npos;
         at = text.find("Chapter: ", at + 1)) {
        const std::string length = field(text.substr(at), "Length: ");
        if (std::sscanf(length.c_str(), "%d:%d:%lf", &hours, &minutes, &seconds) == 3)
            info.chapterLengths.push_back(hours * 3600 + minutes * 60 + seconds);
    }
    for (size_t at = text.find("Subtitle: "); at < secondTitle && at != std::string::npos;
         at = text.find("Subtitle: ", at + 1))
        info.subtitleLanguages.push_back(field(text.substr(at), "Language: ").substr(0, 2));
    return info;
}

// The zero bytes between arguments become blanks, so the text may span several: "ffmpeg -y"
// matches the arguments "ffmpeg" and "-y". Only entries of /proc that start with a digit are
// processes.
int processesMentioning(const std::string& text) {
    int count = 0;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        // Empty when the process has ended meanwhile.
        std::string commandLine = readFile(std::string("/proc/") + entry->d_name + "/cmdline");
        for (char& c : commandLine)
            if (c == '\0')
                c = ' ';
        if (commandLine.find(text) != std::string::npos)
            ++count;
    }
    closedir(proc);
    return count;
}

std::vector<int> processesOf(const std::string& program, const std::string& text) {
    std::vector<int> found;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const std::string commandLine =
            readFile(std::string("/proc/") + entry->d_name + "/cmdline");
        // The zero byte ends the first argument, so "/bin/ffmpeg" does not match "/bin/ffmpeg2".
        // The zero bytes stay in here, so the text has to lie within one argument.
        if (commandLine.rfind(program + '\0', 0) == 0 &&
            commandLine.find(text) != std::string::npos)
            found.push_back(std::stoi(entry->d_name));
    }
    closedir(proc);
    return found;
}

void readOutputUntil(const ChildProcess& child, const std::string& marker, std::string& output) {
    char buffer[4096];
    // Searches all the output gathered so far, so a marker split between two reads is found. The
    // last read may also bring text from beyond the marker.
    while (output.find(marker) == std::string::npos) {
        const ssize_t count = read(child.outputFd(), buffer, sizeof buffer);
        if (count <= 0)
            break;
        output.append(buffer, static_cast<size_t>(count));
    }
}

std::optional<int> interruptAndDrain(ChildProcess& child, int signal, std::string& output) {
    kill(child.pid(), signal);
    char buffer[4096];
    ssize_t count;
    // Draining first lets the child write its last messages without blocking. The 20 seconds begin
    // only when the output has ended.
    while ((count = read(child.outputFd(), buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(count));
    return child.waitFor(std::chrono::seconds(20));
}

int runFoldersIn(const std::string& folder) {
    int count = 0;
    DIR* entries = opendir(folder.c_str());
    // A folder that cannot be opened, for example one not made yet, counts as holding none.
    if (!entries)
        return 0;
    while (dirent* entry = readdir(entries))
        if (std::string(entry->d_name).rfind("mavora-run-", 0) == 0)
            ++count;
    closedir(entries);
    return count;
}

std::string readFile(const std::string& path) {
    // Plain reads: they end quietly where the file does, also a FIFO's writer closing it or a
    // /proc file whose process ended during the read (ESRCH).
    std::string text;
    // A file that cannot be opened reads like an empty one; the /proc searches rely on this for
    // processes that end between the listing and the open.
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return text;
    char buffer[65536];
    ssize_t count;
    while ((count = read(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    close(file);
    return text;
}

void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
}

} // namespace mavora::test
