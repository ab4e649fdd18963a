#include "settings/MavoraSetting.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "settings/ILIniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace mavora {

std::string defaultWorkingFolder() {
    return documentsFolder() + "/Mavora";
}

std::string settingsFilePath() {
    return withTrailingBackslash(appDataFolder()) + "pellund/Mavora/settings.ini";
}

std::string workingFolderFromText(const std::string& text) {
    if (text.empty())
        return defaultWorkingFolder();
    if (text.front() == '/')
        return text;
    // "~/Videos" as a shell reads it; any other relative value lies in the home folder too,
    // never in whatever folder the program happens to start in.
    const std::string home = homeFolder();
    if (home.empty())
        return text;
    std::string relative = text;
    if (relative == "~")
        return home;
    if (startsWith(relative, "~/"))
        relative.erase(0, 2);
    while (startsWith(relative, "./"))
        relative.erase(0, 2);
    return relative.empty() ? home : joinPath(home, relative);
}

MavoraSetting::MavoraSetting() : workingFolder(defaultWorkingFolder()) {}

namespace {

// A settings file that cannot be read goes aside under a free name beside it, so that nothing
// of it is lost and the next save writes a file that can. The warning names both.
std::string setAside(const std::string& path, const std::string& problem) {
    std::string warning = "The settings file " + problem;
    for (int number = 1; number <= 100; ++number) {
        const std::string aside =
            path + ".set-aside" + (number > 1 ? "-" + std::to_string(number) : std::string());
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return warning + "; it was set aside as " + aside +
                   ", and the default settings are used.";
        if (errno != EEXIST)
            break;
    }
    return warning + "; the default settings are used.";
}

} // namespace

std::string MavoraSetting::load(const std::string& path) {
    ILIniFile file;
    file.load(path);
    const std::string warning =
        file.problem().empty() ? std::string() : setAside(path, file.problem());
    const auto value = [&](const char* section, const char* key) -> ILIniFileValueUntyped& {
        return file.section(section).value(key);
    };
    const auto low8 = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
    vistaTheme = value("Window", "vistaTheme").readBool(true);
    checkVersion = value("Window", "checkVersion").readBool(true);
    checkVersionRemind = value("Window", "checkVersionRemind").readBool(true);
    // A first start (no file) or a file without these keys gets Automatic, as a fresh object
    // has: a fixed standard or shape makes a wrong disc for most users.
    videoFormat = low8(value("Format", "videoFormat").readInt(0));
    screenFormat = low8(value("Format", "screenFormat").readInt(0));
    quality = low8(value("Format", "quality").readInt(0));
    // Files from before chapters came have no key: they get the default.
    chapterMinutes = std::clamp(value("Format", "chapterMinutes").readInt(5), 0, 30);
    menu = value("Format", "menu").readBool(true);
    filmSpeedUp = value("Format", "filmSpeedUp").readBool(true);
    menuBackground = value("Format", "menuBackground").text();
    menuMusic = value("Format", "menuMusic").text();
    workingFolder = workingFolderFromText(value("Encoding", "workingFolder").text());
    aheadBufferMegabytes =
        std::clamp(value("Encoding", "aheadBufferMegabytes").readInt(512), 0, 16384);
    burnerIndex = value("Burner", "burnerIndex").readInt(0);
    burnerSpeed = value("Burner", "burnerSpeed").readInt(maxBurnerSpeed);
    burnEnabled = value("Burner", "burnEnabled").readBool(true);
    removeFiles = value("Burner", "removeFiles").readBool(true);
    eject = value("Burner", "eject").readBool(true);
    return warning;
}

bool MavoraSetting::save(const std::string& path) const {
    ILIniFile file;
    const auto value = [&](const char* section, const char* key) -> ILIniFileValueUntyped& {
        return file.section(section).value(key);
    };
    value("Window", "vistaTheme").writeBool(vistaTheme);
    value("Window", "checkVersion").writeBool(checkVersion);
    value("Window", "checkVersionRemind").writeBool(checkVersionRemind);
    value("Format", "videoFormat").writeInt(videoFormat);
    value("Format", "screenFormat").writeInt(screenFormat);
    value("Format", "quality").writeInt(quality);
    value("Format", "chapterMinutes").writeInt(chapterMinutes);
    value("Format", "menu").writeBool(menu);
    value("Format", "filmSpeedUp").writeBool(filmSpeedUp);
    value("Format", "menuBackground").setText(menuBackground);
    value("Format", "menuMusic").setText(menuMusic);
    value("Encoding", "workingFolder").setText(workingFolder);
    value("Encoding", "aheadBufferMegabytes").writeInt(aheadBufferMegabytes);
    value("Burner", "burnerIndex").writeInt(burnerIndex);
    value("Burner", "burnerSpeed").writeInt(burnerSpeed);
    value("Burner", "burnEnabled").writeBool(burnEnabled);
    value("Burner", "removeFiles").writeBool(removeFiles);
    value("Burner", "eject").writeBool(eject);
    return file.save(path);
}

} // namespace mavora
