#pragma once
// The lines that open a run in the run log.

#include "authoring/ILLog.h"

namespace mavora {

void writeConversionBanner(ILLog& log);
void writeBurnBanner(ILLog& log);

} // namespace mavora
