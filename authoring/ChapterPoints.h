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

// The points as dvdauthor's chapters attribute takes them: "0,5:00,10:00,1:05:00".
std::string chapterListText(const std::vector<double>& points);

} // namespace mavora
