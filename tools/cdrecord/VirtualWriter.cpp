#include "VirtualWriter.h"

#include "IsoSize.h"
#include "StopSignals.h"

#include "platform/MadeEntry.h"
#include "platform/Paths.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cdrecord {

namespace {

struct MediumKind {
    const char* name;
    const char* mediaClass;
    const char* type;
    bool erasable;
    bool overwritable; // written over without blanking
    bool startsWritten;
    std::int64_t sectors;
    SpeedList speeds;
};

const std::vector<MediumKind>& mediumKinds() {
    static const std::vector<MediumKind> kinds = {
        {"dvd-r",
         "DVD",
         "DVD-R sequential recording",
         false,
         false,
         false,
         2295104,
         {16 * singleDvdSpeed, 8 * singleDvdSpeed, 4 * singleDvdSpeed}},
        {"dvd-rw-used",
         "DVD",
         "DVD-RW sequential recording",
         true,
         false,
         true,
         2295104,
         {6 * singleDvdSpeed, 4 * singleDvdSpeed, 2 * singleDvdSpeed}},
        {"dvd+rw-used",
         "DVD",
         "DVD+RW",
         true,
         true,
         true,
         2295104,
         {8 * singleDvdSpeed, 4 * singleDvdSpeed}},
        {"cd-r", "CD", "CD-R", false, false, false, 359844, {7056, 4234}},
    };
    return kinds;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The disc in the writer is the image file it writes: a file that is not there yet is a
// fresh disc of the chosen kind, an empty file a blank one (a blanked DVD-RW leaves one) and
// a file with data a written one. So every new image is a new disc, and nothing is shared
// between runs that write different images.
enum class DiscState { fresh, blank, written };

DiscState discStateOf(const std::string& image) {
    struct stat facts {};
    if (image.empty() || stat(image.c_str(), &facts) != 0)
        return DiscState::fresh;
    return facts.st_size == 0 ? DiscState::blank : DiscState::written;
}

class VirtualWriter : public Writer {
public:
    VirtualWriter(const MediumKind* kind, std::int64_t sectors, std::string image)
        : kind_(kind), sectors_(sectors), image_(std::move(image)) {}

    int printCapabilities() override {
        std::printf("Device type    : Removable CD-ROM\n");
        std::printf("Vendor_info    : 'Disc'\nIdentification : 'image writer'\n");
        printSpeeds(kind_ ? kind_->speeds : SpeedList{});
        return 0;
    }

    int printMediaInfo() override {
        printMedia(media());
        return kind_ ? 0 : 1;
    }

    int reset() override { return 0; }

    int eject() override {
        std::printf("The disc image writer has no tray to open.\n");
        return 0;
    }

    int blank(bool fast) override {
        if (!kind_) {
            printError("No disk / Wrong disk!");
            return 1;
        }
        if (!kind_->erasable) {
            printError("Cannot blank disk, aborting.");
            printError("This medium (" + std::string(kind_->type) + ") cannot be erased.");
            return 1;
        }
        if (kind_->overwritable) {
            std::printf("A %s needs no blanking; it is written over.\n", kind_->type);
            return 0;
        }
        // Blanking takes a moment on a real drive; so it does here.
        std::printf("Blanking %s\n", fast ? "PMA, TOC, pregap" : "entire disk");
        std::fflush(stdout);
        const auto begin = std::chrono::steady_clock::now();
        for (int percent = 25; percent <= 100; percent += 25) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::printf("Blanking: %3d%% done.\n", percent);
            std::fflush(stdout);
        }
        // The blanked disc is an empty image file, which the write then fills.
        if (!image_.empty()) {
            // As for a write, the image's folder is made when it is missing.
            std::error_code folderError;
            std::filesystem::create_directories(std::filesystem::path(image_).parent_path(),
                                                folderError);
            const int file = open(image_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (file < 0) {
                printError("Cannot blank the disc " + image_ + ": " + std::strerror(errno) + ".");
                return 1;
            }
            close(file);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        std::printf("Blanking time:   %.3fs\n", took.count());
        return 0;
    }

    // Open the track and a new partial image, copy the one into the other, and keep the
    // image under its name only when the whole track made it.
    int write(const WriteRequest& request) override;

private:
    // Why this disc cannot take the track; empty when it can.
    std::string writeRefusal(const WriteRequest& request) const;
    // Why a track of `sectors` sectors does not fit on the disc; empty when it does.
    std::string fitRefusal(std::int64_t sectors) const;
    bool openTrackAndImage(const WriteRequest& request, mavora::MadeEntry& partial, int& input,
                           int& output) const;
    // Copies the track into the image and sets `sectors` to its size: the request's, or with
    // -isosize the one read from the track's ISO 9660 header first. Empty, or why the copy
    // failed.
    std::string copyImageTrack(const WriteRequest& request, int input, int output,
                               std::int64_t& sectors) const;
    // Gives the finished image its name; empty, or why not.
    std::string keepImage(mavora::MadeEntry& partial, DiscState before) const;

    MediaFacts media() const {
        MediaFacts facts;
        if (!kind_)
            return facts;
        facts.present = true;
        facts.mediaClass = kind_->mediaClass;
        facts.type = kind_->type;
        facts.erasable = kind_->erasable;
        facts.status = written() ? "complete" : "empty";
        facts.physSectors = sectors_;
        return facts;
    }

    bool written() const {
        switch (discStateOf(image_)) {
        case DiscState::fresh:
            return kind_->startsWritten;
        case DiscState::blank:
            return false;
        case DiscState::written:
            return true;
        }
        return true;
    }

    const MediumKind* kind_;
    std::int64_t sectors_;
    std::string image_; // the disc: the image file this run writes
};

std::string stoppedAfter(std::int64_t done, std::int64_t sectors) {
    return "Stopped by a signal after " + std::to_string(done / 2048) + " of " +
           std::to_string(sectors) + " sectors.";
}

// Writes all `count` bytes; empty, or why not.
std::string writeAll(int output, const char* data, ssize_t count, const std::string& image) {
    for (ssize_t put = 0; put < count;) {
        const ssize_t result = ::write(output, data + put, count - put);
        if (result < 0 && errno == EINTR && !stopRequested)
            continue;
        if (result <= 0)
            return "Cannot write the image " + image + ": " + std::strerror(errno) + ".";
        put += result;
    }
    return {};
}

// Waits until `input` has data or has ended; false once a stop signal has come. The stop
// signals are blocked outside this wait (`waitMask` unblocks them inside it, atomically), so
// one can never slip in just before a blocking read.
bool waitForInput(int input, const sigset_t& waitMask) {
    while (!stopRequested) {
        pollfd ready{input, POLLIN, 0};
        if (ppoll(&ready, 1, nullptr, &waitMask) >= 0 || errno != EINTR)
            return !stopRequested;
    }
    return false;
}

// Reads the first `header.size()` bytes of the track; empty, or why not.
std::string readTrackStart(int input, std::string& header, const sigset_t& waitMask) {
    for (size_t have = 0; have < header.size();) {
        if (!waitForInput(input, waitMask))
            return "Stopped by a signal before the size of the track was read.";
        const ssize_t count = read(input, header.data() + have, header.size() - have);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::string("Read error on the input: ") + std::strerror(errno) + ".";
        if (count == 0)
            return "Input ended early: the track ended after " + std::to_string(have) +
                   " bytes, before the size of its ISO 9660 image.";
        have += static_cast<size_t>(count);
    }
    return {};
}

// Copies the track of `sectors` sectors from `input` into `output` (the image `image` being
// made), of which `done` bytes are there already, printing the progress; empty, or why the
// copy ended early.
std::string copyTrack(int input, int output, std::int64_t sectors, std::int64_t done,
                      const std::string& image, const sigset_t& waitMask) {
    const std::int64_t total = sectors * 2048;
    std::int64_t shownMegabytes = -1;
    // From a pipe the data moves into the image inside the kernel (splice); from anything
    // else it is read and written.
    bool useSplice = true;
    std::vector<char> buffer(1 << 20);
    while (done < total) {
        if (!waitForInput(input, waitMask))
            return stoppedAfter(done, sectors);
        const size_t wanted = static_cast<size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), total - done));
        ssize_t count;
        if (useSplice) {
            count = splice(input, nullptr, output, nullptr, wanted, SPLICE_F_MOVE | SPLICE_F_MORE);
            if (count < 0 && errno == EINVAL) {
                useSplice = false;
                continue;
            }
        } else {
            count = read(input, buffer.data(), wanted);
        }
        if (stopRequested)
            return stoppedAfter(done, sectors);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::string(useSplice ? "Cannot write the image " + image + ": "
                                         : "Read error on the input: ") +
                   std::strerror(errno) + ".";
        if (count == 0)
            return "Input ended early: " + std::to_string(done / 2048) + " of " +
                   std::to_string(sectors) + " sectors were read.";
        if (!useSplice) {
            if (std::string failure = writeAll(output, buffer.data(), count, image);
                !failure.empty())
                return failure;
        }
        done += count;
        if ((done >> 20) != shownMegabytes) {
            shownMegabytes = done >> 20;
            printTrackProgress(done, total);
        }
    }
    return {};
}

std::string VirtualWriter::writeRefusal(const WriteRequest& request) const {
    if (!kind_)
        return "No disk / Wrong disk!";
    if (image_.empty())
        return "No image file given: the disc image writer writes into the file that "
               "MAVORA_IMAGE names.";
    if (written() && !kind_->overwritable)
        return "Cannot write: the disc is not blank (disk status: complete).";
    if (request.sizeFromImage)
        return {}; // the size is checked once the track's start has been read
    if (request.sectors <= 0)
        return "Bad track size: the track must be given with -tsize and hold data.";
    return fitRefusal(request.sectors);
}

std::string VirtualWriter::fitRefusal(std::int64_t sectors) const {
    if (sectors > sectors_)
        return "Data will not fit on the disc: " + std::to_string(sectors) +
               " sectors, the disc holds " + std::to_string(sectors_) + ".";
    return {};
}

std::string VirtualWriter::copyImageTrack(const WriteRequest& request, int input, int output,
                                          std::int64_t& sectors) const {
    fcntl(input, F_SETPIPE_SZ, 1 << 20); // fewer wake-ups; fails harmlessly on a file
    const sigset_t waitMask = blockStopSignals();
    sectors = request.sectors;
    std::int64_t done = 0;
    if (request.sizeFromImage) {
        // -isosize: the size comes from the image's own header, read ahead of the rest.
        std::string header(isoHeaderBytes, '\0');
        if (std::string failure = readTrackStart(input, header, waitMask); !failure.empty())
            return failure;
        sectors = isoVolumeSectors(header);
        if (sectors < 0)
            return notAnIsoImage(request.trackFile);
        if (std::string refusal = fitRefusal(sectors); !refusal.empty())
            return refusal;
        if (std::string failure =
                writeAll(output, header.data(), static_cast<ssize_t>(header.size()), image_);
            !failure.empty())
            return failure;
        done = static_cast<std::int64_t>(header.size());
    }
    return copyTrack(input, output, sectors, done, image_, waitMask);
}

bool VirtualWriter::openTrackAndImage(const WriteRequest& request, mavora::MadeEntry& partial,
                                      int& input, int& output) const {
    catchStopSignals();
    do {
        input = stopRequested              ? -1
                : request.trackFile == "-" ? dup(STDIN_FILENO)
                                           : open(request.trackFile.c_str(), O_RDONLY | O_CLOEXEC);
    } while (input < 0 && errno == EINTR && !stopRequested);
    if (input < 0) {
        printError("Cannot open '" + request.trackFile + "': " + std::strerror(errno) + ".");
        return false;
    }
    // A new file beside the image, recorded as ours: a file that is not ours is never written
    // over, and only this one is removed when the write fails.
    const std::string folder = mavora::directoryPart(image_);
    const mavora::FileHandle parent = mavora::openFolder(folder.empty() ? "." : folder);
    mavora::FileHandle handle;
    if (parent.valid())
        partial = mavora::MadeEntry::makeTemporaryFile(
            parent.get(), mavora::fileNamePart(image_) + ".part", 0644, handle);
    if (!partial.recorded()) {
        printError("Cannot create the image " + image_ + ": " + std::strerror(errno) + ".");
        close(input);
        return false;
    }
    output = handle.release();
    return true;
}

std::string VirtualWriter::keepImage(mavora::MadeEntry& partial, DiscState before) const {
    // A fresh disc takes the name only while it is free: an image that another run made
    // meanwhile is never replaced. A blank or rewritable one is written over.
    if (!partial.rename(mavora::fileNamePart(image_),
                        before == DiscState::fresh ? RENAME_NOREPLACE : 0))
        return "Cannot name the image " + image_ + ": " + std::strerror(errno) + ".";
    partial.forget(); // the image now: kept
    return {};
}

int VirtualWriter::write(const WriteRequest& request) {
    if (const std::string refusal = writeRefusal(request); !refusal.empty()) {
        printError(refusal);
        return 1;
    }
    const DiscState before = discStateOf(image_);
    std::error_code folderError;
    std::filesystem::create_directories(std::filesystem::path(image_).parent_path(), folderError);
    mavora::MadeEntry partial;

    const int speed = request.speed > 0 ? request.speed : kind_->speeds.front() / singleDvdSpeed;
    std::printf("Disc image writer: writing into %s\n", image_.c_str());
    std::printf("Starting to write CD/DVD at speed %d.0 in real SAO mode for single session.\n",
                speed);
    std::printf("Last chance to quit, starting real write in    0 seconds.\n");
    std::fflush(stdout);

    int input = -1;
    int output = -1;
    if (!openTrackAndImage(request, partial, input, output))
        return 1;
    std::int64_t sectors = 0;
    std::string failure = copyImageTrack(request, input, output, sectors);
    close(input);
    if (close(output) != 0 && failure.empty())
        failure = "Cannot write the image " + image_ + ": " + std::strerror(errno) + ".";
    std::printf("\n");
    if (failure.empty())
        failure = keepImage(partial, before);
    if (!failure.empty()) {
        partial.remove();
        // One line, so that whoever reports the last error line reports the cause.
        printError(failure + " The write failed; no image was kept.");
        return 1;
    }
    // Not a "Track" line: those are read as progress, and this one holds none.
    std::printf("Total bytes read/written: %lld/%lld (%lld sectors).\n",
                static_cast<long long>(sectors * 2048), static_cast<long long>(sectors * 2048),
                static_cast<long long>(sectors));
    std::printf("Fixating...\n");
    std::fflush(stdout);
    std::printf("Fixating time:    0.000s\n");
    return 0;
}

} // namespace

void printVirtualScanbusLine(int index) {
    std::printf("\t%s\t%3d) 'Disc' 'image writer' '0.6' Removable CD-ROM\n", imageWriterAddress,
                index);
}

std::unique_ptr<Writer> makeVirtualWriter(std::string& error) {
    const std::string kindName = environment("MAVORA_VIRTUAL_MEDIUM");
    const MediumKind* kind = nullptr;
    if (kindName.empty()) {
        kind = &mediumKinds().front();
    } else if (kindName != "none") {
        for (const MediumKind& candidate : mediumKinds())
            if (kindName == candidate.name)
                kind = &candidate;
        if (!kind) {
            error = "Unknown MAVORA_VIRTUAL_MEDIUM '" + kindName +
                    "' (use dvd-r, dvd-rw-used, dvd+rw-used, cd-r or none).";
            return nullptr;
        }
    }
    std::int64_t sectors = kind ? kind->sectors : 0;
    const std::string capacity = environment("MAVORA_VIRTUAL_CAPACITY");
    if (!capacity.empty()) {
        if (capacity.find_first_not_of("0123456789") != std::string::npos || capacity.size() > 12) {
            error = "Bad MAVORA_VIRTUAL_CAPACITY '" + capacity + "' (a number of sectors).";
            return nullptr;
        }
        sectors = std::strtoll(capacity.c_str(), nullptr, 10);
    }
    return std::make_unique<VirtualWriter>(kind, sectors, environment("MAVORA_IMAGE"));
}

} // namespace cdrecord
