#pragma once
// What the progress page makes of one line of a burn: the writer's "Track" lines move the
// burning bar, "Fixating..." fills it, a few chatty lines are hidden, and every other line
// is a message (shown and logged).

#include <string>

namespace mavora {

struct BurnLineEffect {
    enum Kind { progress, fixating, message, hidden } kind = message;
    int barPosition = 0; // for progress and fixating
};

BurnLineEffect burnLineEffect(const std::string& line, int barMaximum);

} // namespace mavora
