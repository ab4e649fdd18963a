#pragma once
// Where the chapters of a video begin when the disc gets a chapter every few minutes.

#include <string>
#include <vector>

namespace mavora {

// The longest interval the settings offer, in minutes; 0 means one chapter per video.
inline constexpr int maximumChapterMinutes = 30;
// A DVD title holds at most this many chapters.
inline constexpr int maximumChaptersPerTitle = 99;

// The chapter starts inside one video, in seconds: its start, then one every `minutes`
// minutes, but none within its last minute. `minutes` 0 (or less) gives the start alone.
std::vector<double> chapterPoints(double durationSeconds, int minutes);

// A disc holds at most this many titles.
inline constexpr int maximumTitles = 99;

// Which videos make up each title: the first video of every title. Each video starts a
// chapter, so a title takes at most 99 videos and the next ones go on in further titles
// (each title plays on into the next). Empty when even 99 titles cannot hold them all.
std::vector<size_t> titleStarts(size_t videos);

// The chapter starts of every video, one list per video, titles as titleStarts makes them.
// Each video starts a chapter; when the marks inside the videos would take a title past
// the DVD limit, its last ones are left out.
std::vector<std::vector<double>> titleChapterPoints(const std::vector<double>& durations,
                                                    int minutes);

// The chapter starts of every video as given (each list starts at 0), cut so that no title
// passes the DVD limit, titles as titleStarts makes them.
std::vector<std::vector<double>> titleChapterPoints(std::vector<std::vector<double>> points);

// A file's own chapter marks as chapter starts inside a video of `durationSeconds`: its
// start first, then the marks in time order; a mark within a second of the one before it or
// of the video's end is left out.
std::vector<double> fileChapterPoints(const std::vector<double>& marks, double durationSeconds);

// The points as dvdauthor's chapters attribute takes them: "0,5:00,10:00,1:05:00".
std::string chapterListText(const std::vector<double>& points);

} // namespace mavora
