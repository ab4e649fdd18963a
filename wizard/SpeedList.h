#pragma once
// The entries of the speed list of a writer: "Max", then each distinct speed text from
// the slowest to the fastest, and the entry of the stored speed: "Max" for maxBurnerSpeed,
// else its own or, when the medium does not offer it, the nearest speed it offers.

#include <string>
#include <vector>

namespace mavora {

struct SpeedEntry {
    std::string text;
    int speed = 0; // maxBurnerSpeed for "Max"
};

struct SpeedChoice {
    std::vector<SpeedEntry> entries; // empty when the writer reports no speed
    int selected = -1;
    int speed = 0; // the speed of the selected entry, which the burn is to use
};

// `speeds` in the writer's order (fastest first); `storedSpeed` the burnerSpeed setting.
SpeedChoice speedChoice(const std::vector<int>& speeds, int storedSpeed);

} // namespace mavora
