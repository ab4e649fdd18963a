#include "wizard/SpeedList.h"

#include "settings/MavoraSetting.h"

#include <cstdlib>

namespace mavora {

SpeedChoice speedChoice(const std::vector<int>& speeds, int storedSpeed) {
    SpeedChoice choice;
    if (speeds.empty())
        return choice;
    const auto textOf = [](int speed) { return std::to_string(speed) + "x"; };
    const int first = speeds.front();
    choice.entries.push_back({"Max", maxBurnerSpeed});
    choice.entries.push_back({textOf(first), first});
    std::string previous = textOf(first);
    for (size_t i = 1; i < speeds.size(); ++i) {
        const std::string text = textOf(speeds[i]);
        if (text == previous)
            continue; // equal texts in a row show once
        choice.entries.insert(choice.entries.begin() + 1, {text, speeds[i]});
        previous = text;
    }
    if (storedSpeed == maxBurnerSpeed) {
        choice.selected = 0;
        choice.speed = maxBurnerSpeed;
        return choice;
    }
    // The stored speed when the medium offers it, else the nearest (the slower on a tie):
    // the entry shown is the speed the burn uses.
    const auto distance = [storedSpeed](int speed) {
        return std::abs(static_cast<long long>(speed) - storedSpeed);
    };
    int nearest = first;
    for (const int speed : speeds)
        if (distance(speed) < distance(nearest) ||
            (distance(speed) == distance(nearest) && speed < nearest))
            nearest = speed;
    choice.speed = nearest;
    for (size_t i = 1; i < choice.entries.size(); ++i) {
        if (choice.entries[i].speed == nearest) {
            choice.selected = static_cast<int>(i);
            break;
        }
    }
    return choice;
}

} // namespace mavora
