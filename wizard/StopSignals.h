#pragma once
// SIGINT, SIGTERM and SIGHUP (a closed terminal, a dropped ssh session, a logout) close the
// window as its close button does, without asking: a running conversion is cancelled with
// all its programs, and the settings are saved.

#include <functional>

class QWidget;

namespace mavora {

// Catches the signals from now on; call it first thing. A signal that comes before the
// window is there closes it as soon as it is.
void catchStopSignals();
// `close` closes the window (it lives as long as the window).
void closeOnStopSignals(QWidget& window, std::function<void()> close);

} // namespace mavora
