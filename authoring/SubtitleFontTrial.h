#pragma once
// Whether the subtitle program can draw with a font at all: some fonts that fontconfig
// offers for letters our own font lacks make it crash while it loads them (Droid Sans
// Fallback does, even for plain Latin text). A trial run on no video finds out.

#include <string>

namespace mavora {

class SubtitleFontTrial {
public:
    // `spumux`: the subtitle program; `folder`: a private folder for the trial's two files.
    SubtitleFontTrial(std::string spumux, std::string folder, bool pal);
    // True when the program loads `family` and ends well. Answers are kept for the life of
    // the process: the fonts do not change under a run.
    bool draws(const std::string& family) const;

private:
    bool tryFamily(const std::string& family) const;

    std::string spumux_;
    std::string folder_;
    bool pal_;
};

} // namespace mavora
