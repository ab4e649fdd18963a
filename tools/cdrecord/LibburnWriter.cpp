#include "LibburnWriter.h"

#include "IsoSize.h"
#include "StopSignals.h"

#include "platform/MadeEntry.h"
#include "platform/OpticalDrives.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <libburn.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace burn;

#if defined(__SANITIZE_THREAD__)
// libburn is not built for ThreadSanitizer: its worker threads hand over the track through
// state that the tool cannot see. What libburn's own calls do is left out of the reports;
// every call of ours is still checked.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libburn.so.4\n";
}
#endif

namespace cdrecord {

namespace {

// libburn's pseudo-drive: "stdio:PATH" writes into a file as onto a disc.
constexpr const char* stdioPrefix = "stdio:";
// The profile libburn gives the medium of a pseudo-drive on a file ("stdio file").
constexpr int stdioFileProfile = 0xffff;

// What a pseudo-drive's file holds: nothing yet (no file, or an empty one) is a blank disc,
// data is a written one. libburn itself calls any regular file blank and writes over it.
enum class FileState { absent, empty, holdsData };

FileState fileStateOf(const std::string& path) {
    struct stat facts {};
    if (stat(path.c_str(), &facts) != 0)
        return FileState::absent;
    return facts.st_size == 0 ? FileState::empty : FileState::holdsData;
}

void waitWhileBusy(burn_drive* drive, const char* activity) {
    burn_progress progress{};
    int shown = -1;
    while (burn_drive_get_status(drive, &progress) != BURN_DRIVE_IDLE) {
        if (progress.sectors > 0) {
            const int percent = static_cast<int>(100.0 * progress.sector / progress.sectors);
            if (percent != shown) {
                std::printf("%s: %3d%% done.\n", activity, percent);
                std::fflush(stdout);
                shown = percent;
            }
        }
        usleep(200000);
    }
}

// -isosize: the size of the ISO 9660 image that the track holds, read from its header; 0
// after reporting why not. libburn reads the track itself, so the header can only be read
// ahead where it can be read again: in a file or on a device, not from a pipe.
std::int64_t isoSizeOfTrack(int input, const std::string& trackFile) {
    struct stat facts {};
    if (fstat(input, &facts) != 0 || !(S_ISREG(facts.st_mode) || S_ISBLK(facts.st_mode))) {
        printError("-isosize needs the track in a file; give the size of '" + trackFile +
                   "' with -tsize.");
        return 0;
    }
    std::string header(isoHeaderBytes, '\0');
    const ssize_t count = pread(input, header.data(), header.size(), 0);
    const std::int64_t sectors =
        count == static_cast<ssize_t>(header.size()) ? isoVolumeSectors(header) : -1;
    if (sectors < 0) {
        printError(notAnIsoImage(trackFile));
        return 0;
    }
    return sectors;
}

class LibburnWriter : public Writer {
public:
    // `stdioFile`: the file of a pseudo-drive, empty for a real drive.
    LibburnWriter(burn_drive_info* info, std::string stdioFile)
        : info_(info), drive_(info->drive), stdioFile_(std::move(stdioFile)) {}

    ~LibburnWriter() override {
        if (drive_)
            burn_drive_release(drive_, eject_ ? 1 : 0);
        burn_drive_info_free(info_);
        burn_finish();
    }

    int printCapabilities() override {
        std::printf("Device type    : Removable CD-ROM\n");
        std::printf("Vendor_info    : '%s'\nIdentification : '%s'\n", info_->vendor,
                    info_->product);
        SpeedList speeds;
        burn_speed_descriptor* list = nullptr;
        if (burn_drive_get_speedlist(drive_, &list) > 0) {
            for (burn_speed_descriptor* item = list; item; item = item->next)
                if (item->write_speed > 0 && item->profile_loaded > 0 &&
                    std::find(speeds.begin(), speeds.end(), item->write_speed) == speeds.end())
                    speeds.push_back(item->write_speed);
            burn_drive_free_speedlist(&list);
        }
        std::sort(speeds.rbegin(), speeds.rend());
        printSpeeds(speeds);
        return 0;
    }

    int printMediaInfo() override {
        MediaFacts facts;
        int profile = 0;
        char name[80] = {0};
        const burn_disc_status status = burn_disc_get_status(drive_);
        if (status != BURN_DISC_EMPTY && burn_disc_get_profile(drive_, &profile, name) == 1 &&
            profile != 0) {
            facts.present = true;
            facts.type = name;
            facts.mediaClass = std::strncmp(name, "CD", 2) == 0   ? "CD"
                               : std::strncmp(name, "BD", 2) == 0 ? "BD"
                                                                  : "DVD";
            if (profile == stdioFileProfile) {
                // A file takes a DVD image; it is written once, like a DVD-R.
                facts.type = "DVD image (stdio file)";
                if (!stdioFile_.empty() && fileStateOf(stdioFile_) == FileState::holdsData) {
                    facts.status = "complete";
                    facts.physSectors = 0;
                    printMedia(facts);
                    return 0;
                }
            }
            facts.erasable = burn_disc_erasable(drive_) != 0;
            facts.status = status == BURN_DISC_BLANK        ? "empty"
                           : status == BURN_DISC_APPENDABLE ? "incomplete"
                                                            : "complete";
            int readCapacity = 0;
            if (status == BURN_DISC_BLANK)
                facts.physSectors = burn_disc_available_space(drive_, nullptr) / 2048;
            else if (burn_get_read_capacity(drive_, &readCapacity, 0) == 1)
                facts.physSectors = readCapacity;
        }
        printMedia(facts);
        return facts.present ? 0 : 1;
    }

    int reset() override { return 0; }

    int eject() override {
        eject_ = true;
        return 0;
    }

    int blank(bool fast) override {
        const burn_disc_status status = burn_disc_get_status(drive_);
        if (status == BURN_DISC_EMPTY) {
            printError("No disk / Wrong disk!");
            return 1;
        }
        if (!burn_disc_erasable(drive_)) {
            printError("Cannot blank disk, aborting.");
            return 1;
        }
        if (status == BURN_DISC_BLANK) {
            std::printf("The disc is blank already.\n");
            return 0;
        }
        std::printf("Blanking %s\n", fast ? "PMA, TOC, pregap" : "entire disk");
        std::fflush(stdout);
        burn_disc_erase(drive_, fast ? 1 : 0);
        waitWhileBusy(drive_, "Blanking");
        if (burn_drive_wrote_well(drive_) == 0) {
            printError("Cannot blank disk, aborting.");
            return 1;
        }
        std::printf("Blanking done.\n");
        return 0;
    }

    int write(const WriteRequest& request) override {
        if (!request.sizeFromImage && request.sectors <= 0) {
            printError("Bad track size: the track must be given with -tsize and hold data.");
            return 1;
        }
        const FileState fileBefore =
            stdioFile_.empty() ? FileState::absent : fileStateOf(stdioFile_);
        if (fileBefore == FileState::holdsData) {
            printError("Cannot write: the disc is not blank (disk status: complete). " +
                       stdioFile_ + " holds data already.");
            return 1;
        }
        if (!stdioFile_.empty() && fileBefore == FileState::absent)
            makeStdioFile();
        const int result = writeTrack(request);
        if (result != 0)
            forgetPartialFile(fileBefore);
        return result;
    }

private:
    int writeTrack(const WriteRequest& request) {
        catchStopSignals();
        const int input = request.trackFile == "-"
                              ? dup(STDIN_FILENO)
                              : open(request.trackFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (input < 0) {
            printError("Cannot open '" + request.trackFile + "': " + std::strerror(errno) + ".");
            return 1;
        }
        const std::int64_t sectors =
            request.sizeFromImage ? isoSizeOfTrack(input, request.trackFile) : request.sectors;
        if (sectors <= 0) {
            close(input);
            return 1;
        }
        const off_t total = static_cast<off_t>(sectors) * 2048;
        // From here the source owns the input: burn_source_free closes it.
        burn_source* source = burn_fd_source_new(input, -1, total);
        if (!source) {
            close(input);
            printError("Cannot read the track from '" + request.trackFile + "'.");
            return 1;
        }
        burn_disc* disc = burn_disc_create();
        burn_session* session = burn_session_create();
        burn_track* track = burn_track_create();
        burn_disc_add_session(disc, session, BURN_POS_END);
        burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
        burn_track_set_source(track, source);
        burn_session_add_track(session, track, BURN_POS_END);

        burn_write_opts* options = burn_write_opts_new(drive_);
        burn_write_opts_set_perform_opc(options, 0);
        burn_write_opts_set_underrun_proof(options, 1);
        burn_drive_set_speed(drive_, 0, request.speed > 0 ? request.speed * singleDvdSpeed : 0);
        char reasons[BURN_REASONS_LEN] = {0};
        int result = 1;
        if (burn_write_opts_auto_write_type(options, disc, reasons, 0) == BURN_WRITE_NONE) {
            printError(std::string("Cannot write this medium: ") + reasons);
        } else {
            std::printf("Starting to write CD/DVD at speed %d.0 in real mode for single session.\n",
                        request.speed);
            std::printf("Last chance to quit, starting real write in    0 seconds.\n");
            std::fflush(stdout);
            burn_disc_write(options, disc);
            burn_progress progress{};
            bool fixating = false;
            bool cancelled = false;
            std::int64_t shownMegabytes = -1;
            burn_drive_status status;
            while ((status = burn_drive_get_status(drive_, &progress)) == BURN_DRIVE_SPAWNING)
                usleep(100000);
            while ((status = burn_drive_get_status(drive_, &progress)) != BURN_DRIVE_IDLE) {
                if (stopRequested && !cancelled) {
                    burn_drive_cancel(drive_);
                    cancelled = true;
                }
                const std::int64_t done = static_cast<std::int64_t>(progress.sector) * 2048;
                if (status == BURN_DRIVE_WRITING && (done >> 20) != shownMegabytes) {
                    shownMegabytes = done >> 20;
                    printTrackProgress(done, total);
                }
                if ((status == BURN_DRIVE_CLOSING_TRACK || status == BURN_DRIVE_CLOSING_SESSION) &&
                    !fixating) {
                    std::printf("\nFixating...\n");
                    std::fflush(stdout);
                    fixating = true;
                }
                usleep(200000);
            }
            if (!cancelled && burn_drive_wrote_well(drive_)) {
                // The last progress line may have been drawn before the last sectors went.
                printTrackProgress(total, total);
                if (!fixating)
                    std::printf("\nFixating...\n");
                result = 0;
            } else {
                std::printf("\n");
                if (cancelled)
                    printError("Stopped by a signal.");
                printError("The write failed.");
            }
        }
        burn_write_opts_free(options);
        burn_source_free(source);
        burn_track_free(track);
        burn_session_free(session);
        burn_disc_free(disc);
        return result;
    }

    // The file of a pseudo-drive that is still missing is made here, not by libburn, so that
    // it is recorded as ours at the moment it is made and a failed write removes only it.
    void makeStdioFile() {
        const std::string folder = mavora::directoryPart(stdioFile_);
        const mavora::FileHandle parent = mavora::openFolder(folder.empty() ? "." : folder);
        mavora::FileHandle handle;
        if (parent.valid())
            madeFile_ = mavora::MadeEntry::makeFile(parent.get(), mavora::fileNamePart(stdioFile_),
                                                    0644, O_WRONLY, handle);
    }

    // What a failed write left in the file of a pseudo-drive goes: the file is removed when
    // the write made it, emptied again when it was empty before.
    void forgetPartialFile(FileState before) {
        if (stdioFile_.empty())
            return;
        if (before == FileState::absent)
            madeFile_.remove();
        else if (truncate(stdioFile_.c_str(), 0) != 0)
            printError("Cannot empty " + stdioFile_ + " again: " + std::strerror(errno) + ".");
    }

    burn_drive_info* info_;
    burn_drive* drive_;
    std::string stdioFile_;
    mavora::MadeEntry madeFile_;
    bool eject_ = false;
};

} // namespace

std::string libburnVersion() {
    int major = 0, minor = 0, micro = 0;
    burn_version(&major, &minor, &micro);
    return "libburn " + std::to_string(major) + "." + std::to_string(minor) + "." +
           std::to_string(micro);
}

std::unique_ptr<Writer> makeLibburnWriter(const std::string& address, std::string& error) {
    std::string devicePath, stdioFile;
    if (address.rfind(stdioPrefix, 0) == 0) {
        // Only a regular file (or one yet to be made): a mistyped block device must never be
        // written over.
        stdioFile = address.substr(std::strlen(stdioPrefix));
        struct stat facts {};
        if (stdioFile.empty() || stdioFile.back() == '/') {
            error = "No file name in " + address + " (use stdio:PATH).";
            return nullptr;
        }
        if (stat(stdioFile.c_str(), &facts) == 0 && !S_ISREG(facts.st_mode)) {
            error = "Cannot use " + stdioFile + " as a disc: it is not a regular file.";
            return nullptr;
        }
        devicePath = address;
    } else {
        for (const mavora::OpticalDrive& drive : mavora::opticalDrives())
            if (drive.hasAddress && drive.address() == address)
                devicePath = drive.devicePath();
    }
    if (devicePath.empty()) {
        error = "No drive at address " + address + " (see -scanbus).";
        return nullptr;
    }
    if (!burn_initialize()) {
        error = "Cannot start libburn.";
        return nullptr;
    }
    burn_msgs_set_severities(const_cast<char*>("NEVER"), const_cast<char*>("SORRY"),
                             const_cast<char*>("cdrecord: "));
    burn_drive_info* info = nullptr;
    if (burn_drive_scan_and_grab(&info, devicePath.data(), 1) <= 0 || !info) {
        error = "Cannot open the drive " + devicePath + ".";
        burn_finish();
        return nullptr;
    }
    return std::make_unique<LibburnWriter>(info, stdioFile);
}

} // namespace cdrecord
