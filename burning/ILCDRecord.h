#pragma once
// The burner manager: finds the DVD writers with the disc writer program, keeps them with
// their write speeds, and ejects discs.

#include "burning/ILBurner.h"
#include "platform/OpticalDrives.h"
#include "process/ILCommandLineProcess.h"

#include <string>
#include <vector>

namespace mavora {

// One optical drive of the system: its device name stands where a drive letter would.
struct DriveLetterEntry {
    std::string letter; // "sr0"
    int port = 0;       // SCSI host
    int target = 0;
    int lun = 0;
    bool isCdRom = false;
    bool hasAddress = false;
};
using DriveLetterTable = std::vector<DriveLetterEntry>;

// The optical drives under `root` (its block/sr*).
DriveLetterTable driveLetterTable(const std::string& root = sysfsRoot());

// Turns the scan output into drives; the first two lines are headings and never parsed.
std::vector<ILBurner> burnersFromScanbus(const std::vector<std::string>& lines,
                                         DriveLetterTable table);
// Appends a drive when the line describes a CD-ROM class device; false otherwise.
bool parseScanbusLine(const std::string& line, std::vector<ILBurner>& drives,
                      DriveLetterTable& table);

class ILCDRecord : public ILCommandLineProcess {
public:
    ILCDRecord() = default;
    explicit ILCDRecord(std::string toolsFolder) : ILCommandLineProcess(std::move(toolsFolder)) {}
    ~ILCDRecord() override;

    // Scans for writers, replaces `burners` and asks each for its speeds.
    virtual void discover();
    // Refills the speeds of the listed drive with the address of `drive`, then copies that
    // entry into `drive`. False, changing nothing, when no listed drive has that address.
    bool querySpeeds(ILBurner& drive);
    // Lists libburn's pseudo-drive on a file ("stdio:PATH") after the scanned writers, with
    // its speeds, as if the scan had found it. False for any other address; an address
    // listed already is not listed twice.
    bool addStdioDrive(const std::string& address);
    // Opens the tray of the drive; returns when the program has ended.
    void ejectDisc(const ILBurner& drive);

    std::vector<ILBurner> burners;
    // Where the drive-letter table is read from (tests point it elsewhere).
    std::string sysfsRoot = mavora::sysfsRoot();
};

} // namespace mavora
