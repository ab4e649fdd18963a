// mavora-cli burn and devices, run as a user runs them, on the disc image writer.

#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "settings/MavoraSetting.h"
#include "tests/burn/BurnSupport.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace mavora {
namespace {

using test::RunResult;
using test::TempDir;

// Starts the built program as a child process and judges each run by its exit status, its printed
// text and the files it leaves. cli() passes the arguments on together with environment(), which
// picks the virtual disc and keeps state, settings and temporary files under dir; the stop signal
// test starts its child itself, because it has to act while the program still runs. An image
// counts as right when its dvdReport equals that of the folder it was made from. Tests that burn
// twice need a new image name or expect a refusal, since an existing image is not written again.
class BurnCommand : public test::SharedDvdFolderTest<BurnCommand> {
public:
    // Image names expected below, such as "Summer.iso" and "Summer (3).iso", come from this folder
    // name, so both change together.
    static constexpr const char* folderName = "Summer";

protected:
    // Blocks until the program has ended and hands back its status and output. The program path
    // can be replaced, which MissingProgramsAreNamed needs for its copy with an incomplete tools
    // folder.
    RunResult cli(const std::vector<std::string>& arguments, const std::string& medium = "",
                  const std::string& capacity = "",
                  const std::string& program = test::binFolder() + "/mavora-cli") {
        std::vector<std::string> command = {program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return test::runProgram(command, environment(medium, capacity));
    }
    // The settings folder lies under dir, so a run sees the settings.ini a test wrote there and
    // not the one of the person running the tests. MAVORA_IMAGE is emptied for a similar reason:
    // the image file has to come from the arguments or the settings.
    std::vector<std::string> environment(const std::string& medium = "",
                                         const std::string& capacity = "") const {
        return {"XDG_STATE_HOME=" + dir.file("state"),
                "XDG_CONFIG_HOME=" + dir.file("config"),
                "TMPDIR=" + dir.path(),
                "MAVORA_VIRTUAL_MEDIUM=" + medium,
                "MAVORA_VIRTUAL_CAPACITY=" + capacity,
                "MAVORA_IMAGE="};
    }
    std::string image() const { return dir.file("out.iso"); }
};

// The folder picked to burn: the VIDEO_TS folder itself stands for the DVD folder above it;
// anything else that is no DVD folder, or a file that breaks the DVD's 1 GB rule, is refused
// before the image builder starts, saying what the folder must hold.
TEST_F(BurnCommand, APickedFolderThatIsNoDvdFolderSaysWhatItMustHold) {
    const std::string videoTs = dvdFolder() + "/VIDEO_TS";
    // The slash at the end is part of the test: VIDEO_TS must still be recognised as the last part
    // of the path.
    const RunResult picked = cli({"burn", "--iso", image(), videoTs + "/"});
    ASSERT_EQ(picked.status, 0) << picked.output;
    // Equal to the report of the folder above, so the image holds VIDEO_TS as a folder and not its
    // files at the top.
    EXPECT_EQ(test::dvdReport(image()), test::dvdReport(dvdFolder()));

    // A VIDEO_TS folder among other files, a folder without one, and a VOB over 1 GB.
    const std::string mixed = dir.file("mixed");
    createDirectoryTree(mixed + "/VIDEO_TS");
    // A real IFO file leaves notes.txt as the one thing wrong with this folder.
    test::writeFile(mixed + "/VIDEO_TS/VIDEO_TS.IFO", test::readFile(videoTs + "/VIDEO_TS.IFO"));
    test::writeFile(mixed + "/notes.txt", "mine");
    createDirectoryTree(dir.file("holiday"));
    test::writeFile(dir.file("holiday/clip.mp4"), "not a disc");
    const std::string big = dir.file("big");
    createDirectoryTree(big + "/VIDEO_TS");
    test::writeFile(big + "/VIDEO_TS/VIDEO_TS.IFO", test::readFile(videoTs + "/VIDEO_TS.IFO"));
    // Sparse: it takes no room on the disk.
    test::writeFile(big + "/VIDEO_TS/VTS_01_1.VOB", "");
    // Stretches the empty file to 1,500,000,000 bytes, which the message expected below gives as
    // 1.5 GB: sizes are told in decimal units.
    ASSERT_EQ(truncate((big + "/VIDEO_TS/VTS_01_1.VOB").c_str(), 1500LL * 1000 * 1000), 0);
    struct Case {
        std::string folder;
        std::vector<std::string> told;
    };
    for (const Case& c : std::vector<Case>{
             {mixed + "/VIDEO_TS", {"the folder above it holds other files too"}},
             {dir.file("holiday"), {dir.file("holiday"), "must hold a VIDEO_TS folder"}},
             {big, {"VTS_01_1.VOB holds 1.5 GB", "at most 1 GB each"}},
         }) {
        // The image name is the same for every case, as none of them may create it.
        const RunResult run = cli({"burn", "--iso", dir.file("never.iso"), c.folder});
        // A refused folder ends with status 1; wrong usage ends with 2, see DevicesAndUsage.
        EXPECT_EQ(run.status, 1) << run.output;
        for (const std::string& text : c.told)
            EXPECT_TRUE(contains(run.output, text)) << text << "\n" << run.output;
        EXPECT_FALSE(contains(run.output, "mkisofs")) << run.output;
        EXPECT_FALSE(fileExists(dir.file("never.iso")));
    }
    EXPECT_EQ(test::readFile(mixed + "/notes.txt"), "mine");
}

// One complete burn of a blank disc, checked from the content and label of the image to the order
// of the printed progress, then a second burn onto the same file.
TEST_F(BurnCommand, BurnsAFolderIntoAnImage) {
    const RunResult run =
        cli({"burn", "--verbose", "--iso", image(), "--label", "Summer 2024", dvdFolder()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(test::dvdReport(image()), test::dvdReport(dvdFolder()));
    // The blank in the label must survive the way through both the command line and the image
    // builder.
    EXPECT_EQ(test::volumeId(image()), "Summer 2024");
    EXPECT_TRUE(contains(run.output, "Writer: Disc image writer (1000,0,0)"));
    EXPECT_TRUE(contains(run.output, "[cdr] disk status:              empty"));
    // The line breaks on both sides make sure that this is a whole line, not a part of a longer
    // one.
    EXPECT_TRUE(contains(run.output, "\n[100%] Fixating...\n"));
    EXPECT_TRUE(contains(run.output, "\nBirn finished\n"));
    // The progress never goes back, also not on the writer's closing lines.
    std::vector<int> shown;
    // Looks at every opening bracket and keeps those followed by a digit: "[100%]" gives 100, as
    // atoi stops at the percent sign, while "[cdr]" is passed over. A bracket at the very end is
    // harmless, since reading a string at its size gives a null character.
    for (size_t at = run.output.find('['); at != std::string::npos;
         at = run.output.find('[', at + 1))
        if (std::isdigit(static_cast<unsigned char>(run.output[at + 1])))
            shown.push_back(std::atoi(run.output.c_str() + at + 1));
    // With fewer than two values the list would count as sorted whatever the program printed.
    ASSERT_GE(shown.size(), 2u) << run.output;
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << run.output;
    EXPECT_FALSE(contains(run.output, "Last chance to quit")) << "hidden, as the wizard hides it";
    // A blank disc needs no erasing, unlike the used DVD-RW further down.
    EXPECT_FALSE(contains(run.output, "Blanking"));

    // The image file is a written disc now: the same file is not written again.
    const RunResult again = cli({"burn", "--iso", image(), dvdFolder()});
    EXPECT_NE(again.status, 0);
    EXPECT_TRUE(contains(again.output, "exists already")) << again.output;
}

TEST_F(BurnCommand, WithoutIsoEveryBurnMakesANewImageInTheWorkingFolder) {
    MavoraSetting settings;
    settings.workingFolder = dir.file("work");
    createDirectoryTree(dir.file("config/pellund/Mavora"));
    // Must be the path the program looks up below XDG_CONFIG_HOME; saved elsewhere, the working
    // folder would not reach the run.
    ASSERT_TRUE(settings.save(dir.file("config/pellund/Mavora/settings.ini")));
    createDirectoryTree(dir.file("work"));
    // Takes the second name in advance, so the numbering has to step over it: the burns get no
    // number, then 3, then 4.
    test::writeFile(dir.file("work/Summer (2).iso"), "kept");
    // Burn after burn: each is a new blank disc under a free name, and the run says which.
    for (const char* name : {"Summer.iso", "Summer (3).iso", "Summer (4).iso"}) {
        // The same command each time; what differs is the images that earlier rounds left in the
        // working folder.
        const RunResult run = cli({"burn", dvdFolder()});
        ASSERT_EQ(run.status, 0) << name << ": " << run.output;
        EXPECT_TRUE(contains(run.output, "\nImage file: " + dir.file("work/") + name + "\n"))
            << run.output;
        EXPECT_EQ(test::dvdReport(dir.file("work/") + name), test::dvdReport(dvdFolder()));
    }
    EXPECT_EQ(test::readFile(dir.file("work/Summer (2).iso")), "kept");
}

// Folder and image names up to the 255 bytes Linux allows: neither the image's name nor the
// temporary one beside it may grow past that.
TEST_F(BurnCommand, FoldersAndImagesWithTheLongestNamesAreBurned) {
    MavoraSetting settings;
    settings.workingFolder = dir.file("work");
    createDirectoryTree(dir.file("config/pellund/Mavora"));
    ASSERT_TRUE(settings.save(dir.file("config/pellund/Mavora/settings.ini")));
    createDirectoryTree(dir.file("work"));
    // 247 is the length where the image name still fits but a ".part" name beside it would not:
    // 247 + 4 = 251 bytes with ".iso", and 5 more make 256. At 255 the folder name alone fills the
    // limit, so the image name has to be shortened.
    for (const size_t length : {247u, 255u}) {
        const std::string name(length, 'L');
        const std::string folder = dir.file(name);
        // The shared folder keeps its short name, so the long one needs a copy.
        ASSERT_EQ(test::runProgram({"/bin/cp", "-r", dvdFolder(), folder}).status, 0);
        const RunResult run = cli({"burn", folder});
        ASSERT_EQ(run.status, 0) << length << ": " << run.output;
        // Room for ".iso" is kept by cutting the name to 251 bytes: 247 letters stay whole, 255
        // lose their last four and give a file name of exactly 255.
        const std::string image = dir.file("work/" + name.substr(0, NAME_MAX - 4) + ".iso");
        EXPECT_TRUE(contains(run.output, "\nImage file: " + image + "\n")) << run.output;
        EXPECT_EQ(test::dvdReport(image), test::dvdReport(dvdFolder())) << length;
    }
    // 251 letters and ".iso" reach the limit exactly, here with a name given by the user, which
    // must be used unshortened.
    const std::string longest = dir.file(std::string(NAME_MAX - 4, 'i') + ".iso");
    const RunResult run = cli({"burn", "--iso", longest, dvdFolder()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(test::dvdReport(longest), test::dvdReport(dvdFolder()));
}

// Checks that a disc or folder that cannot be used is turned down before the image builder runs,
// each with its own message.
TEST_F(BurnCommand, RefusedDiscsWriteNothing) {
    struct Case {
        const char* medium;
        // Counted in sectors of 2048 bytes: 300 are 614,400 bytes, too few for the shared DVD
        // folder.
        const char* capacity;
        std::string folder;
        const char* text;
    } cases[] = {
        {"cd-r", "", dvdFolder(), "You must insert a DVD Disk. You have inserted a CD-R"},
        {"none", "", dvdFolder(), "Please insert a DVD disk."},
        {"dvd-r", "300", dvdFolder(),
         "The compiled movie is too big. Burn is not possible. Try to compile again in lower "
         "quality or burn on dual layer DVD"},
        {"dvd-r", "", dir.file("nowhere"), "The folder does not exist. Burn is not possible."},
    };
    for (const Case& c : cases) {
        const RunResult run = cli({"burn", "--iso", image(), c.folder}, c.medium, c.capacity);
        EXPECT_NE(run.status, 0) << c.medium;
        EXPECT_TRUE(contains(run.output, std::string("mavora-cli: ") + c.text + "\n"))
            << c.medium << ": " << run.output;
        EXPECT_FALSE(contains(run.output, "[mkfs]")) << c.medium << ": nothing was started";
        // The next case uses the same image path, so a file left here would also disturb it.
        EXPECT_FALSE(fileExists(image())) << c.medium;
    }
}

// A used DVD-RW must be blanked before it can be written again, while a DVD+RW is simply written
// over. Both runs have to end with a good image.
TEST_F(BurnCommand, UsedDvdRwIsBlankedFirstAndDvdPlusRwIsNot) {
    const RunResult rw = cli({"burn", "--iso", image(), dvdFolder()}, "dvd-rw-used");
    ASSERT_EQ(rw.status, 0) << rw.output;
    const size_t blanked = rw.output.find("\nBlanking: 100% done.\n");
    ASSERT_NE(blanked, std::string::npos) << rw.output;
    // Compares positions in the output: blanking has ended before the writer closes the disc.
    EXPECT_LT(blanked, rw.output.find("Fixating..."));
    // The warning about erasing is printed, and the run goes on without an answer from the test.
    EXPECT_TRUE(contains(rw.output, "all datas will be erased"));
    EXPECT_EQ(test::dvdReport(image()), test::dvdReport(dvdFolder()));

    // A second file, because the first burn has left out.iso behind and a written image is
    // refused.
    const std::string plus = dir.file("plus.iso");
    const RunResult plusRw = cli({"burn", "--iso", plus, dvdFolder()}, "dvd+rw-used");
    ASSERT_EQ(plusRw.status, 0) << plusRw.output;
    EXPECT_FALSE(contains(plusRw.output, "Blanking")) << plusRw.output;
    EXPECT_EQ(test::dvdReport(plus), test::dvdReport(dvdFolder()));
}

// Ctrl-C, kill or a closed terminal while a used DVD-RW is blanked and written: the burn runs
// to its end and says why, alone and after a conversion.
TEST_F(BurnCommand, AStopSignalWhileTheDiscIsWrittenLetsTheBurnEnd) {
    const std::string clip = dir.file("clip.mp4");
    test::makeVideo(clip, "testsrc2=size=160x120:rate=25", 2);
    const std::string converted = dir.file("dvd");
    struct Case {
        // Repeats the path given after --iso, so the result can be found without searching the
        // arguments. The cases use different files, as an existing one would be refused.
        std::string image;
        std::vector<std::string> arguments;
        int signal;
    } cases[] = {
        {dir.file("alone.iso"), {"burn", "--iso", dir.file("alone.iso"), dvdFolder()}, SIGINT},
        {dir.file("term.iso"), {"burn", "--iso", dir.file("term.iso"), dvdFolder()}, SIGTERM},
        {dir.file("converted.iso"),
         {"convert", "--output", converted, "--burn", "--iso", dir.file("converted.iso"), clip},
         SIGHUP},
    };
    for (const Case& c : cases) {
        // Not through cli(), which returns after the program has ended, too late to send a signal.
        std::vector<std::string> command = {test::binFolder() + "/mavora-cli"};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        auto child = ChildProcess::start({command, environment("dvd-rw-used"), true});
        ASSERT_TRUE(child);
        std::string output;
        // Waits for the blanking, so the signal meets a disc already being changed; sent earlier
        // in the convert case, it would hit the conversion instead. What was read stays in output
        // for the checks below.
        test::readOutputUntil(*child, "Blanking", output);
        const auto status = test::interruptAndDrain(*child, c.signal, output);
        // Status 0: the signal neither ended the program nor turned the finished burn into a
        // failure.
        EXPECT_EQ(status, 0) << c.image << ": " << output;
        EXPECT_TRUE(contains(output, "the burn runs to its end")) << output;
        EXPECT_TRUE(contains(output, "\nBirn finished\n")) << output;
        // The converted case is compared with the folder that the same run has just produced.
        EXPECT_EQ(test::dvdReport(c.image),
                  test::dvdReport(c.arguments[0] == "burn" ? dvdFolder() : converted));
    }
}

TEST_F(BurnCommand, MissingProgramsAreNamed) {
    for (const std::string missing : {"mkisofs", "cdrecord"}) {
        // A copy of the program whose tools folder lacks one program.
        const std::string top = dir.file("install-" + missing);
        createDirectoryTree(top + "/bin");
        createDirectoryTree(top + "/libexec/mavora");
        // Copied and not linked, because the tools are looked for beside the program itself, in
        // ../libexec/mavora of this new folder.
        ASSERT_EQ(test::runProgram({"cp", test::binFolder() + "/mavora-cli", top + "/bin/"}).status,
                  0);
        for (const std::string program : {"cdrecord", "mkisofs"}) {
            if (program != missing) {
                // The other program is the real one, so the missing one is the single reason to
                // fail.
                ASSERT_EQ(symlink((test::toolsFolder() + "/" + program).c_str(),
                                  (top + "/libexec/mavora/" + program).c_str()),
                          0);
            }
        }
        // A burn left waiting for the missing program would never end.
        const RunResult run =
            cli({"burn", "--iso", image(), dvdFolder()}, "", "", top + "/bin/mavora-cli");
        EXPECT_NE(run.status, 0) << missing;
        // The full path is expected, which tells the user where the program was looked for.
        EXPECT_TRUE(contains(run.output, top + "/libexec/mavora/" + missing)) << run.output;
        EXPECT_FALSE(fileExists(image()));
    }
}

// Covers the device list, arguments that are refused as wrong usage, and two that are well formed
// but name something that does not exist.
TEST_F(BurnCommand, DevicesAndUsage) {
    const RunResult devices = cli({"devices"});
    EXPECT_EQ(devices.status, 0);
    // Address, name and speeds are separated by tabs, the fastest speed first.
    EXPECT_TRUE(contains(devices.output, "1000,0,0\tDisc image writer\t16x 8x 4x\n"))
        << devices.output;

    // Among the cases are an option without its value, a speed that is no number, a value for a
    // plain switch and two folders. The label has 33 characters, one more than an ISO 9660 volume
    // name can hold.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"burn"},
             {"burn", "--iso"},
             {"burn", "--device", "1,0,0", "--iso", "x.iso", "folder"},
             {"burn", "--speed", "fast", "folder"},
             {"burn", "--label", std::string(33, 'x'), "folder"},
             {"burn", "--verbose=yes", "folder"},
             {"burn", "a", "b"},
         }) {
        const RunResult run = cli(arguments);
        EXPECT_EQ(run.status, 2) << arguments.back() << ": " << run.output;
        EXPECT_TRUE(startsWith(run.output, "mavora-cli: ")) << run.output;
    }
    // After "--" a leading dash no longer marks an option. The complaint about a missing folder
    // shows that "-odd" was taken as a folder name.
    const RunResult dashFolder = cli({"burn", "--iso", image(), "--", "-odd"});
    EXPECT_TRUE(contains(dashFolder.output, "The folder does not exist.")) << dashFolder.output;
    const RunResult unknownDevice = cli({"burn", "--device", "7,7,7", dvdFolder()});
    EXPECT_NE(unknownDevice.status, 0);
    EXPECT_TRUE(contains(unknownDevice.output, "No DVD writer at 7,7,7"));
}

// Conversion and burn in one run, followed by the points where such a run has to stop early: a
// refused disc and a failed conversion.
TEST_F(BurnCommand, ConvertThenBurn) {
    const std::string clip = dir.file("clip.mp4");
    test::makeVideo(clip, "testsrc2=size=160x120:rate=25", 2);
    const std::string folder = dir.file("dvd");
    const RunResult run = cli(
        {"convert", "--output", folder, "--burn", "--iso", image(), "--label", "Clip", "--", clip});
    ASSERT_EQ(run.status, 0) << run.output;
    // Orders the two closing messages: the burn finishes after the conversion.
    EXPECT_LT(run.output.find("Convertion terminated"), run.output.find("Birn finished"));
    EXPECT_TRUE(test::readDvd(image()).readable);
    EXPECT_EQ(test::dvdReport(image()), test::dvdReport(folder));
    EXPECT_EQ(test::volumeId(image()), "Clip");

    // A refused disc stops the run before anything is converted.
    const RunResult cd =
        cli({"convert", "--output", dir.file("dvd2"), "--burn", "--iso", dir.file("cd.iso"), clip},
            "cd-r");
    EXPECT_NE(cd.status, 0);
    EXPECT_TRUE(contains(cd.output, "You must insert a DVD Disk. You have inserted a CD-R"));
    // The absent output folder shows that the disc was checked before the conversion made
    // anything.
    EXPECT_FALSE(fileExists(dir.file("dvd2")));
    EXPECT_FALSE(fileExists(dir.file("cd.iso")));

    // No burn after a failed conversion.
    const std::string broken = dir.file("broken.mp4");
    test::writeFile(broken, "not a video");
    const RunResult failed = cli({"convert", "--output", dir.file("dvd3"), "--burn", "--iso",
                                  dir.file("failed.iso"), broken});
    EXPECT_NE(failed.status, 0);
    // The image builder's lines carry this prefix, so without it the builder has printed nothing.
    EXPECT_FALSE(contains(failed.output, "[mkfs]")) << failed.output;
    EXPECT_FALSE(fileExists(dir.file("failed.iso")));

    // Status 2 marks this as wrong usage, found from the arguments alone.
    EXPECT_EQ(cli({"convert", "--iso", image(), clip}).status, 2) << "burn options need --burn";
}

} // namespace
} // namespace mavora
