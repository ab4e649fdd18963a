/*
 * Works out where chapters begin and writes them as text. The starts inside one video come from a
 * fixed interval or from the file's own marks. titleChapterPoints then spreads the videos over
 * titles and shortens the lists to fit the DVD limit, and chapterListText writes one list out. The
 * functions share no state, and times are seconds from the start of the video.
 */
#include "authoring/ChapterPoints.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace mavora {

std::vector<double> chapterPoints(double durationSeconds, int minutes) {
    std::vector<double> points{0.0};
    // An infinite or NaN duration also leaves the start alone.
    if (minutes <= 0 || !std::isfinite(durationSeconds))
        return points;
    // With 600 seconds and 5 minutes the step is 300 and the last mark allowed is 540, so the
    // points are 0 and 300.
    const double step = 60.0 * minutes;
    // A mark in the last minute would make a chapter too short to be worth a button press.
    const double lastMark = durationSeconds - 60.0;
    // Capped so that a nonsense duration cannot make a list without end.
    for (double point = step; point <= lastMark && points.size() < 100000; point += step)
        points.push_back(point);
    return points;
}

std::vector<size_t> titleStarts(size_t videos) {
    const auto perTitle = static_cast<size_t>(maximumChaptersPerTitle);
    if (videos > perTitle * maximumTitles)
        return {};
    std::vector<size_t> starts;
    // No videos still gives one title starting at 0; 100 videos give the starts 0 and 99.
    for (size_t first = 0; first < std::max<size_t>(videos, 1); first += perTitle)
        starts.push_back(first);
    return starts;
}

std::vector<std::vector<double>> titleChapterPoints(std::vector<std::vector<double>> points) {
    std::vector<std::vector<double>> lists;
    std::vector<size_t> starts = titleStarts(points.size());
    // The end of the last title, so that each title runs from its start to the next entry. When
    // titleStarts gives nothing for too many videos, this entry stands alone, the loop is skipped
    // and the result is empty.
    starts.push_back(points.size());
    for (size_t title = 0; title + 1 < starts.size(); ++title) {
        const auto videos = static_cast<long long>(starts[title + 1] - starts[title]);
        // Each video's own start is set aside first, and the rest is shared in order, earlier
        // videos first. Two videos with 60 points each leave 97 inner marks: the first keeps its
        // 59, the second 38, and 2 + 97 makes 99.
        long long innerMarksLeft = maximumChaptersPerTitle - videos;
        for (size_t video = starts[title]; video < starts[title + 1]; ++video) {
            std::vector<double> list = std::move(points[video]);
            if (list.empty())
                list.push_back(0.0);
            const long long inner = static_cast<long long>(list.size()) - 1;
            const long long kept = std::max(0LL, std::min(inner, innerMarksLeft));
            // The extra one is the video's start, which survives even when no inner marks are
            // left.
            list.resize(static_cast<size_t>(kept + 1));
            innerMarksLeft -= kept;
            lists.push_back(std::move(list));
        }
    }
    return lists;
}

std::vector<std::vector<double>> titleChapterPoints(const std::vector<double>& durations,
                                                    int minutes) {
    std::vector<std::vector<double>> points;
    for (const double duration : durations)
        points.push_back(chapterPoints(duration, minutes));
    return titleChapterPoints(std::move(points));
}

std::vector<double> fileChapterPoints(const std::vector<double>& marks, double durationSeconds) {
    std::vector<double> sorted;
    for (const double mark : marks)
        if (std::isfinite(mark) && mark > 0.0)
            sorted.push_back(mark);
    std::sort(sorted.begin(), sorted.end());
    std::vector<double> points{0.0};
    // A mark is compared with the last one kept, not the last one seen: 10, 10.6 and 11.2 give 10
    // and 11.2. A mark in the first second falls to the opening 0. Without a positive duration the
    // check against the end is skipped.
    for (const double mark : sorted)
        if (mark >= points.back() + 1.0 &&
            (!(durationSeconds > 0.0) || mark <= durationSeconds - 1.0))
            points.push_back(mark);
    return points;
}

std::string chapterListText(const std::vector<double>& points) {
    std::string text;
    for (const double point : points) {
        if (!text.empty())
            text += ',';
        // Rounded before it is split, so 59.7 becomes 1:00 and never 0:60.
        const auto total = static_cast<std::int64_t>(std::llround(point));
        const std::int64_t hours = total / 3600;
        const std::int64_t minutes = total / 60 % 60;
        const std::int64_t seconds = total % 60;
        char buffer[48];
        if (total == 0)
            std::snprintf(buffer, sizeof buffer, "0");
        else if (hours > 0)
            std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld",
                          static_cast<long long>(hours), static_cast<long long>(minutes),
                          static_cast<long long>(seconds));
        else
            std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(minutes),
                          static_cast<long long>(seconds));
        text += buffer;
    }
    return text;
}

} // namespace mavora
