/*
 * Passes a conversion's progress, lines and end to whichever callbacks are set. Starting a run
 * clears the cancel flag, which would otherwise turn the next run's end into a cancelled one.
 */
#include "authoring/ILConverter.h"

namespace mavora {

bool ILConverter::run() {
    cancelled = false;
    return true;
}

void ILConverter::cancel() {
    cancelled = true;
}

void ILConverter::reportProgress(const ILDVDAuthorMovie*, double seconds) {
    if (onProgress)
        onProgress(seconds);
}

void ILConverter::reportLine(const ILDVDAuthorMovie*, const std::string& text) {
    if (onLine)
        onLine(text);
}

void ILConverter::itemFinished(const ILDVDAuthorMovie*) {
    if (onProgress)
        onProgress(0.0);
}

void ILConverter::finish(bool ok, const std::string& text) {
    // A cancel outranks the result: ok is dropped, even when true.
    if (cancelled) {
        if (onCancelled)
            onCancelled(text);
    } else if (onFinished) {
        onFinished(ok, text);
    }
}

void ILConverter::reportFailure(const ILDVDAuthorMovie*, VideoProgram, const std::string&) {}

} // namespace mavora
