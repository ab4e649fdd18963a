/*
 * Carries what happens during a run from any thread to the window as Qt events. installForwarders
 * and installVolumeForwarders fill callback slots with lambdas that wrap each value in a
 * WindowMessage and hand it to a WindowPoster, which queues it for the receiver. The lambdas share
 * ownership of the poster, so it stays valid after the RunBridge that made it is gone. The
 * bridge's destructor only takes the receiver away, and later posts are dropped.
 */
#include "wizard/RunMessages.h"

#include "engine/ILNotifier.h"
#include "engine/Mavora.h"

#include <QCoreApplication>

namespace mavora {

bool isRunMessage(int type) {
    if (type < WM_ENCODE_PROGRESS || type > WM_VOLUME_REMOVAL)
        return false;
    // The index is the type less 1124, so the gaps need entries too: 1128 gives index 4, which is
    // false.
    static constexpr bool handled[] = {
        true,  // 1124 progress
        true,  // 1125 encoder line
        true,  // 1126 conversion done
        true,  // 1127 conversion cancelled
        false, // 1128
        true,  // 1129 disc line
        true,  // 1130 disc ready
        false, // 1131
        true,  // 1132 burn line
        true,  // 1133 run done
        false, // 1134
        true,  // 1135 volume arrival
        true,  // 1136 volume removal
    };
    return handled[type - WM_ENCODE_PROGRESS];
}

WindowMessage::WindowMessage(RunMessageCode code, float seconds)
    : QEvent(static_cast<QEvent::Type>(code)), seconds_(seconds) {}

WindowMessage::WindowMessage(RunMessageCode code, std::string text, bool succeeded)
    : QEvent(static_cast<QEvent::Type>(code)), text_(std::move(text)), succeeded_(succeeded) {}

void WindowPoster::post(std::unique_ptr<WindowMessage> event) {
    // The lock is held through postEvent, so close cannot return while a post still uses the
    // receiver.
    std::lock_guard lock(mutex_);
    // postEvent takes ownership, hence release; without a receiver the unique_ptr deletes the
    // event.
    if (receiver_)
        QCoreApplication::postEvent(receiver_, event.release());
}

void WindowPoster::close() {
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
}

RunBridge::RunBridge(QObject* window) : poster_(std::make_shared<WindowPoster>(window)) {}

RunBridge::~RunBridge() {
    poster_->close();
}

void RunBridge::watchMedia() {
    if (notifier_)
        return;
    notifier_ = std::make_unique<ILNotifier>();
    // The slots are filled before createWindow, so they are ready for whatever that call sets off.
    installVolumeForwarders(*notifier_, poster_);
    notifier_->createWindow();
}

void installForwarders(Mavora& engine, const std::shared_ptr<WindowPoster>& poster) {
    const auto text = [poster](RunMessageCode code) {
        return [poster, code](std::string line) {
            poster->post(std::make_unique<WindowMessage>(code, std::move(line)));
        };
    };
    const auto end = [poster](RunMessageCode code) {
        // With auto the flag may be a bool or a number; 0 means failure.
        return [poster, code](auto ok, std::string reason) {
            poster->post(std::make_unique<WindowMessage>(code, std::move(reason), ok != 0));
        };
    };
    engine.onEncodeProgress = [poster](double seconds) {
        poster->post(
            std::make_unique<WindowMessage>(WM_ENCODE_PROGRESS, static_cast<float>(seconds)));
    };
    engine.onEncoderLine = text(WM_ENCODE_LINE);
    engine.onConversionFinished = end(WM_ENCODE_DONE);
    engine.onConversionCancelled = text(WM_ENCODE_CANCELLED);
    engine.onDiscLine = text(WM_MEDIA_LINE);
    engine.onDiscReady = end(WM_MEDIA_READY);
    engine.onBurnLine = text(WM_BURN_LINE);
    engine.onBurnFinished = end(WM_RUN_DONE);
}

void installVolumeForwarders(ILNotifier& notifier, const std::shared_ptr<WindowPoster>& poster) {
    notifier.onArrival = [poster](std::string device) {
        poster->post(std::make_unique<WindowMessage>(WM_VOLUME_ARRIVAL, std::move(device)));
    };
    notifier.onRemoval = [poster](std::string device) {
        poster->post(std::make_unique<WindowMessage>(WM_VOLUME_REMOVAL, std::move(device)));
    };
}

} // namespace mavora
