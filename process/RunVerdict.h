#pragma once
// The verdict of programs that feed one another through pipes. When several of them fail,
// the first cause is the failure furthest upstream: its end starved the programs after it,
// whose failures follow from it and are mentioned after it. The verdict is the same in
// whatever order the programs' ends arrive.

#include <optional>
#include <string>
#include <vector>

namespace mavora {

class RunVerdict {
public:
    // A verdict on `programs` programs, each of which reports its end once.
    explicit RunVerdict(int programs = 0) : unended_(programs) {}

    // The end of the program at `stage` of the chain (0 is its start: the program whose
    // output feeds the others), with its failure if it failed. True for the last end.
    bool ended(int stage, std::optional<std::string> failure);
    // A failure of the run at `stage`. Failures of one stage keep the order they were told in.
    void fail(int stage, std::string reason);

    bool failed() const { return !failures_.empty(); }
    // The first cause, then the other failures, one a line, upstream first; empty when
    // nothing failed.
    std::string reason() const;

private:
    struct Failure {
        int stage;
        std::string reason;
    };
    std::vector<Failure> failures_;
    int unended_;
};

} // namespace mavora
