/*
 * Feeds recorded tool reports and hand-made lines to the parsers that turn text into write speeds,
 * media, image sizes, drives, verdicts and progress. Most parsers take a whole list of lines and
 * return a value, so a test is one call and a comparison. Two work in steps: a writer verdict
 * first sees the lines, then the exit status, and only then is asked, while drive scanning uses up
 * letters from a table as it goes. The table itself is read from a sysfs-like folder tree that the
 * test builds.
 */
#include "burning/DiscWriterOutput.h"
#include "burning/ILCDRecord.h"
#include "engine/BurnLines.h"
#include "tests/burn/Fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace mavora {
namespace {

using test::fixtureLines;

// Reduces the parsed speeds to their numbers, keeping order and duplicates, so that a whole report
// can be compared with a short list.
std::vector<std::int32_t> speedValues(const std::vector<std::string>& lines) {
    std::vector<std::int32_t> values;
    for (const ILBurnerSpeed& speed : parseWriteSpeeds(lines))
        values.push_back(speed.speed);
    return values;
}

TEST(WriteSpeeds, RecordedReports) {
    EXPECT_EQ(speedValues(fixtureLines("prcap-image-writer-dvd-r.txt")),
              (std::vector<std::int32_t>{16, 8, 4}));
    EXPECT_EQ(speedValues(fixtureLines("prcap-real-dvd-rw.txt")),
              (std::vector<std::int32_t>{6, 4, 2}));
    // Without a medium there are no write speeds, and the result is an empty list and not an
    // error.
    EXPECT_TRUE(speedValues(fixtureLines("prcap-real-no-medium.txt")).empty());
}

TEST(WriteSpeeds, LineForms) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::int32_t> speeds;
    } cases[] = {
        // NONE adds nothing; duplicates stay, in order.
        {{"  Write Speed: 22160 kB/s == 16x DVD", "  Write Speed: == NONE x DVD",
          "  Write Speed: 5540 kB/s == 4x DVD", "  Write Speed: 5540 kB/s == 4x DVD"},
         {16, 4, 4}},
        // Without "==" the value starts at the second character: no number there.
        {{"  Write Speed: 16x DVD"}, {}},
        // Without "x DVD" the value runs to the end of the line.
        {{"Write Speed: 1385 kB/s ==  8"}, {8}},
        // Lines without the key, and values that hold no number, add nothing.
        {{"  Maximum write speed: 22160 kB/s (CD 125x, DVD 16x)", "Write Speed: == fast x DVD"},
         {}},
        // "x DVD" before "==" gives no value text.
        {{"Write Speed: 4x DVD == 8"}, {}},
    };
    // The first line serves as the failure message, so each case needs at least one line.
    for (const Case& c : cases)
        EXPECT_EQ(speedValues(c.lines), c.speeds) << c.lines.front();
}

TEST(MediaReport, RecordedReports) {
    const ILMedia dvdPlusRw = parseMediaReport(fixtureLines("minfo-image-writer-dvd+rw-used.txt"));
    EXPECT_EQ(dvdPlusRw.type, "DVD+RW");
    EXPECT_TRUE(dvdPlusRw.erasable);
    EXPECT_FALSE(dvdPlusRw.blank);
    // 2295104 sectors of 2048 bytes exceed the 4294967296 values of 32 bits. Truncated, the
    // capacity would come out as 405405696.
    EXPECT_EQ(dvdPlusRw.capacity, 4700372992LL); // 2295104 sectors, no 32-bit truncation
    EXPECT_EQ(dvdPlusRw.reserved, 1u);

    const ILMedia rw = parseMediaReport(fixtureLines("minfo-real-dvd-rw-complete.txt"));
    EXPECT_EQ(rw.type, "DVD-RW sequential recording");
    EXPECT_TRUE(rw.erasable);
    EXPECT_FALSE(rw.blank);

    const ILMedia appendable = parseMediaReport(fixtureLines("minfo-real-dvd+r-incomplete.txt"));
    // Only some states count as blank. A disc that could still take more data must not be offered
    // as an empty one.
    EXPECT_FALSE(appendable.blank) << "incomplete is not blank";
    EXPECT_FALSE(appendable.erasable);

    const ILMedia cd = parseMediaReport(fixtureLines("minfo-real-cd-r-blank.txt"));
    EXPECT_EQ(cd.type, "CD-R");
    EXPECT_TRUE(cd.blank);
    // The report counts sectors and the parser returns bytes, here 736964608.
    EXPECT_EQ(cd.capacity, 359846LL * 2048);

    const ILMedia none = parseMediaReport(fixtureLines("minfo-image-writer-none.txt"));
    // With no disc in the drive, the fields checked here stay at their empty values, so an empty
    // type tells that nothing is loaded.
    EXPECT_EQ(none.type, "");
    EXPECT_FALSE(none.blank);
    EXPECT_FALSE(none.erasable);
    EXPECT_EQ(none.capacity, 0);
    EXPECT_EQ(none.reserved, 0u);
}

// The value is cut at a fixed column and not searched for. "Mounted media type:" has 19 characters
// and the tools pad it with 7 blanks, which puts the value at index 26.
TEST(MediaReport, TypeStartsAtTheTwentySeventhCharacter) {
    EXPECT_EQ(parseMediaReport({"Mounted media type:       DVD+RW"}).type, "DVD+RW");
    // With a single blank the value fills indexes 20 to 25, so nothing is left from index 26 on.
    EXPECT_EQ(parseMediaReport({"Mounted media type: DVD+RW"}).type, "")
        << "a value left of index 26 loses its first characters";
    // Here the value starts at index 22, so its first four characters, "DVD-", are lost.
    EXPECT_EQ(parseMediaReport({"Mounted media type:   DVD-RW sequential"}).type, "RW sequential");
    // Padding beyond the column is kept as part of the value, so two blanks stay in front.
    EXPECT_EQ(parseMediaReport({"Mounted media type:         DVD-R"}).type, "  DVD-R");
}

TEST(MediaReport, LaterLinesOverrideEarlierOnes) {
    // The second line of each kind wins: the disc ends up erasable, and the status is the empty
    // one of the last line.
    const ILMedia media = parseMediaReport(
        {"Disk Is not erasable", "disk status:  empty", "Disk Is erasable", "disk status: "});
    EXPECT_TRUE(media.erasable);
    EXPECT_TRUE(media.blank) << "an empty status counts as blank";
    EXPECT_FALSE(parseMediaReport({"disk status: incomplete"}).blank);
    // Unlike an empty status, a size line that cannot be read leaves the earlier value alone: 100
    // sectors of 2048 bytes stay 204800.
    EXPECT_EQ(parseMediaReport({"phys size:... 100", "phys size:...  oops"}).capacity, 204800)
        << "a size line without a number is ignored";
}

TEST(ImageSize, SizeLineMustStartTheLine) {
    EXPECT_EQ(parseImageSize(fixtureLines("print-size-genisoimage.txt")), 822);
    // Of several size lines the last one counts, so a total printed later replaces the first.
    EXPECT_EQ(parseImageSize({"Total extents scheduled to be written = 10",
                              "Total extents scheduled to be written =   2295104"}),
              2295104);
    EXPECT_EQ(parseImageSize({"I: Total extents scheduled to be written = 10"}), 0);
    // Zero stands for an unknown size, whether the line is missing, has something in front of it
    // or holds no number.
    EXPECT_EQ(parseImageSize({"Total extents scheduled to be written = many"}), 0);
    EXPECT_EQ(parseImageSize({}), 0);
}

TEST(WriterVerdict, JudgedFromStatusAndLines) {
    // The order is fixed: see() for each line, exited() once, then the questions. This run has
    // both a fixation line and status 0, so it succeeds and has no reason to give.
    WriterVerdict good(true);
    good.see("Track 01:    3 of    3 MB written.");
    good.see("Fixating...");
    good.exited(0);
    EXPECT_TRUE(good.succeeded());
    EXPECT_EQ(good.reason("cdrecord"), "");

    WriterVerdict shortInput(true);
    shortInput.see("cdrecord: Bad track.");
    // Both lines carry the program's name, and the later, more telling one becomes the reason.
    shortInput.see("cdrecord: Input ended early: 10 of 20 sectors were read. The write failed; "
                   "no image was kept.");
    shortInput.exited(1);
    EXPECT_FALSE(shortInput.succeeded());
    EXPECT_EQ(shortInput.reason("cdrecord"), "cdrecord: Input ended early: 10 of 20 sectors "
                                             "were read. The write failed; no image was kept.");

    // The status is 0, but no "Fixating..." line was seen and only 1 of 3 MB was written, so the
    // verdict is still failure.
    WriterVerdict noFixation(true);
    noFixation.see("Track 01:    1 of    3 MB written.");
    noFixation.exited(0);
    EXPECT_FALSE(noFixation.succeeded()) << "an exit status of 0 alone is not trusted";

    WriterVerdict killed(false);
    // Statuses above 128 follow the shell's convention of 128 plus the signal number, so 143 is
    // signal 15.
    killed.exited(143);
    EXPECT_EQ(killed.reason("cdrecord"), "cdrecord failed (killed by signal 15, SIGTERM).");
}

TEST(Scanbus, RecordedScans) {
    DriveLetterTable noDrives;
    const auto own = burnersFromScanbus(fixtureLines("scanbus-image-writer-only.txt"), noDrives);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].address, "1000,0,0");
    EXPECT_EQ(own[0].displayName, "Disc image writer");
    EXPECT_EQ(own[0].driveLetter, "");

    // Only the removable CD-ROM: the disk, the empty slot and the unquoted line add nothing.
    const auto classic = burnersFromScanbus(fixtureLines("scanbus-classic-with-disk.txt"), {});
    ASSERT_EQ(classic.size(), 1u);
    EXPECT_EQ(classic[0].address, "1,0,0");
    EXPECT_EQ(classic[0].displayName, "TSSTcorp CDDVDW SH-224DB ") << "blanks stay";
}

TEST(Scanbus, DriveLettersByAddressThenFallback) {
    // sr0 reports the address of the second drive; sr1 reports none.
    DriveLetterTable table = {{"sr0", 4, 0, 0, true, true}, {"sr1", 0, 0, 0, true, false}};
    const auto drives = burnersFromScanbus(fixtureLines("scanbus-two-drives.txt"), table);
    ASSERT_EQ(drives.size(), 3u);
    // This drive comes first in the scan, yet it does not get sr0: that letter has an address of
    // its own and is kept for the drive at 4,0,0.
    EXPECT_EQ(drives[0].driveLetter, "sr1") << "no address match: the free letter";
    EXPECT_EQ(drives[0].displayName, "[sr1] HL-DT-ST DVDRAM GH24NSD1 ");
    EXPECT_EQ(drives[1].driveLetter, "sr0") << "matched by address";
    EXPECT_EQ(drives[1].address, "4,0,0");
    EXPECT_EQ(drives[2].driveLetter, "") << "the fallback letter is given out once";
    EXPECT_EQ(drives[2].displayName, "Disc image writer");
}

TEST(Scanbus, HeadingsAndMalformedLines) {
    // A well-formed line, given twice below. As even that yields no drive, the first two lines
    // must be skipped by position, whatever they hold.
    const std::string driveLine = "\t0,0,0\t  0) 'A' 'B' 'C' Removable CD-ROM";
    EXPECT_TRUE(burnersFromScanbus({driveLine, driveLine}, {}).empty())
        << "the first two lines are never parsed";
    for (const std::string& line : {
             std::string("0,0,0\t  0) 'A' 'B' 'C' Removable CD-ROM"),  // no leading tab
             std::string("\t0,0,0  0) 'A' 'B' 'C' Removable CD-ROM"),  // no second tab
             std::string("\t0,0,0\t  0) 'A' 'B' 'C Removable CD-ROM"), // open apostrophe
             std::string("\t0,0,0\t  0) 'A' 'B' 'C' Disk"),
             std::string("\t0,0,0\t  0) CD-ROM 'A' 'B' 'C'"), // CD-ROM before the fields
             std::string("\t\t"),
         }) {
        std::vector<ILBurner> drives;
        DriveLetterTable table;
        // Calling the line parser directly avoids the skipping of headings, so each line is
        // refused for its own defect. A refused line must not leave a half-filled drive behind.
        EXPECT_FALSE(parseScanbusLine(line, drives, table)) << line;
        EXPECT_TRUE(drives.empty());
    }
}

TEST(Scanbus, DriveTableFromSysfs) {
    test::TempDir sys;
    const std::string block = sys.file("block"), devices = sys.file("devices");
    // The order matters, because mkdir() makes one level at a time and each parent must exist
    // before its children.
    for (const std::string& folder :
         {block, devices, devices + "/host3", devices + "/host3/target3:0:1",
          devices + "/host3/target3:0:1/3:0:1:0", devices + "/usb1", block + "/sr10",
          block + "/sr2", block + "/sda"})
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The drive sr10 hangs on a USB folder whose path has no host:channel:target:lun part, so it
    // is listed without an address.
    ASSERT_EQ(symlink((devices + "/usb1").c_str(), (block + "/sr10/device").c_str()), 0);
    test::writeFile(devices + "/host3/target3:0:1/3:0:1:0/vendor", "HL-DT-ST\n");
    ASSERT_EQ(
        symlink((devices + "/host3/target3:0:1/3:0:1:0").c_str(), (block + "/sr2/device").c_str()),
        0);
    const DriveLetterTable table = driveLetterTable(sys.path());
    ASSERT_EQ(table.size(), 2u) << "sda is no optical drive";
    // The letters are sorted by number. Sorted as text, sr10 would come before sr2.
    EXPECT_EQ(table[0].letter, "sr2");
    EXPECT_TRUE(table[0].hasAddress);
    // The folder name 3:0:1:0 means host, channel, target and lun. The host becomes the port and
    // the channel is left out, which gives 3, 1 and 0.
    EXPECT_EQ(table[0].port, 3);
    EXPECT_EQ(table[0].target, 1);
    EXPECT_EQ(table[0].lun, 0);
    EXPECT_EQ(table[1].letter, "sr10");
    EXPECT_FALSE(table[1].hasAddress) << "no SCSI address in the device link";

    std::vector<ILBurner> drives;
    // The parser may change the table it is given, so it works on a copy of the constant one.
    DriveLetterTable letters = table;
    ASSERT_TRUE(
        parseScanbusLine("\t3,1,0\t  0) 'HL-DT-ST' 'X' 'Y' Removable CD-ROM", drives, letters));
    // The address 3,1,0 leads to sr2. The name joins the letter, vendor and model, and the third
    // quoted field, 'Y', does not appear.
    EXPECT_EQ(drives[0].displayName, "[sr2] HL-DT-ST X");
}

TEST(BurnLines, ProgressFixationAndMessages) {
    // `position` is the expected place on a bar of length 100. Lines that are no measurable
    // progress give 0, and so does a total of 0 MB, which must not lead to a division.
    struct Case {
        const char* line;
        BurnLineEffect::Kind kind;
        int position;
    } cases[] = {
        {"[cdr] Track 01:   12 of 4400 MB written.", BurnLineEffect::progress, 0}, // 0.27
        {"[cdr] Track 01: 2200 of 4400 MB written.", BurnLineEffect::progress, 50},
        {"[cdr] Track 01: 4400 of 4400 MB written.", BurnLineEffect::progress, 100},
        {"[cdr] Track 01: Total bytes read/written: 1/1", BurnLineEffect::progress, 0}, // no "of"
        {"[cdr] Track 01:   12 of    0 MB written.", BurnLineEffect::progress, 0},
        {"[cdr] Track 01:   xx of   10 MB written.", BurnLineEffect::progress, 0},
        {"[cdr] Fixating...", BurnLineEffect::fixating, 100},
        {"[mkfs] [cdr] Track 01: 1 of 2 MB", BurnLineEffect::message, 0},
        {"[cdr] Last chance to quit, starting real write in 0 seconds.", BurnLineEffect::hidden, 0},
        {"[mkfs]  12.34% done, estimate finish Tue", BurnLineEffect::hidden, 0},
        {"[mkfs] Warning: Directory loop", BurnLineEffect::hidden, 0},
        {"[cdr] Cdrecord Copyright (C) 1995", BurnLineEffect::hidden, 0},
        {"[cdr] cdrecord: Input ended early", BurnLineEffect::message, 0},
    };
    for (const Case& c : cases) {
        // The second argument is the length of the bar: 2200 of 4400 MB gives 50, and fixation
        // fills the bar. The prefix counts only at the start of the line, so "[mkfs] [cdr] Track"
        // is a plain message.
        const BurnLineEffect effect = burnLineEffect(c.line, 100);
        EXPECT_EQ(effect.kind, c.kind) << c.line;
        EXPECT_EQ(effect.barPosition, c.position) << c.line;
    }
}

} // namespace
} // namespace mavora
