/*
 * Finds the writers by running cdrecord -scanbus, turns its tab-led lines into drives and pairs
 * each with a device name from the system's drive table. The address is the key throughout:
 * discovery lists the drives first, then the speed query looks each one up by address and fills
 * the listed entry. Every command reuses this object's commandLine and timeLimit, so calls must
 * not overlap.
 */
#include "burning/ILCDRecord.h"

#include "burning/DiscWriterOutput.h"
#include "burning/ImageFile.h"
#include "burning/ToolCommands.h"
#include "platform/OpticalDrives.h"

namespace mavora {

namespace {

// The text between the apostrophes of the next quoted field from `from` on; npos when an
// apostrophe is missing. `from` moves past the closing apostrophe.
bool nextQuotedField(const std::string& line, size_t& from, std::string& field) {
    // With "'AB' 'C'" and from 0, open is 0 and close is 3: field becomes "AB" and from moves to
    // 4, ready for the next call.
    const size_t open = line.find('\'', from);
    if (open == std::string::npos)
        return false;
    const size_t close = line.find('\'', open + 1);
    if (close == std::string::npos)
        return false;
    field = line.substr(open + 1, close - open - 1);
    from = close + 1;
    return true;
}

// Addresses are compared as text, so port 1, target 0, lun 0 matches only "1,0,0".
std::string findDriveLetter(const std::string& address, DriveLetterTable& table) {
    for (const DriveLetterEntry& entry : table)
        if (entry.hasAddress && entry.isCdRom &&
            std::to_string(entry.port) + "," + std::to_string(entry.target) + "," +
                    std::to_string(entry.lun) ==
                address)
            return entry.letter;
    // A drive without a matching address takes the first CD-ROM letter that reported none,
    // and that letter is not given out again.
    for (DriveLetterEntry& entry : table)
        if (entry.isCdRom && !entry.hasAddress) {
            // Both loops skip entries without isCdRom, so clearing it marks this one as used. The
            // order of the scan lines therefore decides which drive gets which letter.
            entry.isCdRom = false;
            return entry.letter;
        }
    return {};
}

} // namespace

DriveLetterTable driveLetterTable(const std::string& root) {
    DriveLetterTable table;
    for (const OpticalDrive& drive : opticalDrives(root))
        table.push_back(
            {drive.deviceName, drive.host, drive.target, drive.lun, true, drive.hasAddress});
    return table;
}

bool parseScanbusLine(const std::string& line, std::vector<ILBurner>& drives,
                      DriveLetterTable& table) {
    if (line.empty() || line[0] != '\t')
        return false;
    const size_t secondTab = line.find('\t', 1);
    if (secondTab == std::string::npos)
        return false;
    ILBurner drive;
    // For a tab, "1,0,0" and a tab, secondTab is 6 and the five characters from index 1 are the
    // address.
    drive.address = line.substr(1, secondTab - 1);
    size_t at = secondTab;
    std::string vendor, product, revision;
    if (!nextQuotedField(line, at, vendor) || !nextQuotedField(line, at, product) ||
        !nextQuotedField(line, at, revision))
        return false;
    // The search starts behind the third quoted field, so a product name containing "CD-ROM" does
    // not count.
    if (line.find("CD-ROM", at) == std::string::npos)
        return false;
    // Looked up only after every rejection, because the lookup can use up a table entry.
    drive.driveLetter = findDriveLetter(drive.address, table);
    // A drive that gives no model is named by its vendor alone.
    drive.displayName =
        (drive.driveLetter.empty() ? std::string() : "[" + drive.driveLetter + "] ") + vendor +
        (product.empty() ? std::string() : " " + product);
    drives.push_back(drive);
    return true;
}

std::vector<ILBurner> burnersFromScanbus(const std::vector<std::string>& lines,
                                         DriveLetterTable table) {
    std::vector<ILBurner> drives;
    for (size_t i = 2; i < lines.size(); ++i)
        parseScanbusLine(lines[i], drives, table);
    return drives;
}

ILCDRecord::~ILCDRecord() = default;

void ILCDRecord::discover() {
    commandLine = toolCommand(toolsFolder, "cdrecord") + " -scanbus";
    timeLimit = driveQueryTimeLimit;
    const std::vector<std::string> lines = execute();
    burners = lines.empty() ? std::vector<ILBurner>{}
                            : burnersFromScanbus(lines, driveLetterTable(sysfsRoot));
    for (ILBurner& drive : burners)
        drive.toolsFolder = toolsFolder;
    for (ILBurner& drive : burners) {
        // querySpeeds fills the listed entry itself; this copy only serves as its argument and is
        // dropped.
        ILBurner copy = drive;
        querySpeeds(copy);
    }
}

bool ILCDRecord::querySpeeds(ILBurner& drive) {
    ILBurner* entry = nullptr;
    for (ILBurner& candidate : burners)
        if (candidate.address == drive.address) {
            entry = &candidate;
            break;
        }
    if (!entry)
        return false;
    commandLine = toolCommand(toolsFolder, "cdrecord") + " -prcap -v " +
                  deviceArgument("dev=", entry->address);
    timeLimit = driveQueryTimeLimit;
    entry->speeds = parseWriteSpeeds(execute());
    // Assignment also replaces the caller's job callbacks with the entry's, so set them after this
    // call.
    drive = *entry;
    return true;
}

bool ILCDRecord::addStdioDrive(const std::string& address) {
    // "stdio:" is six characters long, so a size of 6 means that no path follows.
    if (!isStdioAddress(address) || address.size() == 6)
        return false;
    for (const ILBurner& drive : burners)
        if (drive.address == address)
            return true;
    ILBurner drive(toolsFolder);
    drive.address = address;
    drive.displayName = "File " + address.substr(6);
    // Listed before the query, since querySpeeds finds drives only in burners.
    burners.push_back(drive);
    ILBurner copy = drive;
    querySpeeds(copy);
    return true;
}

// Here the address is an argument of its own after -dev, hence the empty prefix. The output is
// dropped, so the caller learns nothing of a failure.
void ILCDRecord::ejectDisc(const ILBurner& drive) {
    commandLine = toolCommand(toolsFolder, "cdrecord") + " -dev " +
                  deviceArgument("", drive.address) + " -eject";
    timeLimit = driveQueryTimeLimit;
    execute();
}

} // namespace mavora
