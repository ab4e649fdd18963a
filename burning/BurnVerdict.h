#pragma once
// The verdict on the two programs of a burn: the image builder feeds the disc writer through
// a relay, and their ends arrive in either order. When both fail, the builder's failure is
// the first cause (the writer starved of its image); the writer's follows it. A program that
// the burn stopped because the other had failed did not fail by itself.

#include "process/RunVerdict.h"

#include <string>

namespace mavora {

class BurnVerdict {
public:
    struct BuilderEnd {
        bool started = true;
        int exitStatus = 0;
        // The burn stopped it while it still ran (the writer had failed).
        bool stoppedByTheBurn = false;
        std::string lastLine;
    };
    struct WriterEnd {
        bool succeeded = true;
        // The burn stopped it while it still ran (the builder had failed).
        bool stoppedByTheBurn = false;
        // Why it failed, in its own words.
        std::string failure;
    };

    // Each is true for the second of the two ends: the burn is over and its verdict known.
    // `imageProblem`: why the image is not whole whatever the builder's exit says (a file it
    // left out, no image written at all); empty when nothing is known against it.
    bool builderEnded(const BuilderEnd& end, const std::string& imageProblem = {});
    bool writerEnded(const WriterEnd& end);

    bool succeeded() const { return writerSucceeded_ && !programs_.failed(); }
    // The first cause, then what followed from it, one a line; empty after a success.
    std::string reason() const;

private:
    RunVerdict programs_{2};
    bool writerSucceeded_ = false;
};

} // namespace mavora
