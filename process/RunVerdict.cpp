/*
 * Keeps the failures sorted by stage as they arrive, so that reason() only has to join them.
 */
#include "process/RunVerdict.h"

#include <algorithm>

namespace mavora {

bool RunVerdict::ended(int stage, std::optional<std::string> failure) {
    if (failure)
        fail(stage, std::move(*failure));
    return --unended_ == 0;
}

void RunVerdict::fail(int stage, std::string reason) {
    // The search lands behind equal stages: with 0, 2, 2 stored, another 2 goes last and a 1 goes
    // between 0 and 2.
    const auto after =
        std::upper_bound(failures_.begin(), failures_.end(), stage,
                         [](int value, const Failure& failure) { return value < failure.stage; });
    failures_.insert(after, {stage, std::move(reason)});
}

std::string RunVerdict::reason() const {
    std::string text;
    for (const Failure& failure : failures_)
        text += (text.empty() ? "" : "\n") + failure.reason;
    return text;
}

} // namespace mavora
