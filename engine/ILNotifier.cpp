/*
 * Listens for udev's block-disk notices on a background thread and reports the arrival or removal
 * of a medium through two callbacks. createWindow opens the netlink monitor and an eventfd, then
 * starts the thread, which sleeps in poll on both. The destructor signals the eventfd and joins
 * the thread before it frees what the thread uses. The thread reads the callbacks without a lock,
 * so they must be set before createWindow.
 */
#include "engine/ILNotifier.h"

#include <cstdint>
#include <cstring>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace mavora {

ILNotifier::ILNotifier(std::string source, std::string devicePrefix)
    : source_(std::move(source)), devicePrefix_(std::move(devicePrefix)) {}

ILNotifier::~ILNotifier() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    if (stopFd_ >= 0)
        close(stopFd_);
    if (monitor_)
        udev_monitor_unref(monitor_);
    if (udev_)
        udev_unref(udev_);
}

bool ILNotifier::createWindow() {
    if (thread_.joinable())
        return true;
    udev_ = udev_ ? udev_ : udev_new();
    if (!udev_)
        return false;
    monitor_ = udev_monitor_new_from_netlink(udev_, source_.c_str());
    if (!monitor_)
        return false;
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", "disk");
    if (udev_monitor_enable_receiving(monitor_) < 0)
        return false;
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0)
        return false;
    const int monitorFd = udev_monitor_get_fd(monitor_);
    thread_ = std::thread([this, monitorFd] { watch(monitorFd, stopFd_); });
    return true;
}

void ILNotifier::watch(int monitorFd, int stopFd) {
    while (true) {
        pollfd ready[2] = {{monitorFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(ready, 2, -1) < 0)
            continue;
        // Stop is tested before the notice is read, so notices still queued are dropped once the
        // destructor has signalled.
        if (ready[1].revents != 0)
            return;
        udev_device* device = udev_monitor_receive_device(monitor_);
        if (!device)
            continue;
        const char* name = udev_device_get_sysname(device);
        const char* action = udev_device_get_action(device);
        if (name && action &&
            std::strncmp(name, devicePrefix_.c_str(), devicePrefix_.size()) == 0 &&
            (std::strcmp(action, "change") == 0 || std::strcmp(action, "add") == 0 ||
             std::strcmp(action, "remove") == 0)) {
            // The device manager says whether a medium is in the drive now.
            const char* media = udev_device_get_property_value(device, "ID_CD_MEDIA");
            // A "change" of sr0 with ID_CD_MEDIA "1" is an arrival. Without that value, a "change"
            // or "add" goes to onRemoval, so a removal can be reported with no arrival before it.
            const bool present =
                std::strcmp(action, "remove") != 0 && media && std::strcmp(media, "1") == 0;
            const auto& callback = present ? onArrival : onRemoval;
            if (callback)
                callback(name);
        }
        udev_device_unref(device);
    }
}

} // namespace mavora
