/*
 * Answers the wizard's questions about DVD writers straight from the engine's burner list. No copy
 * of the list is kept here, so an index means a position in it at the moment of the call. The
 * methods that take an index check it first, and a bad one gives an empty result or does nothing.
 */
#include "app/ui/EngineWriters.h"

#include "app/Mavora.h"

namespace mavora {

int EngineWriters::count() const {
    return static_cast<int>(engine_.cdRecord.burners.size());
}

std::string EngineWriters::displayName(int index) const {
    return valid(index) ? engine_.cdRecord.burners[static_cast<size_t>(index)].displayName
                        : std::string();
}

std::vector<int> EngineWriters::speeds(int index) const {
    std::vector<int> values;
    if (valid(index))
        for (const ILBurnerSpeed& speed :
             engine_.cdRecord.burners[static_cast<size_t>(index)].speeds)
            values.push_back(speed.speed);
    // A bad index and a writer without speeds look alike to the caller.
    return values;
}

void EngineWriters::eject(int index) {
    if (valid(index))
        engine_.cdRecord.ejectDisc(engine_.cdRecord.burners[static_cast<size_t>(index)]);
}

std::string EngineWriters::deviceName(int index) const {
    return valid(index) ? engine_.cdRecord.burners[static_cast<size_t>(index)].driveLetter
                        : std::string();
}

void EngineWriters::refreshSpeeds(int index) {
    if (!valid(index))
        return;
    ILBurner drive = engine_.cdRecord.burners[static_cast<size_t>(index)];
    engine_.cdRecord.querySpeeds(drive);
}

} // namespace mavora
