/*
 * Checks how settings travel between a MavoraSetting object and its INI file: the defaults, the
 * exact text of a save, the conversion and limits of loaded values, and the handling of a file
 * that cannot be a settings file. The fixture points HOME at a temporary folder and derives the
 * settings path from it, so the environment has to be set before anything asks for a path. Tests
 * then either write text and load it through loadLines, or save one object and load it into a
 * second. Larger comparisons go through fields(), which covers only part of the settings; the
 * others are checked one by one.
 */
#include "settings/MavoraSetting.h"

#include "platform/Paths.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

#include "settings/ILIniFile.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavora {
namespace {

using test::readFile;
using test::writeFile;

// A private home folder with a Documents folder; the settings live below it.
class SettingsTest : public testing::Test {
protected:
    // The order matters: path is worked out from HOME, so it comes last. Both XDG variables are
    // unset because a value from the user's session would lead out of the temporary home.
    // Documents must exist, or the default working folder would not lie in it.
    void SetUp() override {
        environment.set("HOME", home.path());
        environment.unset("XDG_CONFIG_HOME");
        environment.unset("XDG_STATE_HOME");
        createDirectoryTree(home.file("Documents"));
        path = settingsFilePath();
    }
    // Loads a settings file holding these lines (CR LF line ends).
    MavoraSetting loadLines(const std::string& lines) {
        // Only Documents exists so far, so the config folder is made before the file is written.
        // The text goes in as given, and the caller supplies the line ends. Tests call this in
        // loops and rely on each call replacing the file of the one before.
        createDirectoryTree(withoutTrailingSeparator(directoryPart(path)));
        writeFile(path, lines);
        MavoraSetting settings;
        settings.load(path);
        return settings;
    }

    test::TempDir home;
    test::ScopedEnvironment environment;
    // Worked out once in SetUp; a later change of the environment does not move it.
    std::string path;
};

// The same fields, so that two objects can be compared at once.
auto fields(const MavoraSetting& s) {
    // The casts turn the three format values into plain ints, like the literals they are compared
    // with. chapterMinutes, menu, filmSpeedUp and aheadBufferMegabytes are not included, so equal
    // tuples say nothing about them. A field added here must be added to the expected tuples in
    // the same place.
    return std::make_tuple(s.vistaTheme, s.checkVersionRemind, s.checkVersion, s.workingFolder,
                           int(s.videoFormat), int(s.screenFormat), int(s.quality), s.burnerIndex,
                           s.burnerSpeed, s.burnEnabled, s.removeFiles, s.eject);
}

TEST_F(SettingsTest, TheFileLiesInTheConfigFolder) {
    EXPECT_EQ(path, home.file(".config/pellund/Mavora/settings.ini"));
    // The environment is read again at each call, so the new value takes effect at once, without a
    // new object.
    environment.set("XDG_CONFIG_HOME", home.file("cfg"));
    EXPECT_EQ(settingsFilePath(), home.file("cfg/pellund/Mavora/settings.ini"));
}

// A constructed object is not the same as one loaded without a file: the burner speed is 706 here
// and maxBurnerSpeed after a load.
TEST_F(SettingsTest, ConstructionValues) {
    const MavoraSetting settings;
    EXPECT_EQ(fields(settings), std::make_tuple(true, true, true, home.file("Documents/Mavora"), 0,
                                                0, 0, 0, 706, true, true, true));
}

// A first start: the standard and the shape are Automatic, the speed is "Max".
TEST_F(SettingsTest, NoFileGivesTheLoadValues) {
    MavoraSetting settings;
    // Fields are moved off their defaults first, to show that a load without a file sets them
    // again and does not just leave them alone.
    settings.vistaTheme = settings.eject = false;
    settings.workingFolder = "/elsewhere";
    settings.load(path);
    EXPECT_EQ(fields(settings), std::make_tuple(true, true, true, home.file("Documents/Mavora"), 0,
                                                0, 0, 0, maxBurnerSpeed, true, true, true));
}

TEST_F(SettingsTest, SavingAFreshInstallationWritesTheWholeFile) {
    MavoraSetting settings;
    settings.load(path);
    // The fixture made only Documents, so the folders above settings.ini have to come into being
    // on the way to this success.
    EXPECT_TRUE(settings.save(path));
    // The whole text is fixed: sections and keys in alphabetical order, CR LF after each line, an
    // empty line after every section including the last, and keys with empty values written too. A
    // new setting changes this text. The burnerSpeed of 0 is what the load put in as the maximum.
    EXPECT_EQ(readFile(path), "[Burner]\r\n"
                              "burnEnabled=true\r\n"
                              "burnerIndex=0\r\n"
                              "burnerSpeed=0\r\n"
                              "eject=true\r\n"
                              "removeFiles=true\r\n"
                              "\r\n"
                              "[Encoding]\r\n"
                              "aheadBufferMegabytes=512\r\n"
                              "workingFolder=" +
                                  home.file("Documents/Mavora") +
                                  "\r\n"
                                  "\r\n"
                                  "[Format]\r\n"
                                  "chapterMinutes=5\r\n"
                                  "filmSpeedUp=true\r\n"
                                  "menu=true\r\n"
                                  "menuBackground=\r\n"
                                  "menuMusic=\r\n"
                                  "quality=0\r\n"
                                  "screenFormat=0\r\n"
                                  "videoFormat=0\r\n"
                                  "\r\n"
                                  "[Window]\r\n"
                                  "checkVersion=true\r\n"
                                  "checkVersionRemind=true\r\n"
                                  "vistaTheme=true\r\n"
                                  "\r\n");
    MavoraSetting again;
    again.load(path);
    EXPECT_EQ(fields(again), fields(settings));
}

// Each value differs from its default, so a field that save or load left out would come back as
// the default and break the comparison.
TEST_F(SettingsTest, EveryFieldSurvivesSaveAndLoad) {
    MavoraSetting settings;
    settings.vistaTheme = false;
    settings.checkVersionRemind = false;
    settings.checkVersion = false;
    // A hard value for the file format: non-ASCII bytes, a part that looks like a section header,
    // and an equals sign. The line must be split at its first equals sign only, and the spaces
    // around the second one must survive.
    settings.workingFolder = "/media/\xC3\xA9lodie/[DVD] = work";
    settings.videoFormat = 1;
    // Different numbers for the two formats, so that swapped keys would show.
    settings.screenFormat = 2;
    settings.quality = 2;
    settings.burnerIndex = 3;
    settings.burnerSpeed = -1;
    settings.burnEnabled = false;
    settings.removeFiles = false;
    settings.eject = false;
    EXPECT_TRUE(settings.save(path));
    MavoraSetting again;
    again.load(path);
    EXPECT_EQ(fields(again), fields(settings));
}

TEST_F(SettingsTest, TheWindowKeysGoToTheirOwnFields) {
    // One key is the beginning of another, and the two hold opposite values, so a match on the
    // beginning of a name would be noticed.
    const MavoraSetting settings = loadLines(
        "[Window]\r\nvistaTheme=false\r\ncheckVersion=true\r\ncheckVersionRemind=false\r\n");
    EXPECT_FALSE(settings.vistaTheme);
    EXPECT_TRUE(settings.checkVersion);
    EXPECT_FALSE(settings.checkVersionRemind);
}

// Covers values that are odd but readable. An empty value counts as missing and gives the default,
// while any other text is converted: "1" and "TRUE" make a switch false although its default is
// true, and "2x" is read up to the x.
TEST_F(SettingsTest, ValuesAsTheFileHoldsThem) {
    const MavoraSetting settings = loadLines("[Format]\r\n"
                                             "videoFormat=258\r\n"
                                             "screenFormat=-1\r\n"
                                             "quality=1\r\n"
                                             "eject=false\r\n"
                                             "[Burner]\r\n"
                                             "eject=\r\n"
                                             "burnEnabled=TRUE\r\n"
                                             "removeFiles=1\r\n"
                                             "burnerSpeed=-1\r\n"
                                             "burnerIndex=2x\r\n"
                                             "[Encoding]\r\n"
                                             "workingFolder=\r\n");
    EXPECT_EQ(settings.videoFormat, 2);    // low 8 bits of 258
    EXPECT_EQ(settings.screenFormat, 255); // low 8 bits of -1
    EXPECT_EQ(settings.quality, 1);
    EXPECT_TRUE(settings.eject);        // empty, and the one under Format is not looked at
    EXPECT_FALSE(settings.burnEnabled); // only "true" is true
    EXPECT_FALSE(settings.removeFiles);
    // The speed is not cut to 8 bits like the formats, so a negative value stays as it is.
    EXPECT_EQ(settings.burnerSpeed, -1);
    EXPECT_EQ(settings.burnerIndex, 2);
    EXPECT_EQ(settings.workingFolder, home.file("Documents/Mavora"));
    // A save writes the values as converted, not as they were read: the screenFormat of -1 goes
    // back into the file as 255.
    EXPECT_TRUE(settings.save(path));
    const std::string saved = readFile(path);
    EXPECT_NE(saved.find("burnerSpeed=-1\r\n"), std::string::npos);
    EXPECT_NE(saved.find("screenFormat=255\r\n"), std::string::npos);
}

TEST_F(SettingsTest, ChapterMinutesDefaultToFiveAndStayInTheirRange) {
    EXPECT_EQ(MavoraSetting().chapterMinutes, 5);
    // A file from before chapters came has no key.
    EXPECT_EQ(loadLines("[Format]\r\nquality=1\r\n").chapterMinutes, 5);
    // The range is 0 to 30. Values outside move to the nearer end, so 31 gives 30 and -4 gives 0,
    // while an empty value gives the default of 5.
    const std::pair<const char*, int> cases[] = {{"0", 0},   {"1", 1},  {"12", 12}, {"30", 30},
                                                 {"31", 30}, {"-4", 0}, {"", 5}};
    for (const auto& [text, minutes] : cases)
        EXPECT_EQ(
            loadLines(std::string("[Format]\r\nchapterMinutes=") + text + "\r\n").chapterMinutes,
            minutes)
            << text;
    MavoraSetting settings;
    // Zero is a valid choice and must not be mistaken for a missing value, which would come back
    // as 5.
    settings.chapterMinutes = 0;
    EXPECT_TRUE(settings.save(path));
    MavoraSetting again;
    again.load(path);
    EXPECT_EQ(again.chapterMinutes, 0);
}

TEST_F(SettingsTest, TheDiscMenuIsOnUnlessTheFileTurnsItOff) {
    EXPECT_TRUE(MavoraSetting().menu);
    // A file from before the menu came has no key.
    EXPECT_TRUE(loadLines("[Format]\r\nquality=1\r\n").menu);
    EXPECT_FALSE(loadLines("[Format]\r\nmenu=false\r\n").menu);
    // The round trip is tested here because fields() does not include the menu switch. False is
    // the telling value: a key lost on the way would load as true.
    MavoraSetting settings;
    settings.menu = false;
    EXPECT_TRUE(settings.save(path));
    MavoraSetting again;
    again.load(path);
    EXPECT_FALSE(again.menu);
}

TEST_F(SettingsTest, FilmsAreSpedUpOntoPalUnlessTheFileSaysNo) {
    EXPECT_TRUE(MavoraSetting().filmSpeedUp);
    // A file from before the choice came has no key.
    EXPECT_TRUE(loadLines("[Format]\r\nquality=1\r\n").filmSpeedUp);
    EXPECT_FALSE(loadLines("[Format]\r\nfilmSpeedUp=false\r\n").filmSpeedUp);
    MavoraSetting settings;
    // Off is the value to carry through, since a load without the key would give on.
    settings.filmSpeedUp = false;
    EXPECT_TRUE(settings.save(path));
    MavoraSetting again;
    again.load(path);
    EXPECT_FALSE(again.filmSpeedUp);
}

TEST_F(SettingsTest, TheAheadBufferDefaultsTo512MegabytesAndStaysInItsRange) {
    EXPECT_EQ(MavoraSetting().aheadBufferMegabytes, 512);
    // The range is 0 to 16384, with both ends allowed. An empty value gives 512, but "-1" is a
    // number and moves to 0, not to the default.
    const std::pair<const char*, int> cases[] = {{"", 512},        {"0", 0},         {"64", 64},
                                                 {"16384", 16384}, {"99999", 16384}, {"-1", 0}};
    for (const auto& [text, megabytes] : cases)
        EXPECT_EQ(loadLines(std::string("[Encoding]\r\naheadBufferMegabytes=") + text + "\r\n")
                      .aheadBufferMegabytes,
                  megabytes)
            << text;
}

TEST_F(SettingsTest, KeysTheProgramDoesNotKnowAreGoneAfterASave) {
    // Three kinds of stray content: a known key in the wrong section, an unknown key in a known
    // section, and an unknown section.
    MavoraSetting settings = loadLines("[Format]\r\neject=false\r\nmine=1\r\n[Mine]\r\nx=y\r\n");
    EXPECT_TRUE(settings.save(path));
    const std::string saved = readFile(path);
    EXPECT_EQ(saved.find("mine"), std::string::npos);
    EXPECT_EQ(saved.find("[Mine]"), std::string::npos);
    // The full block has to start exactly where the section header is found. As it runs to the
    // empty line that ends the section, no further key, such as the misplaced eject, can stand in
    // between.
    EXPECT_EQ(saved.find("[Format]\r\nchapterMinutes=5\r\nfilmSpeedUp=true\r\nmenu=true\r\n"
                         "menuBackground=\r\nmenuMusic=\r\nquality=0\r\n"
                         "screenFormat=0\r\nvideoFormat=0\r\n\r\n"),
              saved.find("[Format]"));
}

TEST_F(SettingsTest, TheWorkingFolderDefaultIsWorkedOutAtLoad) {
    // Built before user-dirs.dirs exists, so the folder from construction still lies in Documents.
    // Papiers in the result can only come from the lookup made during the load.
    MavoraSetting settings;
    createDirectoryTree(home.file(".config"));
    writeFile(home.file(".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n");
    createDirectoryTree(home.file("Papiers"));
    settings.load(path);
    EXPECT_EQ(settings.workingFolder, home.file("Papiers/Mavora"));
}

// A value typed by hand: "~" is the home folder, as in a shell, and a relative value lies in
// the home folder rather than in whatever folder the program was started in.
TEST_F(SettingsTest, AWorkingFolderTypedByHandIsTakenAgainstTheHomeFolder) {
    // Only "~" alone or before a slash stands for home. "~other/dvd" is not looked up as another
    // user's home, as a shell would do, but taken as a relative folder whose name starts with a
    // tilde. An absolute path is left alone.
    const std::pair<const char*, std::string> cases[] = {
        {"~/Videos", home.file("Videos")},
        {"~", home.path()},
        {"~/", home.path()},
        {"Videos/DVD", home.file("Videos/DVD")},
        {"./DVD", home.file("DVD")},
        {"/srv/dvd", "/srv/dvd"},
        {"~other/dvd", home.file("~other/dvd")},
    };
    for (const auto& [text, folder] : cases) {
        const MavoraSetting settings =
            loadLines("[Encoding]\r\nworkingFolder=" + std::string(text) + "\r\n");
        // Whether a closing slash is kept is left open, so it is dropped on both sides: "~/" and
        // "~" must lead to the same folder.
        EXPECT_EQ(withoutTrailingSeparator(settings.workingFolder),
                  withoutTrailingSeparator(folder))
            << text;
    }
}

TEST_F(SettingsTest, AFailedSaveIsReported) {
    // A regular file named .config makes it impossible to create the folders below it, so the
    // settings file cannot be written and save has to return false.
    writeFile(home.file(".config"), "a file where the folder should be");
    MavoraSetting settings;
    EXPECT_FALSE(settings.save(settingsFilePath()));
}

// A settings file that is a FIFO (the start waited for a writer for ever), a link to
// /dev/zero (the memory filled) or larger than any settings file can be: set aside under a
// name beside it, named in the warning, and every default used. A file of exactly the limit
// is still read.
TEST_F(SettingsTest, ASettingsFileThatIsNoSmallRegularFileIsSetAside) {
    // mkfifo and symlink do not create parent folders, so the config folder has to be there before
    // the first case.
    createDirectoryTree(withoutTrailingSeparator(directoryPart(path)));
    const std::string lines = "[Burner]\r\neject=false\r\n";
    const struct {
        const char* name;
        // Returns void because the ASSERT macros inside leave the function with a plain return.
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"fifo", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "is not a regular file"},
        {"link to /dev/zero", [&] { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); },
         "is not a regular file"},
        {"too large", [&] { writeFile(path, lines + std::string(maxIniFileBytes, '#')); },
         "is larger than a settings file can be (1 MB)"},
    };
    int seen = 0;
    for (const auto& c : cases) {
        c.make();
        MavoraSetting settings;
        // Set against the default, so that true after the load proves the defaults were applied.
        // In the "too large" case the file itself says false at its start, so this also shows that
        // nothing of it was used.
        settings.eject = false;
        const std::string warning = settings.load(path);
        EXPECT_NE(warning.find("The settings file " + path + " " + c.why), std::string::npos)
            << c.name << ": " << warning;
        EXPECT_NE(warning.find("set aside as " + path + ".set-aside"), std::string::npos)
            << c.name << ": " << warning;
        EXPECT_TRUE(settings.eject) << c.name;
        EXPECT_FALSE(fileExists(path)) << c.name;
        // Nothing of it is lost: it lies beside, under a name of its own.
        struct stat aside {};
        // lstat looks at the entry itself, so for the link it is the moved link that is found, not
        // /dev/zero.
        EXPECT_EQ(lstat((path + ".set-aside").c_str(), &aside), 0) << c.name;
        // Frees the .set-aside name, because the next case expects exactly that name again. The
        // counter gives each kept entry a name of its own, from .seen-1 to .seen-3.
        ASSERT_EQ(rename((path + ".set-aside").c_str(),
                         (path + ".seen-" + std::to_string(++seen)).c_str()),
                  0);
    }
    // Exactly the limit: the two lines take 23 bytes and the filler the rest. The load must give
    // no warning and still read eject=false from the start of the file.
    writeFile(path, lines + std::string(maxIniFileBytes - lines.size(), '#'));
    MavoraSetting settings;
    EXPECT_EQ(settings.load(path), "");
    EXPECT_FALSE(settings.eject);
}

} // namespace
} // namespace mavora
