#pragma once
// The bridge from the workers of a run to the window: the engine's callbacks become events
// posted to the window, which handles them on its own thread. Each event carries its value:
// a position in seconds (single precision), a text that the event owns, and whether the
// stage it ends succeeded.

#include <QEvent>
#include <memory>
#include <mutex>
#include <string>

class QObject;

namespace mavora {

class Mavora;
class ILNotifier;

enum RunMessageCode : int {
    WM_ENCODE_PROGRESS = 1124,
    WM_ENCODE_LINE = 1125,
    WM_ENCODE_DONE = 1126,
    WM_ENCODE_CANCELLED = 1127,
    WM_MEDIA_LINE = 1129,
    WM_MEDIA_READY = 1130,
    WM_BURN_LINE = 1132,
    WM_RUN_DONE = 1133,
    WM_VOLUME_ARRIVAL = 1135,
    WM_VOLUME_REMOVAL = 1136,
};

// True for the ten codes above; every other event type is answered by one range test.
bool isRunMessage(int type);

class WindowMessage : public QEvent {
public:
    WindowMessage(RunMessageCode code, float seconds);
    WindowMessage(RunMessageCode code, std::string text, bool succeeded = true);

    RunMessageCode code() const { return static_cast<RunMessageCode>(type()); }
    float seconds() const { return seconds_; }
    const std::string& text() const { return text_; }
    // For the end of a stage: false when the stage failed; the text then says why.
    bool succeeded() const { return succeeded_; }

private:
    float seconds_ = 0.0f;
    std::string text_;
    bool succeeded_ = true;
};

// Where the forwarding functions post. The workers may outlive the window (a burn cannot be
// stopped), so the window closes its poster when it goes and later posts are dropped.
class WindowPoster {
public:
    explicit WindowPoster(QObject* receiver) : receiver_(receiver) {}
    void post(std::unique_ptr<WindowMessage> event);
    void close();

private:
    std::mutex mutex_;
    QObject* receiver_;
};

// The window's end of the bridge: its poster and the medium notifier. Going away, it
// closes the poster, so workers still running post nothing more.
class RunBridge {
public:
    explicit RunBridge(QObject* window);
    ~RunBridge();
    RunBridge(const RunBridge&) = delete;
    RunBridge& operator=(const RunBridge&) = delete;

    const std::shared_ptr<WindowPoster>& poster() const { return poster_; }
    // Starts the medium notices; they reach the window as volume events.
    void watchMedia();

private:
    std::shared_ptr<WindowPoster> poster_;
    std::unique_ptr<ILNotifier> notifier_;
};

// Fills the engine's run slots with functions that post to the poster, from any thread.
void installForwarders(Mavora& engine, const std::shared_ptr<WindowPoster>& poster);
// The same for the medium notices of the notifier.
void installVolumeForwarders(ILNotifier& notifier, const std::shared_ptr<WindowPoster>& poster);

} // namespace mavora
