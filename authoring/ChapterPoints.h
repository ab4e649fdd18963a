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

// The chapter starts of every video of a title, one list per video. Each video starts a
// chapter; when the marks inside the videos would take the title past the DVD limit, the
// last ones are left out.
std::vector<std::vector<double>> titleChapterPoints(const std::vector<double>& durations,
                                                    int minutes);

// The points as dvdauthor's chapters attribute takes them: "0,5:00,10:00,1:05:00".
std::string chapterListText(const std::vector<double>& points);

} // namespace mavora
