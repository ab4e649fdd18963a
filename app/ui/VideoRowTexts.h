#pragma once
// The texts of the video list: one row per video, four detail rows below it.

#include <string>

namespace mavora {

class ILDVDAuthorMovie;

// "Duration : 1 hour 2 minutes 5 seconds " (fractions of a second dropped).
std::string durationText(double seconds);
// " 4:3 (1.33333)" for 1.33 <= aspect < 1.34, else the aspect alone ("1.77778").
std::string aspectText(float aspect);
// The rate in whole frames per second ("29" for 30000/1001); the numerator when den is 0.
std::string rateText(int numerator, int denominator);
// The text of detail row 0 to 3 of a video.
std::string detailText(const ILDVDAuthorMovie& movie, int detail);

} // namespace mavora
