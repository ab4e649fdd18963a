// The burn job, the disc preparation and the disc checks of the engine, on the disc image
// writer of our cdrecord and the system's genisoimage.

#include "burning/BurnVerdict.h"
#include "burning/ILCDRecord.h"
#include "burning/ILMedia.h"
#include "engine/DiscCheck.h"
#include "engine/Mavora.h"
#include "platform/CommandLine.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/burn/BurnSupport.h"

#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace mavora {
namespace {

using namespace std::chrono_literals;
using test::JobEvents;
using test::TempDir;

// Drives the burning classes and the engine inside the test process, with real child programs
// behind them. Burns and blanking run on other threads and report through callbacks into
// JobEvents, so a test waits for the finished event and then for the threads before it reads the
// results or lets the objects go. The virtual disc is described by environment variables and by
// the image file, which means a variable must be set before the call that starts cdrecord.
// BurnVerdict is tested without any process, and DiscPreparation adds an engine with recorded disc
// callbacks for the checks made before a burn.
class BurnJob : public test::SharedDvdFolderTest<BurnJob> {
public:
    // The blank in the name tests the quoting of paths on every burn, and the image names such as
    // "My DVD (2).iso" follow from it.
    static constexpr const char* folderName = "My DVD";

protected:
    void SetUp() override {
        // Has to come before the variable is set. Tests later look for ambient.iso to see whether
        // this value reached the writer.
        useOwnEnvironment();
        // The engine hands the image file to the writer; ours must not get through.
        environment.set("MAVORA_IMAGE", dir.file("ambient.iso"));
    }

    // The disc image writer as discovery lists it.
    ILBurner imageWriter(const std::string& tools = test::toolsFolder()) {
        // Discovery uses the complete tools folder even when another one is asked for, because a
        // folder without cdrecord would list no drive at all. The requested folder is put in
        // afterwards, so the failure appears in the burn.
        ILCDRecord record(test::toolsFolder());
        record.discover();
        EXPECT_FALSE(record.burners.empty());
        // The disc image writer is taken from the end of the list. EXPECT does not leave the
        // function, so the empty case needs its own value: back() on an empty list is undefined.
        ILBurner drive = record.burners.empty() ? ILBurner() : record.burners.back();
        drive.toolsFolder = tools;
        // The same path on each call, so a later drive or engine in the same test finds the disc
        // that an earlier burn wrote.
        drive.imageFile = dir.file("disc.iso");
        return drive;
    }

    void burn(ILBurner& drive, JobEvents& events, const std::string& folder,
              const std::string& label) {
        // Attached before the start, or the first lines of the job could be lost.
        events.attach(drive);
        drive.burnFolder(folder, label);
        // ASSERT leaves this helper but not the test that called it; the caller goes on to its own
        // checks.
        ASSERT_TRUE(events.waitFinished()) << "the burn never ended";
        // The finished event comes from a thread that may still be running. Waiting for it here
        // keeps it from using drive or events after the test has destroyed them.
        ILCommandLineProcess::waitForThreadedRuns();
    }

    // Run folders of the relay left in our temporary folder.
    int leftRunFolders() {
        int count = 0;
        DIR* folder = opendir(dir.path().c_str());
        // If the folder cannot be opened, the loop ends at once and the count is 0. The comparison
        // in the body adds 1 for each name with the relay's prefix.
        while (const dirent* entry = folder ? readdir(folder) : nullptr)
            count += startsWith(entry->d_name, "mavora-run-");
        if (folder)
            closedir(folder);
        return count;
    }
};

// Follows one burn from the label to the bytes of the image, then checks what the run printed and
// what it left behind.
TEST_F(BurnJob, BurnsTheFolderIntoAnImageThatReadsLikeTheFolder) {
    ILBurner drive = imageWriter();
    ASSERT_EQ(drive.displayName, "Disc image writer");
    drive.writeSpeed = 8;
    JobEvents events;
    // Quotes and blanks together would split or shorten the label if it were not quoted on its way
    // to the builder.
    const std::string label = "Holiday \"best\" 2024";
    burn(drive, events, dvdFolder(), label);

    EXPECT_EQ(events.finishedCount, 1);
    EXPECT_EQ(events.result, 1) << events.reason;
    EXPECT_EQ(events.reason, "");
    const std::string image = dir.file("disc.iso");
    EXPECT_EQ(test::dvdReport(image), test::dvdReport(dvdFolder()));
    // Guards the comparison above: two reports that were both empty would be equal as well.
    EXPECT_NE(test::dvdReport(image).find("<length>3.000</length>"), std::string::npos);
    EXPECT_EQ(test::volumeId(image), label) << "a label with blanks and quotes is one argument";
    // Players read UDF, computers often ISO 9660: the image carries both. The ISO descriptors
    // begin at sector 16; the UDF recognition sequence follows them, its anchor at 256.
    const std::string bytes = test::readFile(image);
    // Reads the start of a 2048 byte sector, so sector 16 begins at byte 32,768. When the image is
    // too short it returns zero bytes of the same length, which keeps the indexing and substr
    // calls below valid and makes the comparisons fail.
    const auto sector = [&bytes](size_t number, size_t length) {
        return bytes.size() >= (number + 1) * 2048 ? bytes.substr(number * 2048, length)
                                                   : std::string(length, '\0');
    };
    // The primary volume descriptor: type byte 1, then the ISO 9660 identifier.
    EXPECT_EQ(sector(16, 6), std::string("\1CD001", 6));
    std::vector<std::string> recognition;
    // Goes on until a sector has a zero where its identifier should begin, with 32 as the upper
    // bound. The type byte in front is dropped, so just the five letters are compared.
    for (size_t number = 17; number < 32 && sector(number, 6)[1] != '\0'; ++number)
        recognition.push_back(sector(number, 6).substr(1));
    // CD001 closes the ISO descriptors; the other three must follow without a gap and in this
    // order for a reader to recognise UDF.
    EXPECT_EQ(recognition, (std::vector<std::string>{"CD001", "BEA01", "NSR02", "TEA01"}));
    // Tag 2 stored with its low byte first. The length is given because the text would otherwise
    // end at the zero byte.
    EXPECT_EQ(sector(256, 2), std::string("\2\0", 2)) << "the UDF anchor's tag";
    // A text that was not found gives -1, so 0 or more means that the line came.
    EXPECT_GE(events.indexOf("[mkfs] "), 0);
    EXPECT_GE(events.indexOf("[cdr] Track 01:"), 0);
    EXPECT_GT(events.indexOf("[cdr] Fixating..."), events.indexOf("[cdr] Track 01:"));
    EXPECT_EQ(leftRunFolders(), 0) << "the relay's FIFOs are removed";
    EXPECT_FALSE(fileExists(dir.file("ambient.iso")));
}

TEST_F(BurnJob, TheEngineChoosesAFreshImageForEveryRun) {
    // Without a file of the user's choice, each burn goes into the next free name in the
    // working folder, after the burned folder; a file that is there stays as it is.
    Mavora engine("burn-test");
    engine.setToolsFolder(test::toolsFolder());
    engine.cdRecord.discover();
    // Selects the last drive found, the disc image writer, as imageWriter() does.
    engine.settings.burnerIndex = static_cast<int>(engine.cdRecord.burners.size()) - 1;
    engine.settings.workingFolder = dir.file("work");
    // The slash at the end must not lead to an empty image name.
    engine.setOutputFolder(dvdFolder() + "/");
    createDirectoryTree(dir.file("work"));
    test::writeFile(dir.file("work/My DVD.iso"), "the user's own file");
    // Asking for the name does not take it: the first burn below still gets the same one.
    EXPECT_EQ(engine.imageFile(), dir.file("work/My DVD (2).iso"));

    // The first round writes (2), which makes (3) the next free name in the second.
    for (const char* expected : {"work/My DVD (2).iso", "work/My DVD (3).iso"}) {
        JobEvents events;
        // The engine outlives the events of one round, so its callbacks are set anew each time and
        // the threads are waited for before the round ends.
        engine.onBurnLine = [&events](std::string line) { events.line(std::move(line)); };
        engine.onBurnFinished = [&events](int ok, std::string text) {
            events.finished(ok, std::move(text));
        };
        // The check and the write see the same disc: a blank one.
        ILBurner drive;
        ASSERT_TRUE(engine.chosenBurner(drive));
        EXPECT_EQ(drive.imageFile, dir.file(expected));
        // The inspection must leave the new name unused as well, or the burn after it would find a
        // written disc or move on to another number.
        EXPECT_TRUE(inspectMedia(drive).blank) << expected;
        // Returns while the job still runs; its result arrives through onBurnFinished.
        engine.burn();
        ASSERT_TRUE(events.waitFinished());
        ILCommandLineProcess::waitForThreadedRuns();
        EXPECT_EQ(events.result, 1) << expected << ": " << events.reason;
        EXPECT_GE(events.indexOf("Image file: " + dir.file(expected)), 0) << expected;
        EXPECT_EQ(test::dvdReport(dir.file(expected)), test::dvdReport(dvdFolder()));
    }
    EXPECT_EQ(test::readFile(dir.file("work/My DVD.iso")), "the user's own file");
    EXPECT_FALSE(fileExists(dir.file("ambient.iso")));

    // A file of the user's choice is taken as it is.
    engine.setImageFile(dir.file("chosen.iso"));
    // No number is added and the label plays no part once a file has been chosen.
    EXPECT_EQ(engine.imageFile(), dir.file("chosen.iso"));
}

// Nothing is burned here: the names are worked out from the label, the burned folder and the files
// already in the working folder.
TEST_F(BurnJob, TheImageIsNamedAfterTheDiscLabel) {
    Mavora engine("burn-test");
    engine.settings.workingFolder = dir.file("work");
    engine.setOutputFolder(dvdFolder());
    createDirectoryTree(dir.file("work"));
    test::writeFile(dir.file("work/Taken.iso"), "the user's own file");
    // The name to fall back on when the label gives no usable file name.
    const std::string folderName = fileNamePart(withoutTrailingSeparator(dvdFolder()));
    // Accented letters stay as they are. In the second label the outer blanks go, the slash
    // becomes a dash and the tab a blank, giving "Film-2024 A". A label of two dots would mean the
    // folder above, so it falls back to the folder name just as an empty label does.
    const struct {
        const char* label;
        std::string image;
    } cases[] = {
        {"Vacances d'\xc3\xa9t\xc3\xa9 2024", "Vacances d'\xc3\xa9t\xc3\xa9 2024.iso"},
        {"  Film/2024\tA ", "Film-2024 A.iso"},
        {"Taken", "Taken (2).iso"},
        {"..", folderName + ".iso"},
        {"", folderName + ".iso"},
    };
    for (const auto& c : cases) {
        // One engine serves all cases, so a new label must replace what the one before it led to.
        engine.setDiscLabel(c.label);
        EXPECT_EQ(engine.imageFile(), dir.file("work/" + c.image)) << c.label;
    }
}

// Compares the built command lines without starting a program.
TEST_F(BurnJob, CommandLines) {
    // A blank in the tools folder makes the quotes around the program necessary.
    ILBurner drive("/opt/my tools");
    drive.address = "1,0,0";
    drive.writeSpeed = 706;
    // The suffix s counts the size in sectors; 2,295,104 of them are 4,700,372,992 bytes. The
    // writer needs the size from outside because its input is a pipe.
    EXPECT_EQ(drive.writerCommand(2295104, "/tmp/run/abc"),
              "\"/opt/my tools/cdrecord\" -tsize=2295104s -v speed=706 gracetime=0 dev=1,0,0 "
              "/tmp/run/abc");
    // Without a size the writer reads it from the image's header.
    EXPECT_EQ(
        drive.writerCommand(std::nullopt, "/tmp/run/abc"),
        "\"/opt/my tools/cdrecord\" -isosize -v speed=706 gracetime=0 dev=1,0,0 /tmp/run/abc");
    // Without a label the -V option is left out entirely. The text is compared exactly, including
    // the two blanks before the folder.
    EXPECT_EQ(drive.imageBuilderCommand("/tmp/run/in", "/v/My DVD", ""),
              "\"/opt/my tools/mkisofs\" -dvd-video -o /tmp/run/in  \"/v/My DVD\"");
    // Both values hold a quote followed by something that looks like an option. Badly escaped, the
    // folder would bring in a second -o and the label a -x.
    const std::string labelled =
        drive.imageBuilderCommand("/tmp/run/in", "/v/a\" -o \"b", "Summer \"23\" -x");
    // Split again before comparing, so what counts is the arguments the builder receives and not
    // the style of escaping.
    EXPECT_EQ(splitCommandLine(labelled),
              (std::vector<std::string>{"/opt/my tools/mkisofs", "-V", "Summer \"23\" -x",
                                        "-dvd-video", "-o", "/tmp/run/in", "/v/a\" -o \"b"}));
}

// A burn has two processes whose ends can arrive in either order. The verdict has to be the same
// both ways and name the cause, not its consequence.
TEST(BurnVerdict, NamesTheFirstCauseWhicheverEndArrivesFirst) {
    using Builder = BurnVerdict::BuilderEnd;
    using Writer = BurnVerdict::WriterEnd;
    struct Case {
        const char* what;
        // In order: whether the builder started, its exit status, whether the burn stopped it, and
        // its last words. Left empty it stands for a good end. 128 + 15 is the usual status of a
        // program ended by SIGTERM.
        Builder builder;
        // In order: success, whether the burn stopped the writer, and its message. After a builder
        // failure, a writer that failed by itself adds its message on a second line; one that was
        // stopped adds nothing.
        Writer writer;
        int ok;
        std::string reason;
    } cases[] = {
        {"both succeed", {}, {}, 1, ""},
        {"the builder fails and starves the writer",
         {true, 255, false, "Not a DVD folder"},
         {false, false, "cdrecord: Input ended early"},
         0,
         "mkisofs failed (exit status 255): Not a DVD folder\ncdrecord: Input ended early"},
        {"the builder fails and the burn stops the waiting writer",
         {true, 1, false, "Volume ID string too long"},
         {false, true, "cdrecord failed (exit status 143)."},
         0,
         "mkisofs failed (exit status 1): Volume ID string too long"},
        {"the builder cannot start",
         {false, -1, false, ""},
         {false, true, "stopped"},
         0,
         "The image builder could not be started."},
        {"the writer fails and the burn stops the builder",
         {true, 128 + 15, true, "Writing:  10% done"},
         {false, false, "cdrecord: The image will not fit"},
         0,
         "cdrecord: The image will not fit"},
        {"the writer fails after the builder ended well",
         {},
         {false, false, "cdrecord: No disc"},
         0,
         "cdrecord: No disc"},
        {"a writer stopped although nothing failed",
         {},
         {false, true, "x"},
         0,
         "The disc writer was stopped."},
    };
    for (const Case& c : cases) {
        // Runs each case twice with a new verdict, once for each order of arrival.
        for (const bool builderFirst : {true, false}) {
            BurnVerdict verdict;
            // The return value tells whether both ends are in now. It is kept for the checks
            // below, because calling again would report the same end twice.
            const bool firstEnds =
                builderFirst ? verdict.builderEnded(c.builder) : verdict.writerEnded(c.writer);
            const bool secondEnds =
                builderFirst ? verdict.writerEnded(c.writer) : verdict.builderEnded(c.builder);
            const std::string order = builderFirst ? " (builder first)" : " (writer first)";
            EXPECT_FALSE(firstEnds) << c.what << order;
            // True exactly on the second call, which lets the caller report the end of the burn
            // once.
            EXPECT_TRUE(secondEnds) << c.what << order;
            EXPECT_EQ(verdict.succeeded() ? 1 : 0, c.ok) << c.what << order;
            EXPECT_EQ(verdict.reason(), c.reason) << c.what << order;
        }
    }
}

// Failures of the builder, of the writer and of the disc go through the same checks: one finished
// event, the right cause first, and no image, temporary file or run folder left.
TEST_F(BurnJob, FailuresEndTheBurnWithTheirReason) {
    // A tools folder that lacks one program.
    const auto toolsWithout = [&](const std::string& missing) {
        const std::string tools = dir.file("tools-without-" + missing);
        createDirectoryTree(tools);
        for (const std::string program : {"cdrecord", "mkisofs"}) {
            if (program != missing) {
                // EXPECT and not ASSERT: ASSERT returns without a value, which a lambda that
                // returns a string does not allow.
                EXPECT_EQ(symlink((test::toolsFolder() + "/" + program).c_str(),
                                  (tools + "/" + program).c_str()),
                          0);
            }
        }
        return tools;
    };
    // The folder exists but is empty, so the builder itself has to reject it.
    createDirectoryTree(dir.file("not a dvd"));
    // A tools folder whose image builder a signal ends.
    const std::string crashing = dir.file("tools-crashing");
    createDirectoryTree(crashing);
    EXPECT_EQ(
        symlink((test::toolsFolder() + "/cdrecord").c_str(), (crashing + "/cdrecord").c_str()), 0);
    // The script sends the signal to its own shell, so the builder ends by signal 11 and not with
    // an exit status.
    test::writeFile(crashing + "/mkisofs", "#!/bin/sh\nkill -SEGV $$\n");
    // Without the execute permission the script could not be started, which is a different
    // failure.
    chmod((crashing + "/mkisofs").c_str(), 0755);
    struct Case {
        const char* what;
        std::string tools;
        std::string folder;
        std::string label;
        // In sectors; 100 are 204,800 bytes, less than the folder needs. An empty text leaves the
        // variable unset.
        std::string capacity;
        // A part of the first line is enough, since the full text can hold paths and further
        // causes.
        const char* reason;
    } cases[] = {
        {"no mkisofs", toolsWithout("mkisofs"), dvdFolder(), "", "", "mkisofs"},
        {"no cdrecord", toolsWithout("cdrecord"), dvdFolder(), "", "", "cdrecord"},
        // The builder refuses the label: it never opens the relay, which must not hold the
        // writer waiting.
        {"builder fails", test::toolsFolder(), dvdFolder(), std::string(40, 'L'), "",
         "Volume ID string too long"},
        // Again: whether the writer has started when the builder fails is a race.
        {"builder fails again", test::toolsFolder(), dvdFolder(), std::string(40, 'L'), "",
         "Volume ID string too long"},
        {"builder fails a third time", test::toolsFolder(), dvdFolder(), std::string(40, 'L'), "",
         "Volume ID string too long"},
        {"not a DVD folder", test::toolsFolder(), dir.file("not a dvd"), "", "", "mkisofs"},
        {"builder killed", crashing, dvdFolder(), "", "",
         "mkisofs failed (killed by signal 11, SIGSEGV)"},
        {"disc too small", test::toolsFolder(), dvdFolder(), "", "100", "will not fit"},
    };
    for (const Case& c : cases) {
        // Set before the drive is discovered and before the burn starts, so that each cdrecord run
        // sees the small disc.
        if (!c.capacity.empty())
            environment.set("MAVORA_VIRTUAL_CAPACITY", c.capacity);
        ILBurner drive = imageWriter(c.tools);
        JobEvents events;
        burn(drive, events, c.folder, c.label);
        // Two programs end in each burn, but the caller may hear of it just once.
        EXPECT_EQ(events.finishedCount, 1) << c.what;
        EXPECT_EQ(events.result, 0) << c.what;
        // The first cause comes first, whichever program's end arrived first.
        const std::string firstLine = events.reason.substr(0, events.reason.find('\n'));
        // A reason with a single cause has no line break; the search then gives npos and the whole
        // text is taken as the first line.
        EXPECT_NE(firstLine.find(c.reason), std::string::npos) << c.what << ": " << events.reason;
        // A writer that the failure kept from starting is no second cause.
        if (c.tools == test::toolsFolder()) {
            // Limited to the complete tools folder: where a program is missing or crashes, this
            // message may be the true cause.
            EXPECT_FALSE(contains(events.reason, "could not be started")) << events.reason;
        }
        EXPECT_FALSE(fileExists(dir.file("disc.iso"))) << c.what;
        // The image is written under this temporary name, which must go as well when the burn
        // fails.
        EXPECT_FALSE(fileExists(dir.file("disc.iso.part"))) << c.what;
        EXPECT_EQ(leftRunFolders(), 0) << c.what;
        // Otherwise the small capacity would carry over to whatever case follows.
        environment.unset("MAVORA_VIRTUAL_CAPACITY");
    }
}

// The speeds belong to the inserted medium, so a query has to be able to empty the list as well as
// fill it, and must leave other drives alone.
TEST_F(BurnJob, SpeedsFollowTheMediumAndUnknownDrivesChangeNothing) {
    ILCDRecord record(test::toolsFolder());
    record.discover();
    ASSERT_EQ(record.burners.back().speeds, (std::vector<ILBurnerSpeed>{{16}, {8}, {4}}));

    // The medium leaves: a second query replaces the list by an empty one.
    environment.set("MAVORA_VIRTUAL_MEDIUM", "none");
    // A copy, to show that the query updates both the drive it was given and the matching entry in
    // the list.
    ILBurner drive = record.burners.back();
    // True means that the drive is known, even when it now has no speeds to offer.
    EXPECT_TRUE(record.querySpeeds(drive));
    EXPECT_TRUE(record.burners.back().speeds.empty());
    EXPECT_TRUE(drive.speeds.empty());
    EXPECT_EQ(record.commandLine,
              "\"" + test::toolsFolder() + "/cdrecord\" -prcap -v dev=1000,0,0");

    // A disc is in again while the list is still empty from the query above, so speeds written to
    // the wrong drive could show.
    environment.set("MAVORA_VIRTUAL_MEDIUM", "dvd+rw-used");
    ILBurner stranger;
    stranger.address = "9,9,9";
    // A copy of the whole list; a reference would change along with it and prove nothing.
    const auto before = record.burners;
    EXPECT_FALSE(record.querySpeeds(stranger));
    EXPECT_TRUE(stranger.speeds.empty());
    EXPECT_EQ(record.burners.back().speeds, before.back().speeds);

    ILBurner oneZeroZero;
    oneZeroZero.address = "1,0,0";
    // The address belongs to no listed drive. What counts here is the command that was built, with
    // the address as an argument of its own.
    record.ejectDisc(oneZeroZero);
    EXPECT_EQ(
        splitCommandLine(record.commandLine),
        (std::vector<std::string>{test::toolsFolder() + "/cdrecord", "-dev", "1,0,0", "-eject"}));
}

// An inspection gives back a record of the disc and also passes on what the program printed.
// Without the program it stays silent and returns an empty record.
TEST_F(BurnJob, InspectionForwardsEveryLineBehindItsPrefix) {
    ILBurner drive = imageWriter();
    std::vector<std::string> lines;
    drive.onJobLine = [&lines](std::string line) { lines.push_back(std::move(line)); };
    const ILMedia media = inspectMedia(drive);
    EXPECT_EQ(media.type, "DVD-R sequential recording");
    EXPECT_TRUE(media.blank);
    // 4,700,372,992 bytes, more than 32 bits can hold, hence the LL.
    EXPECT_EQ(media.capacity, 2295104LL * 2048);
    ASSERT_EQ(lines.size(), 7u);
    for (const std::string& line : lines)
        EXPECT_TRUE(startsWith(line, "[cdr] ")) << line;
    EXPECT_EQ(drive.commandLine,
              "\"" + test::toolsFolder() + "/cdrecord\" -v -minfo -dev=1000,0,0");

    // Without the disc writer program: an empty record and no lines.
    lines.clear();
    // The temporary folder holds no cdrecord, so the program cannot be started.
    drive.toolsFolder = dir.path();
    const ILMedia none = inspectMedia(drive);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(none.type, "");
    EXPECT_FALSE(none.blank);
    EXPECT_EQ(none.capacity, 0);
    ILCDRecord missing(dir.path());
    // A missing program leads to an empty drive list, so callers must be ready for a list without
    // any drive.
    missing.discover();
    EXPECT_TRUE(missing.burners.empty());
}

// Adds the engine to the burn fixture. Its callbacks hold a reference to the events passed in, so
// a test declares the events before the engine and they are destroyed after it.
class DiscPreparation : public BurnJob {
protected:
    // An engine whose chosen writer is the disc image writer, its disc callbacks recorded.
    std::unique_ptr<Mavora> engine(JobEvents& events) {
        auto mavora = std::make_unique<Mavora>("burn-test");
        mavora->setToolsFolder(test::toolsFolder());
        mavora->cdRecord.discover();
        mavora->settings.burnerIndex = static_cast<int>(mavora->cdRecord.burners.size()) - 1;
        // The same file as in imageWriter(), so a disc burned directly is the one this engine
        // inspects afterwards.
        mavora->setImageFile(dir.file("disc.iso"));
        mavora->onDiscLine = [&events](std::string line) { events.line(std::move(line)); };
        // Called at once when there is nothing to blank, otherwise when the blanking has ended.
        mavora->onDiscReady = [&events](int ok, std::string text) {
            events.finished(ok, std::move(text));
        };
        return mavora;
    }
};

// prepareDisc() inspects the disc during the call and leaves the blanking to another thread, so
// the test looks at the events once in between and once at the end.
TEST_F(DiscPreparation, UsedDvdRwIsBlankedInTheBackground) {
    environment.set("MAVORA_VIRTUAL_MEDIUM", "dvd-rw-used");
    JobEvents events;
    auto mavora = engine(events);
    mavora->prepareDisc();
    {
        // The blanking thread may be adding lines at this moment. The lock ends with this block,
        // since holding it while waiting would keep the finished event from being recorded.
        std::lock_guard lock(events.mutex);
        EXPECT_EQ(events.finishedCount, 0) << "ready only when blanking has ended";
        ASSERT_FALSE(events.lines.empty());
        // The inspection's lines; the blanking, already under way on a fast machine, may
        // have added its own after them.
        for (const std::string& line : events.lines) {
            if (startsWith(line, "Blanking"))
                break;
            EXPECT_TRUE(startsWith(line, "[cdr] ")) << line;
        }
    }
    ASSERT_TRUE(events.waitFinished());
    ILCommandLineProcess::waitForThreadedRuns();
    EXPECT_EQ(events.result, 1) << events.reason;
    EXPECT_GE(events.indexOf("Blanking: 100% done."), 0) << "blanking lines carry no prefix";

    ILBurner drive;
    ASSERT_TRUE(mavora->chosenBurner(drive));
    // The variable still describes a used disc, so a blank one here is the result of the blanking,
    // remembered with the image file.
    const ILMedia media = inspectMedia(drive);
    EXPECT_TRUE(media.blank);
    // Blanking must not change the kind of disc: it can be erased again later.
    EXPECT_TRUE(media.erasable);
}

// Even an empty drive counts as ready, because this step decides just about blanking. Refusing a
// missing disc is left to the checks tested below.
TEST_F(DiscPreparation, OtherDiscsAreReadyAtOnce) {
    for (const char* medium : {"dvd+rw-used", "dvd-r", "none"}) {
        environment.set("MAVORA_VIRTUAL_MEDIUM", medium);
        JobEvents events;
        auto mavora = engine(events);
        mavora->prepareDisc();
        // Read without waiting and without the lock, since no thread was started.
        EXPECT_EQ(events.finishedCount, 1) << medium << ": ready during the call";
        EXPECT_EQ(events.result, 1) << medium;
        EXPECT_EQ(events.reason, "") << medium;
        EXPECT_EQ(events.indexOf("Blanking"), -1) << medium;
    }
}

// Each case pairs a disc and a folder with the one message expected, if any, and with whether the
// burn may start.
TEST_F(DiscPreparation, DiscChecksTellWhatIsWrong) {
    // A folder of exactly 1000 sectors.
    const std::string folder = dir.file("folder");
    createDirectoryTree(folder + "/VIDEO_TS");
    // With the 400 sectors of the other file this gives 1000. Both sizes are whole sectors, so no
    // rounding blurs the limit between a capacity of 1000 and 999.
    test::writeFile(folder + "/VIDEO_TS/a.vob", std::string(600 * 2048, 'a'));
    test::writeFile(folder + "/b", std::string(400 * 2048, 'b'));
    struct Case {
        const char* medium;
        const char* capacity;
        std::string folder;
        // The used rewritable discs are accepted although a message appears, because the erase
        // question is answered with yes.
        bool accepted;
        std::string message;
    } cases[] = {
        {"dvd-r", "1000", folder, true, ""}, // a size equal to the capacity fits
        {"dvd-r", "999", folder, false, folderTooBigMessage().text},
        {"cd-r", "", folder, false, "You must insert a DVD Disk. You have inserted a CD-R"},
        {"none", "", folder, false, "Please insert a DVD disk."},
        {"dvd-rw-used", "", folder, true, eraseDiscQuestion().text},
        {"dvd+rw-used", "", folder, true, eraseDiscQuestion().text},
        {"dvd-r", "", dir.file("missing"), false, missingFolderMessage().text},
    };
    for (const Case& c : cases) {
        environment.set("MAVORA_VIRTUAL_MEDIUM", c.medium);
        // The removal in the other branch matters: the 999 of the second case would otherwise stay
        // in force for the discs after it.
        if (*c.capacity)
            environment.set("MAVORA_VIRTUAL_CAPACITY", c.capacity);
        else
            environment.unset("MAVORA_VIRTUAL_CAPACITY");
        JobEvents events;
        auto mavora = engine(events);
        mavora->setOutputFolder(c.folder);
        std::vector<std::string> shown;
        // The first function shows a message, the second asks a question and returns the answer.
        // Both write to the same list, so the check sees every text in its order.
        const DiscDialogs dialogs = {
            [&](const DiscMessage& message) { shown.push_back(message.text); },
            [&](const DiscMessage& message) {
                shown.push_back(message.text);
                // Yes to erasing and no to anything else. The request to insert a disc is thus
                // declined, and that case ends after one question.
                return message.text == eraseDiscQuestion().text;
            }};
        EXPECT_EQ(checkBurnStart(*mavora, dialogs), c.accepted) << c.medium;
        // Compares the whole list, so a second or an unexpected message fails too.
        EXPECT_EQ(shown, c.message.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{c.message})
            << c.medium;
    }
}

// A written DVD-R can be neither used nor erased, so the user is asked for another disc until one
// fits or the answer is Cancel.
TEST_F(DiscPreparation, WrittenDvdRIsAskedForAgain) {
    // Write the DVD-R once; the disc is then written and not erasable.
    JobEvents burnEvents;
    ILBurner drive = imageWriter();
    burn(drive, burnEvents, dvdFolder(), "");
    // Without a successful first burn the disc would still be blank and the rest of the test would
    // mean nothing.
    ASSERT_EQ(burnEvents.result, 1) << burnEvents.reason;

    JobEvents events;
    auto mavora = engine(events);
    std::vector<std::string> asked;
    int answers = 0;
    // The words "tell" and "ask" record which of the two functions was called with the text.
    const DiscDialogs dialogs = {[&](const DiscMessage& m) { asked.push_back("tell " + m.text); },
                                 [&](const DiscMessage& m) {
                                     asked.push_back("ask " + m.text);
                                     // OK once (the disc is still the same), then Cancel.
                                     return ++answers == 1;
                                 }};
    // The first OK leads to another look at the disc, which is unchanged, and so to the same
    // question; the Cancel then ends the check with false.
    EXPECT_FALSE(checkDisc(*mavora, dialogs));
    EXPECT_EQ(asked, (std::vector<std::string>{"ask Please insert a DVD disk.",
                                               "ask Please insert a DVD disk."}));
}

} // namespace
} // namespace mavora
