// Chapter points inside the videos and the project description that carries them.

#include "authoring/ChapterPoints.h"
#include "authoring/ILDVDAuthor.h"

#include <gtest/gtest.h>
#include <limits>

namespace mavora {
namespace {

// A mark sits at each multiple of the interval that leaves at least 60 s of video after it: at one
// minute, 119.9 s gets no mark, while 120 s gets 1:00 because exactly 60 s remain. An interval of
// zero or less gives the start alone.
TEST(ChapterPoints, EveryFewMinutesButNotInTheLastMinute) {
    struct Case {
        double seconds;
        int minutes;
        // Expected text as chapterListText writes it: m:ss below an hour, h:mm:ss from there on,
        // and a bare 0 for the start. An empty string skips the comparison for that row.
        const char* list;
    };
    const Case cases[] = {
        // One chapter per video.
        {0, 0, "0"},
        {5400, 0, "0"},
        {5400, -3, "0"},
        // Every minute.
        {2, 1, "0"},
        {60, 1, "0"},
        {119.9, 1, "0"},
        {120, 1, "0,1:00"},
        {125, 1, "0,1:00"},
        {180.5, 1, "0,1:00,2:00"},
        {3661, 1, ""}, // counted below
        // Every five minutes.
        {299, 5, "0"},
        {359.9, 5, "0"},
        {360, 5, "0,5:00"},
        {1500, 5, "0,5:00,10:00,15:00,20:00"},
        {1501, 5, "0,5:00,10:00,15:00,20:00"},
        {1560, 5, "0,5:00,10:00,15:00,20:00,25:00"},
        {5400, 5,
         "0,5:00,10:00,15:00,20:00,25:00,30:00,35:00,40:00,45:00,50:00,55:00,1:00:00,"
         "1:05:00,1:10:00,1:15:00,1:20:00,1:25:00"},
        // Every half hour, over a long film.
        {3 * 3600 + 30, 30, "0,30:00,1:00:00,1:30:00,2:00:00,2:30:00"},
        {3 * 3600 + 60, 30, "0,30:00,1:00:00,1:30:00,2:00:00,2:30:00,3:00:00"},
        // Nonsense durations give the start alone.
        {-50, 5, "0"},
        {std::numeric_limits<double>::quiet_NaN(), 5, "0"},
        {std::numeric_limits<double>::infinity(), 5, "0"},
    };
    for (const Case& c : cases) {
        const std::vector<double> points = chapterPoints(c.seconds, c.minutes);
        if (*c.list) {
            EXPECT_EQ(chapterListText(points), c.list) << c.seconds << " s, " << c.minutes;
        }
    }
    const std::vector<double> hour = chapterPoints(3661, 1);
    ASSERT_EQ(hour.size(), 61u); // 0 to 60 minutes; 61 would be in the last minute
    // The mark at 3600 s stays because 61 s follow it; one at 3660 s would leave a single second.
    EXPECT_EQ(hour.back(), 3600.0);
}

// The limit is shared by the whole title. Every start is reserved first, then marks are handed out
// in list order: the first film could use 119 but gets the 96 that remain, and the later films
// keep only their starts.
TEST(ChapterPoints, ATitleKeepsEveryVideoStartAndStaysWithinNinetyNineChapters) {
    // Three films of two hours with a chapter every minute: 3 starts + 96 marks.
    const auto lists = titleChapterPoints({7200, 7200, 7200}, 1);
    // Stops here on a wrong count, since the lines below index the lists.
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].size(), 97u);
    EXPECT_EQ(lists[1].size(), 1u);
    EXPECT_EQ(lists[2].size(), 1u);
    size_t total = 0;
    for (const auto& list : lists)
        total += list.size();
    EXPECT_EQ(total, 99u);

    // Ten points in all, so the limit cuts nothing. Times count from each video's own start, not
    // from the title's.
    const auto few = titleChapterPoints({125, 20, 61, 360}, 1);
    ASSERT_EQ(few.size(), 4u);
    EXPECT_EQ(chapterListText(few[0]), "0,1:00");
    EXPECT_EQ(chapterListText(few[1]), "0");
    EXPECT_EQ(chapterListText(few[2]), "0");
    EXPECT_EQ(chapterListText(few[3]), "0,1:00,2:00,3:00,4:00,5:00");
}

TEST(ProjectDescription, WithoutChaptersOrSubtitlesItIsAsItAlwaysWas) {
    // With no lists given, neither a chapters attribute nor a subpicture element is written.
    EXPECT_EQ(ILDVDAuthor::projectDescription({"/tmp/r/a", "/tmp/r/b"}),
              "<dvdauthor><vmgm></vmgm><titleset><titles><pgc><vob file=\"/tmp/r/a\" />"
              "<vob file=\"/tmp/r/b\" /><post>jump chapter 1;</post></pgc></titles></titleset>"
              "</dvdauthor>");
    EXPECT_EQ(ILDVDAuthor::projectDescription({"/tmp/r/a", "/tmp/r/b"}, {}, {}),
              ILDVDAuthor::projectDescription({"/tmp/r/a", "/tmp/r/b"}));
}

TEST(ProjectDescription, CarriesChapterPointsAndSubtitleLanguages) {
    // Chapter lists pair with the files by position. A stream with an empty language still gets
    // its subpicture element, only without the lang attribute, so the number of streams is kept.
    EXPECT_EQ(ILDVDAuthor::projectDescription({"/r/a", "/r/b"}, {"0,5:00,10:00", "0"}, {"de", ""}),
              "<dvdauthor><vmgm></vmgm><titleset><titles><subpicture lang=\"de\"/><subpicture/>"
              "<pgc><vob file=\"/r/a\" chapters=\"0,5:00,10:00\" /><vob file=\"/r/b\" "
              "chapters=\"0\" /><post>jump chapter 1;</post></pgc></titles></titleset>"
              "</dvdauthor>");
}

} // namespace
} // namespace mavora
