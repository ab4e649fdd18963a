/*
 * Builds a writer's speed list in one walk over the reported speeds and then picks the entry to
 * preselect.
 */
#include "app/ui/SpeedList.h"

#include <optional>

namespace mavora {

SpeedChoice speedChoice(const std::vector<int>& speeds, int storedSpeed) {
    SpeedChoice choice;
    if (speeds.empty())
        return choice;
    const auto textOf = [](int speed) { return std::to_string(speed) + "x"; };
    const int first = speeds.front();
    choice.entries.push_back({"Max", first});
    choice.entries.push_back({textOf(first), first});
    std::string previous = textOf(first);
    std::optional<int> chosen;
    if (first <= storedSpeed)
        chosen = first;
    for (size_t i = 1; i < speeds.size(); ++i) {
        const std::string text = textOf(speeds[i]);
        if (text == previous)
            continue; // equal texts in a row show once
        // Position 1 is just behind "Max", so each slower speed lands ahead of the faster ones:
        // 16, 8, 4 becomes Max, 4x, 8x, 16x.
        choice.entries.insert(choice.entries.begin() + 1, {text, speeds[i]});
        previous = text;
        if (speeds[i] <= storedSpeed)
            chosen = speeds[i];
    }
    choice.selected = 0;
    if (chosen) {
        // "Max" carries the fastest speed and is met first, so it wins over the entry that names
        // that speed.
        for (size_t i = 0; i < choice.entries.size(); ++i) {
            if (choice.entries[i].speed == *chosen) {
                choice.selected = static_cast<int>(i);
                break;
            }
        }
    }
    return choice;
}

} // namespace mavora
