// Chapters every few minutes and subtitles beside the videos, on real discs read back with
// libdvdread, and the subtitle pictures decoded from the disc's video objects by ffmpeg.

#include "engine/Mavora.h"
#include "platform/Paths.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <unistd.h>

using namespace mavora;
using namespace mavora::test;

namespace {

class ChaptersAndSubtitles : public EngineFixture {
protected:
    ChaptersAndSubtitles() : EngineFixture("chapters-test") {}

    // A video whose picture hardly changes: it encodes fast however long it is.
    std::string video(const std::string& name, double seconds) {
        const std::string path = media.file(name);
        makeVideo(path, "color=c=navy:size=64x48:rate=25", seconds);
        return path;
    }

    DvdInfo convert(const std::string& output) {
        {
            std::lock_guard lock(reports.mutex);
            reports.ok = false;
            reports.text.clear();
            reports.lines.clear();
        }
        // The disc without a menu: its videos are chapters of one title, one set of streams.
        engine->settings.menu = false;
        EngineFixture::convert(output);
        return readDvd(output);
    }

    std::string allLines() {
        std::string text;
        for (const std::string& line : reports.lines)
            text += line + "\n";
        return text;
    }
};

// A DVD cell starts at a group of pictures: 15 frames of PAL.
constexpr double gopSeconds = 0.6;

void expectLengths(const DvdInfo& dvd, const std::vector<double>& expected) {
    ASSERT_EQ(dvd.chapterLengths.size(), expected.size()) << dvd.report;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(dvd.chapterLengths[i], expected[i], gopSeconds + 0.05)
            << "chapter " << i + 1 << "\n"
            << dvd.report;
}

TEST_F(ChaptersAndSubtitles, ChaptersEveryMinuteOnARealDisc) {
    // 125 s: a mark at 1:00 (2:00 lies in the last minute); 20 s and 61 s: their start only.
    engine->addMovie(video("long.mp4", 125));
    engine->addMovie(video("short.mkv", 20));
    engine->addMovie(video("minute.avi", 61));
    const struct {
        int minutes;
        std::vector<double> lengths;
    } cases[] = {
        {1, {60, 65, 20, 61}},
        {0, {125, 20, 61}},
        {5, {125, 20, 61}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        engine->settings.chapterMinutes = c.minutes;
        const DvdInfo dvd = convert(media.file("dvd" + std::to_string(c.minutes)));
        ASSERT_TRUE(reports.ok) << reports.text;
        ASSERT_TRUE(dvd.readable) << dvd.report;
        EXPECT_EQ(dvd.titles, 1);
        EXPECT_EQ(dvd.chapters, static_cast<int>(c.lengths.size()));
        expectLengths(dvd, c.lengths);
        EXPECT_NEAR(dvd.lengthSeconds, 206, 1.0);
        EXPECT_TRUE(dvd.subtitleLanguages.empty()) << dvd.report;
    }
}

// A file with a chapter list of its own (named or not) gets its marks there, in place of
// the interval; an interval that was asked for replaces them.
TEST_F(ChaptersAndSubtitles, TheFilesOwnChaptersGiveTheMarks) {
    writeFile(media.file("chapters.txt"), ";FFMETADATA1\n"
                                          "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=4000\n"
                                          "title=Opening\n"
                                          "[CHAPTER]\nTIMEBASE=1/1000\nSTART=4000\nEND=9000\n"
                                          "[CHAPTER]\nTIMEBASE=1/1000\nSTART=9000\nEND=12000\n"
                                          "title=The end\n");
    for (const char* name : {"own.mkv", "own.mp4"}) {
        SCOPED_TRACE(name);
        const std::string film = media.file(name);
        makeMedia({"-f", "lavfi", "-i", "color=c=navy:size=64x48:rate=25:d=12", "-i",
                   media.file("chapters.txt"), "-map", "0", "-map_chapters", "1", "-c:v",
                   "mpeg2video", film});
        engine->reset();
        engine->addMovie(film);
        ASSERT_EQ(engine->movie(0).chapters.size(), 3u);
        EXPECT_EQ(engine->movie(0).chapters[0].title, "Opening");
        EXPECT_EQ(engine->movie(0).chapters[2].title, "The end");
        engine->settings.chapterMinutes = 5;
        engine->author.chapterIntervalForced = false;
        DvdInfo dvd = convert(media.file("dvd"));
        ASSERT_TRUE(reports.ok) << reports.text;
        expectLengths(dvd, {4, 5, 3});

        // mavora-cli --chapters 0: one chapter, whatever the file holds.
        engine->settings.chapterMinutes = 0;
        engine->author.chapterIntervalForced = true;
        dvd = convert(media.file("dvd-interval"));
        ASSERT_TRUE(reports.ok) << reports.text;
        expectLengths(dvd, {12});
    }
}

// The subtitle pictures of the first title set's video objects: start times in seconds
// from the start of the video stream, and how many pictures each carries.
struct SubtitlePicture {
    double start = 0;
    int rectangles = 0;
};
std::vector<SubtitlePicture> subtitlePictures(const std::string& videoObjects) {
    const RunResult start =
        runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                    "stream=start_time", "-of", "csv=p=0", videoObjects});
    const double videoStart = std::atof(start.output.c_str());
    const RunResult frames = runProgram(
        {"ffprobe", "-v", "error", "-select_streams", "s:0", "-show_frames", videoObjects});
    std::vector<SubtitlePicture> pictures;
    std::istringstream lines(frames.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("pts=") && line != "pts=N/A") {
            // Subtitle times are in microseconds.
            pictures.push_back({std::atof(line.c_str() + 4) / 1e6 - videoStart, 0});
        } else if (line.starts_with("start_display_time=") && !pictures.empty()) {
            pictures.back().start += std::atof(line.c_str() + 19) / 1000.0;
        } else if (line.starts_with("num_rects=") && !pictures.empty()) {
            pictures.back().rectangles = std::atoi(line.c_str() + 10);
        }
    }
    return pictures;
}

TEST_F(ChaptersAndSubtitles, SubtitlesBesideTheVideosBecomeAStreamWithItsLanguage) {
    // Encoded whole, then with the film in pieces of a second joined before its subtitle
    // stage.
    for (const bool inPieces : {false, true}) {
        SCOPED_TRACE(inPieces ? "in pieces" : "whole");
        ScopedEnvironment environment;
        if (inPieces) {
            environment.set("MAVORA_PIECE_SECONDS", "1");
            environment.set("MAVORA_PROCESSORS", "12");
        }
        while (engine->movieCount() > 0)
            engine->removeMovie(0);
        // First a video without subtitles, then one with German ones, then one whose subtitle
        // file is broken: every video plays, and the broken file is named in a warning.
        engine->addMovie(video("plain.mp4", 2));
        const std::string film = video("Film (1).mp4", 6);
        writeFile(media.file("Film (1).de.srt"), "1\n00:00:01,000 --> 00:00:02,500\n"
                                                 "Guten Tag, sch\xC3\xB6ne Welt\n\n"
                                                 "2\n00:00:03,500 --> 00:00:05,000\n"
                                                 "Zweite Zeile\nund eine dritte\n");
        engine->addMovie(film);
        const std::string broken = video("broken.mkv", 2);
        writeFile(media.file("broken.srt"), "1\nthis is not a subtitle file\n");
        engine->addMovie(broken);
        EXPECT_EQ(engine->movie(1).subtitlePath, media.file("Film (1).de.srt"));
        engine->settings.chapterMinutes = 0;

        const DvdInfo dvd = convert(media.file(inPieces ? "dvd-pieces" : "dvd"));
        ASSERT_TRUE(reports.ok) << reports.text << "\n" << allLines();
        ASSERT_TRUE(dvd.readable) << dvd.report;
        EXPECT_EQ(dvd.chapters, 3);
        expectLengths(dvd, {2, 6, 2});
        EXPECT_EQ(dvd.subtitleLanguages, std::vector<std::string>{"de"}) << dvd.report;
        const std::string text = allLines();
        EXPECT_NE(text.find("Warning : the subtitle file \"broken.srt\" is broken (line 2: "),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("\"broken.mkv\" is converted without it."), std::string::npos) << text;

        // Two pictures, at 1 s and 3.5 s of the film. Every video keeps its own clock on the
        // disc (the player follows the cells), and each starts as the first one does.
        const std::vector<SubtitlePicture> pictures = subtitlePictures(media.file(
            inPieces ? "dvd-pieces/VIDEO_TS/VTS_01_1.VOB" : "dvd/VIDEO_TS/VTS_01_1.VOB"));
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_NEAR(pictures[0].start, 1.0, 0.05);
        EXPECT_NEAR(pictures[1].start, 3.5, 0.05);
        for (const SubtitlePicture& picture : pictures)
            EXPECT_EQ(picture.rectangles, 1);
        EXPECT_EQ(text.find(" pieces, ") != std::string::npos, inPieces) << text;
    }
}

TEST_F(ChaptersAndSubtitles, AMissingSubtitleProgramFailsTheRunWithItsName) {
    const std::string clip = video("clip.mp4", 1);
    writeFile(media.file("clip.srt"), "1\n00:00:00,200 --> 00:00:00,800\nHi\n");
    engine->addMovie(clip);
    TempDir tools;
    for (const char* tool : {"ffmpeg", "dvdauthor"})
        symlink((toolsFolder() + "/" + tool).c_str(), tools.file(tool).c_str());
    engine->setToolsFolder(tools.path());
    convert(media.file("dvd"));
    EXPECT_FALSE(reports.ok);
    EXPECT_NE(reports.text.find("The subtitle program could not be started for \"clip.srt\""),
              std::string::npos)
        << reports.text;
}

} // namespace
