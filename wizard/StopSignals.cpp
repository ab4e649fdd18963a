/*
 * Turns stop signals into a call on the window's own thread. The handler writes a byte to one end
 * of a socket pair, and a QSocketNotifier on the other end runs the close function.
 */
#include "wizard/StopSignals.h"

#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mavora {

namespace {

// The handler only writes a byte; the window hears of it in its own event loop.
int signalReadEnd = -1;
int signalWriteEnd = -1;

void noteSignal(int) {
    const char byte = 1;
    // write may be called in a signal handler; on a full non-blocking socket it fails instead of
    // hanging.
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &byte, 1);
}

} // namespace

void catchStopSignals() {
    if (signalReadEnd >= 0)
        return;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0)
        return;
    signalReadEnd = ends[0];
    signalWriteEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void closeOnStopSignals(QWidget& window, std::function<void()> close) {
    catchStopSignals();
    if (signalReadEnd < 0)
        return;
    auto* notifier = new QSocketNotifier(signalReadEnd, QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [close = std::move(close)] {
        char bytes[16];
        // Reads until the socket is empty, so several waiting signals lead to one close.
        while (::read(signalReadEnd, bytes, sizeof bytes) > 0) {
        }
        close();
    });
}

} // namespace mavora
