// Subtitle files beside a video: finding them, reading SubRip text, and spumux's description.

#include "authoring/SubtitleFile.h"
#include "authoring/ILDVDAuthorMovie.h"
#include "authoring/MovieRowTexts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavora {
namespace {

using test::TempDir;
using test::writeFile;

// The name before the suffix has to match exactly, including case, while the suffix may be "srt"
// or "SRT". A language part has to be exactly two letters, so "deu" and "d1" do not count, and it
// is returned in lower case: "FR" gives "fr".
TEST(SubtitleFile, IsFoundBesideTheVideoWithItsLanguage) {
    struct Case {
        std::vector<const char*> files; // beside "Film.v2.mkv"
        const char* found;              // empty: none
        const char* language;
    };
    const Case cases[] = {
        {{"Film.v2.srt"}, "Film.v2.srt", ""},
        {{"Film.v2.SRT"}, "Film.v2.SRT", ""},
        {{"Film.v2.de.srt"}, "Film.v2.de.srt", "de"},
        {{"Film.v2.FR.srt"}, "Film.v2.FR.srt", "fr"},
        // The plain name comes first, then the first language in name order.
        {{"Film.v2.fr.srt", "Film.v2.srt", "Film.v2.de.srt"}, "Film.v2.srt", ""},
        {{"Film.v2.fr.srt", "Film.v2.de.srt"}, "Film.v2.de.srt", "de"},
        // Not this video's subtitles, or no language code.
        {{"Film.srt", "Film.v2.deu.srt", "Film.v2.d1.srt", "Film.v2x.srt", "Film.v2.sub"}, "", ""},
        {{"film.v2.srt"}, "", ""},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, so the files of one row cannot be found by the next.
        TempDir folder;
        const std::string video = folder.file("Film.v2.mkv");
        // An empty file will do as the video, because the search goes by names and not by content.
        writeFile(video, "");
        for (const char* name : c.files)
            writeFile(folder.file(name), "1\n00:00:01,000 --> 00:00:02,000\nHi\n");
        const auto found = findSubtitleFile(video);
        // The row expects nothing, so the loop moves on before the checks that dereference the
        // result.
        if (*c.found == '\0') {
            EXPECT_FALSE(found) << c.files.front() << " gave " << found->path;
            continue;
        }
        ASSERT_TRUE(found) << c.found;
        EXPECT_EQ(found->path, folder.file(c.found));
        EXPECT_EQ(found->language, c.language);
    }
    // A folder named like a subtitle file is none.
    TempDir folder;
    writeFile(folder.file("a.mp4"), "");
    // The folder has to be really there. If mkdir failed unnoticed, the next check would pass
    // merely because nothing has that name.
    ASSERT_EQ(mkdir(folder.file("a.srt").c_str(), 0700), 0);
    EXPECT_FALSE(findSubtitleFile(folder.file("a.mp4")));
}

// Names are compared byte for byte with '/' as the only separator, and NAME.LL.srt belongs
// to a video NAME.LL.EXT beside it rather than to NAME.EXT.
TEST(SubtitleFile, BelongsToTheVideoWhoseWholeNameItCarries) {
    struct Case {
        const char* video;
        std::vector<const char*> files; // beside the video
        const char* found;              // empty: none
    };
    // With "a.en.mp4" present, a.en.srt belongs to that video, so "a.mp4" gets nothing or falls
    // back to a.de.srt. "a.en.srt.bak" is no video and claims nothing. Between "a.en.SRT" and
    // "a.en.srt" the first wins, because capital letters sort before small ones in byte order.
    const Case cases[] = {
        {"my\\clip.mp4", {"my\\clip.srt", "clip.srt"}, "my\\clip.srt"},
        {"my\\clip.mp4", {"clip.srt"}, ""},
        {"a.mp4", {"a.en.srt", "a.en.mp4"}, ""},
        {"a.en.mp4", {"a.en.srt", "a.mp4"}, "a.en.srt"},
        {"a.mp4", {"a.en.srt", "a.en.mp4", "a.de.srt"}, "a.de.srt"},
        {"a.mp4", {"a.en.srt", "a.en.srt.bak"}, "a.en.srt"},
        {"a.mp4", {"a.en.srt"}, "a.en.srt"},
        {"a.mp4", {"a.en.srt", "a.en.SRT"}, "a.en.SRT"},
        {"a\nb.mp4", {"a\nb.srt"}, "a\nb.srt"},
        {".hidden.mp4", {".hidden.srt"}, ".hidden.srt"},
    };
    for (const Case& c : cases) {
        TempDir folder;
        writeFile(folder.file(c.video), "");
        for (const char* name : c.files)
            writeFile(folder.file(name), "1\n00:00:01,000 --> 00:00:02,000\nHi\n");
        const auto found = findSubtitleFile(folder.file(c.video));
        if (*c.found == '\0') {
            EXPECT_FALSE(found) << c.video << " took " << found->path;
            continue;
        }
        ASSERT_TRUE(found) << c.video << " found nothing";
        EXPECT_EQ(found->path, folder.file(c.found)) << c.video;
    }
    // Relative to the current folder, a backslash name finds its own file too.
    TempDir folder;
    writeFile(folder.file("my\\clip.srt"), "");
    char previous[4096];
    // The current folder belongs to the whole process, so it is saved here in order to be restored
    // after the search.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    const auto found = findSubtitleFile("my\\clip.mp4");
    // The way back comes before the check of the result. A failed ASSERT leaves the test at once,
    // and later tests would then run in the wrong folder.
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(found);
    // The path comes back relative, just as the video was given, with no folder put in front. The
    // video itself was never created here.
    EXPECT_EQ(found->path, "my\\clip.srt");
}

TEST(SubtitleFile, TheProbeFindsItAndTheVideoListNamesIt) {
    TempDir folder;
    const std::string video = folder.file("clip \"one\".mp4");
    writeFile(video, "not a video");
    ILDVDAuthorMovie movie;
    movie.probe(video, test::toolsFolder());
    // Without a subtitle file the path and the row text are both empty, so the video list has
    // nothing to show.
    EXPECT_EQ(movie.subtitlePath, "");
    EXPECT_EQ(subtitleRowText(movie), "");
    writeFile(folder.file("clip \"one\".it.srt"), "");
    // The same movie is probed again: a second probe has to notice a file that has appeared since
    // the first. An empty subtitle file is enough, as it is only found here and not read.
    movie.probe(video, test::toolsFolder());
    EXPECT_EQ(movie.subtitlePath, folder.file("clip \"one\".it.srt"));
    EXPECT_EQ(movie.subtitleLanguage, "it");
    EXPECT_EQ(subtitleRowText(movie), "Subtitles : clip \"one\".it.srt");
}

TEST(SubRip, ReadsUtf8AndLatin1IntoCleanCues) {
    // The sample mixes a byte order mark, CRLF line ends, tags and a position code. The second
    // time line has a one-digit hour, a dot before a one-digit fraction and coordinates after the
    // end time, and all of these are accepted.
    const std::string utf8 = "\xEF\xBB\xBF"
                             "1\r\n"
                             "00:00:01,000 --> 00:00:02,500\r\n"
                             "<i>Gr\xC3\xBC\xC3\x9F</i> dich,\r\n"
                             "{\\an8}<font color=\"red\">Welt</font> 3 < 4\r\n"
                             "\r\n"
                             "2\r\n"
                             "0:00:04.2 --> 00:00:05,000 X1:10 X2:20\r\n"
                             "two\r\n";
    SubtitleText text = parseSubRip(utf8);
    ASSERT_EQ(text.error, "");
    ASSERT_EQ(text.cues.size(), 2u);
    EXPECT_DOUBLE_EQ(text.cues[0].start, 1.0);
    EXPECT_DOUBLE_EQ(text.cues[0].end, 2.5);
    // Tags and the position code are removed, but the "<" in "3 < 4" opens no tag and has to stay.
    EXPECT_EQ(text.cues[0].text, "Gr\xC3\xBC\xC3\x9F dich,\nWelt 3 < 4");
    EXPECT_DOUBLE_EQ(text.cues[1].start, 4.2);
    // Writing the cues gives one uniform form: numbers from 1, plain line feeds and three-digit
    // milliseconds, so 4.2 seconds becomes 00:00:04,200.
    EXPECT_EQ(subRipText(text.cues), "1\n00:00:01,000 --> 00:00:02,500\nGr\xC3\xBC\xC3\x9F dich,\n"
                                     "Welt 3 < 4\n\n2\n00:00:04,200 --> 00:00:05,000\ntwo\n\n");

    // Latin-1: "Grüß" in single bytes, without numbers, lone carriage returns.
    text = parseSubRip("00:01:00,000 --> 00:01:01,000\rGr\xFC\xDF\r\r");
    ASSERT_EQ(text.error, "");
    ASSERT_EQ(text.cues.size(), 1u);
    EXPECT_DOUBLE_EQ(text.cues[0].start, 60.0);
    // The bytes FC and DF are not valid UTF-8 here, so the text is taken as Latin-1 and each
    // becomes two bytes: C3 BC and C3 9F.
    EXPECT_EQ(text.cues[0].text, "Gr\xC3\xBC\xC3\x9F");
}

// Cues are sorted by start time, and the numbers in the file play no part. Of the five, number 2
// lasts no time and number 4 has no text, so three remain. The first would run to 4.0 but is cut
// to 2.0, where the next one starts.
TEST(SubRip, OrdersCuesAndDropsEmptyOrOverlappingTime) {
    const SubtitleText text = parseSubRip("3\n00:00:05,000 --> 00:00:06,000\nthird\n\n"
                                          "1\n00:00:01,000 --> 00:00:04,000\nfirst\n\n"
                                          "2\n00:00:03,000 --> 00:00:03,000\nno time\n\n"
                                          "4\n00:00:07,000 --> 00:00:08,000\n\n"
                                          "5\n00:00:02,000 --> 00:00:02,500\nsecond\n\n\n");
    ASSERT_EQ(text.error, "");
    ASSERT_EQ(text.cues.size(), 3u);
    EXPECT_EQ(text.cues[0].text, "first");
    EXPECT_DOUBLE_EQ(text.cues[0].end, 2.0); // gives way to the next cue
    EXPECT_EQ(text.cues[1].text, "second");
    EXPECT_EQ(text.cues[2].text, "third");
}

TEST(SubRip, BrokenTextSaysWhy) {
    // Lines are counted from 1, and the message mentions a number line only when one came before,
    // which is why the "not a cue" row has the shorter text. A cue that ends before it starts is
    // dropped rather than reported. The last row passes a length of 36 because the string would
    // otherwise end at its zero byte.
    const std::pair<std::string, std::string> cases[] = {
        {"", "it holds no subtitle"},
        {"\n\n  \n", "it holds no subtitle"},
        {"1\n00:00:02,000 --> 00:00:01,000\nbackwards\n", "it holds no subtitle"},
        {"1\nHello there\n", "line 2: a time line \"00:00:01,000 --> 00:00:02,000\" was expected "
                             "after the number on line 1"},
        {"1\n00:00:01,000 --> 00:00:02,000\nok\n\nnot a cue\n",
         "line 5: a time line \"00:00:01,000 --> 00:00:02,000\" was expected"},
        {"1\n00:00:01,000 -> 00:00:02,000\nx\n", "line 2: a time line \"00:00:01,000 --> "
                                                 "00:00:02,000\" was expected after the number "
                                                 "on line 1"},
        {"1\n00:61:01,000 --> 00:62:02,000\nx\n", "line 2: a time line \"00:00:01,000 --> "
                                                  "00:00:02,000\" was expected after the number "
                                                  "on line 1"},
        {"42\n", "line 2: a time line \"00:00:01,000 --> 00:00:02,000\" was expected after "
                 "the number on line 1"},
        {std::string("1\n00:00:01,000 --> 00:00:02,000\nx\0y\n", 36), "it is not a text file"},
    };
    for (const auto& [bytes, error] : cases) {
        const SubtitleText text = parseSubRip(bytes);
        EXPECT_EQ(text.error, error) << bytes;
        EXPECT_TRUE(text.cues.empty()) << bytes;
    }
    TempDir folder;
    EXPECT_EQ(readSubtitleFile(folder.file("gone.srt")).error, "it cannot be read");
    // 9 << 20 is 9437184 bytes, which is over the size limit. The answer is about the size and not
    // about a missing time line, which this text would lack as well.
    writeFile(folder.file("big.srt"), std::string(9 << 20, 'x'));
    EXPECT_EQ(readSubtitleFile(folder.file("big.srt")).error,
              "it is too large for a subtitle file");
}

TEST(SpumuxControl, KeepsTheTextInsideTheSafeAreaAndEscapesTheName) {
    // The arguments are the text file, PAL or not, and 16:9 or not. The margins are about a tenth
    // of the picture: 72 of 720 across and 57 of 576 down. The ampersand and the quote in the name
    // have to be escaped, or the quote would end the attribute early.
    EXPECT_EQ(spumuxControl("/tmp/run/a&b\"c", true, false),
              "<subpictures format=\"PAL\"><stream><textsub filename=\"/tmp/run/a&amp;b&quot;c\" "
              "characterset=\"UTF-8\" font=\"DejaVu Sans\" fontsize=\"28.0\" fill-color=\"white\" "
              "outline-color=\"black\" outline-thickness=\"3.0\" horizontal-alignment=\"center\" "
              "vertical-alignment=\"bottom\" left-margin=\"72\" right-margin=\"72\" "
              "top-margin=\"57\" bottom-margin=\"57\" movie-fps=\"25\" subtitle-fps=\"25\" "
              "aspect=\"4:3\"/></stream></subpictures>");
    // NTSC has 480 lines, so the bottom margin becomes 48. Only the values that depend on the
    // standard or the picture shape are looked for here.
    const std::string ntsc = spumuxControl("/x", false, true);
    for (const char* part : {"format=\"NTSC\"", "fontsize=\"24.0\"", "bottom-margin=\"48\"",
                             "movie-fps=\"29.97\"", "aspect=\"16:9\""})
        EXPECT_NE(ntsc.find(part), std::string::npos) << part;
}

} // namespace
} // namespace mavora
