#pragma once
// The writers the engine's burner manager found, as the wizard lists them.

#include "app/ui/WriterList.h"

namespace mavora {

class Mavora;

class EngineWriters : public WriterList {
public:
    explicit EngineWriters(Mavora& engine) : engine_(engine) {}
    int count() const override;
    std::string displayName(int index) const override;
    std::vector<int> speeds(int index) const override;
    void eject(int index) override;
    std::string deviceName(int index) const override;
    void refreshSpeeds(int index) override;

private:
    bool valid(int index) const { return index >= 0 && index < count(); }
    Mavora& engine_;
};

} // namespace mavora
