#pragma once
// The entries of the speed list of a writer: "Max", then each distinct speed text from
// the slowest to the fastest, and the entry that matches the stored speed.

#include <string>
#include <vector>

namespace mavora {

struct SpeedEntry {
    std::string text;
    int speed = 0;
};

struct SpeedChoice {
    std::vector<SpeedEntry> entries; // empty when the writer reports no speed
    int selected = -1;
};

// `speeds` in the writer's order (fastest first); `storedSpeed` the burnerSpeed setting.
SpeedChoice speedChoice(const std::vector<int>& speeds, int storedSpeed);

} // namespace mavora
