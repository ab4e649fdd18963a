#pragma once
// The DVD writers as the wizard shows them: names, write speeds and the tray.

#include <string>
#include <vector>

namespace mavora {

class WriterList {
public:
    virtual ~WriterList() = default;
    virtual int count() const = 0;
    virtual std::string displayName(int index) const = 0;
    // Write speeds in the writer's own order.
    virtual std::vector<int> speeds(int index) const = 0;
    // Opens the tray; waits for the command to end.
    virtual void eject(int index) = 0;
};

// A machine without writers.
class NoWriters : public WriterList {
public:
    int count() const override { return 0; }
    std::string displayName(int) const override { return {}; }
    std::vector<int> speeds(int) const override { return {}; }
    void eject(int) override {}
};

} // namespace mavora
