#pragma once
// Every user choice that outlives a run of the program.

#include <cstdint>
#include <string>

namespace mavora {

// The burnerSpeed of the "Max" choice: kept as such, so that it follows the medium in the
// writer rather than the speed the last medium offered.
inline constexpr std::int32_t maxBurnerSpeed = 0;

class MavoraSetting {
public:
    MavoraSetting();

    // Reads every field; missing or empty keys take their load defaults. A file that is no
    // regular file or is too large to be one is set aside and all defaults are used: the
    // warning that says so, else empty.
    std::string load(const std::string& path);
    // Writes every field into a fresh file. False when the file could not be written.
    bool save(const std::string& path) const;

    bool vistaTheme = true;
    bool checkVersionRemind = true;
    bool checkVersion = true;
    std::string workingFolder;
    // Memory (MB) for encoded video that waits for the authoring program while the next
    // video is encoded ahead; 0: one video at a time.
    std::int32_t aheadBufferMegabytes = 512;
    std::uint8_t videoFormat = 0;    // 0 automatic, 1 PAL, 2 NTSC
    std::uint8_t screenFormat = 0;   // 0 automatic, 1 4:3, 2 16:9
    std::uint8_t quality = 0;        // 0 high, 1 standard, 2 low
    std::int32_t chapterMinutes = 5; // a chapter every so many minutes (0 to 30); 0: one per video
    bool menu = true;                // the disc opens on a menu of its videos (two or more)
    // A 23.976 or 24 picture film onto PAL plays at 25 pictures a second, each picture once,
    // its sound sped up to match; off: pictures are repeated to make the 25.
    bool filmSpeedUp = true;
    // Optional: a picture behind the menu's pages, and music they loop on (file paths).
    std::string menuBackground;
    std::string menuMusic;
    std::int32_t burnerIndex = 0;
    // The write speed in x (a DVD's 1385 kB/s); maxBurnerSpeed: the fastest the medium takes.
    std::int32_t burnerSpeed = 706;
    bool burnEnabled = true;
    bool removeFiles = true;
    bool eject = true;
};

// The documents folder followed by "/Mavora".
std::string defaultWorkingFolder();
// The working folder a settings value names: empty gives the default, "~" and "~/..." the
// home folder, and any other relative value is taken against the home folder.
std::string workingFolderFromText(const std::string& text);
// $XDG_CONFIG_HOME/pellund/Mavora/settings.ini
std::string settingsFilePath();

} // namespace mavora
