#pragma once
// Tells when a medium arrives in or leaves an optical drive, from the device manager's
// (udev's) notices about block devices. The callbacks come on the notifier's own thread
// with the drive's device name ("sr0").

#include <functional>
#include <string>
#include <thread>

struct udev;
struct udev_monitor;

namespace mavora {

class ILNotifier {
public:
    // `source` is "udev" (notices after the device manager has read the medium) or
    // "kernel" (the bare notices); `devicePrefix` picks the drives watched.
    explicit ILNotifier(std::string source = "udev", std::string devicePrefix = "sr");
    virtual ~ILNotifier();
    ILNotifier(const ILNotifier&) = delete;
    ILNotifier& operator=(const ILNotifier&) = delete;

    // Starts watching; does nothing when already watching. False when the notices cannot
    // be read (no device manager): the program then simply hears of no change.
    bool createWindow();

    std::function<void(std::string device)> onArrival;
    std::function<void(std::string device)> onRemoval;

private:
    void watch(int monitorFd, int stopFd);

    std::string source_;
    std::string devicePrefix_;
    ::udev* udev_ = nullptr;
    ::udev_monitor* monitor_ = nullptr;
    int stopFd_ = -1;
    std::thread thread_;
};

} // namespace mavora
