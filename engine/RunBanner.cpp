/*
 * Both public functions pad a title with spaces and pass it to writeBanner, which writes five
 * lines to the given log, first and last empty.
 */
#include "engine/RunBanner.h"

namespace mavora {

namespace {
void writeBanner(ILLog& log, const std::string& title) {
    log.write("");
    log.write(std::string(47, '_'));
    log.write(title);
    log.write(std::string(26, ' ') + "Write date here");
    log.write("");
}
} // namespace

void writeConversionBanner(ILLog& log) {
    writeBanner(log, std::string(26, ' ') + "Start new compilation");
}

void writeBurnBanner(ILLog& log) {
    writeBanner(log, std::string(33, ' ') + "Start new burn");
}

} // namespace mavora
