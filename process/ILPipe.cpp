#include "process/ILPipe.h"

#include "platform/ChildProcess.h"
#include "platform/DiskRoom.h"
#include "platform/MadeEntry.h"
#include "platform/Paths.h"
#include "process/PulldownRewriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace mavora {

namespace {

// $TMPDIR, else /tmp; a value with blanks is passed over (some programs split names at
// blanks). A TMPDIR that cannot be used is not passed over: the failure names it.
std::string temporaryBase() {
    const char* base = std::getenv("TMPDIR");
    std::string folder = base && *base ? base : "/tmp";
    if (folder.find_first_of(" \t\n\"'&<>") != std::string::npos)
        folder = "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::uint64_t counterNow() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

const char* const runFolderPrefix = "mavora-run-";
const char* const ownerFileName = "owner";

// "PID STARTTIME" of a process: the start time (in clock ticks since boot) tells a process
// from a later one that got the same pid.
std::string processIdentity(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos)
        return {};
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string field;
    // After the name: state is field 3; the start time is field 22.
    for (int index = 3; index <= 22 && (fields >> field); ++index)
        if (index == 22)
            return std::to_string(pid) + " " + field;
    return {};
}

// What a run folder (private to this user, mode 0700) may hold: its FIFOs, its owner file and
// what its programs write there (the menu's pictures), folders of it included.
bool isRunFolderEntry(int, const std::string&, const struct stat& facts) {
    return S_ISFIFO(facts.st_mode) || S_ISREG(facts.st_mode) || S_ISDIR(facts.st_mode);
}

// The owner file of a run folder: "PID STARTTIME" (the run; the first line alone, as earlier
// versions read it) and "DEVICE INODE" (the folder it made). A later run removes the folder
// only when the folder found under that name is the one the file names and its run is gone.
bool isAbandoned(int base, const std::string& name) {
    const FileHandle folder(
        openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat facts {};
    if (!folder.valid() || fstat(folder.get(), &facts) != 0 || facts.st_uid != getuid())
        return false;
    const FileHandle ownerFile(
        openat(folder.get(), ownerFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    char text[128] = {};
    const ssize_t length =
        ownerFile.valid() ? read(ownerFile.get(), text, sizeof text - 1) : ssize_t(-1);
    if (length <= 0)
        return false; // no owner yet (just made) or made by a program that records none
    std::istringstream fields(std::string(text, static_cast<size_t>(length)));
    long pid = 0;
    std::string start;
    unsigned long long device = 0, inode = 0;
    if (!(fields >> pid >> start >> device >> inode) || pid <= 0)
        return false;
    if (device != facts.st_dev || inode != facts.st_ino)
        return false; // the line names another folder: not one a run of ours made here
    return processIdentity(static_cast<pid_t>(pid)) != std::to_string(pid) + " " + start;
}

// Removes the run folders of this user that a killed run left behind, and only those.
void removeAbandonedRunFolders(int base) {
    const int listing = fcntl(base, F_DUPFD_CLOEXEC, 0);
    DIR* entries = listing < 0 ? nullptr : fdopendir(listing);
    if (!entries) {
        if (listing >= 0)
            close(listing);
        return;
    }
    std::vector<std::string> abandoned;
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name.rfind(runFolderPrefix, 0) == 0 && isAbandoned(base, name))
            abandoned.push_back(name);
    }
    closedir(entries);
    for (const std::string& name : abandoned)
        MadeEntry::record(base, name).remove(isRunFolderEntry);
}

std::string runFolderName() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string name = runFolderPrefix;
    for (int i = 0; i < 10; ++i)
        name.push_back(letters[random() % (sizeof letters - 1)]);
    return name;
}

void closeQuietly(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

PipeFolder::PipeFolder() {
    // Writers into these pipes must see EPIPE when their reader goes, not die of SIGPIPE.
    ignoreBrokenPipes();
    base_ = temporaryBase();
    const FileHandle base = openFolder(base_);
    if (!base.valid()) {
        error_ = std::strerror(errno);
        return;
    }
    removeAbandonedRunFolders(base.get());
    for (int attempt = 0; attempt < 100 && !folder_.recorded(); ++attempt) {
        folder_ = MadeEntry::makeFolder(base.get(), runFolderName(), 0700);
        if (!folder_.recorded() && errno != EEXIST)
            break;
    }
    if (!folder_.recorded()) {
        error_ = std::strerror(errno);
        return;
    }
    path_ = joinPath(base_, folder_.name());
    // Whose run this is and which folder it made, so that a later run can tell a folder
    // left by a killed one.
    const FileHandle made = folder_.open();
    struct stat facts {};
    FileHandle owner;
    if (made.valid() && fstat(made.get(), &facts) == 0 &&
        MadeEntry::makeFile(made.get(), ownerFileName, 0600, O_WRONLY, owner).recorded()) {
        const std::string line = processIdentity(getpid()) + "\n" + std::to_string(facts.st_dev) +
                                 " " + std::to_string(facts.st_ino) + "\n";
        if (::write(owner.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            error_ = std::strerror(errno); // a folder a later run could not tell is no folder
    }
    if (!error_.empty()) {
        remove();
        path_.clear();
    }
}

PipeFolder::~PipeFolder() {
    remove();
}

void PipeFolder::remove() {
    folder_.remove(isRunFolderEntry);
}

std::string PipeFolder::problem() const {
    std::string why = diskRoomProblem(base_);
    if (why.empty())
        why = error_.empty() ? std::string("unknown error") : error_;
    else
        why += "; free some room there, or set TMPDIR to a folder on a disk with room";
    return "Cannot make the run's folder in the temporary folder " + base_ + ": " + why + ".";
}

std::string pipeLetters(std::uint64_t counter) {
    std::string letters;
    for (std::uint32_t part :
         {static_cast<std::uint32_t>(counter), static_cast<std::uint32_t>(counter >> 32)}) {
        while (part != 0) {
            letters.push_back(static_cast<char>('a' + part % 10));
            part /= 10;
        }
    }
    return letters;
}

ILPipeIn::ILPipeIn(const PipeFolder& folder) : ILPipeIn(folder, O_RDONLY) {}

ILPipeIn::ILPipeIn(const PipeFolder& folder, int openMode) : openMode_(openMode) {
    create(folder);
}

ILPipeIn::~ILPipeIn() {
    close();
    closeQuietly(releaseHandle_);
    closeQuietly(identity_);
}

std::string ILPipeIn::reopenPath() const {
    // The FIFO the name was given to, even when the name was removed or taken since: a
    // release must reach a program's open that waits on it, whatever became of its folder.
    return identity_ >= 0 ? "/proc/self/fd/" + std::to_string(identity_) : name_;
}

void ILPipeIn::create(const PipeFolder& folder) {
    if (!folder.valid())
        return;
    // Names come from the clock; one that exists already is tried again with the next value.
    std::uint64_t counter = counterNow();
    for (int attempt = 0; attempt < 1000; ++attempt, ++counter) {
        const std::string candidate = folder.path() + "/" + pipeLetters(counter);
        if (mkfifo(candidate.c_str(), 0600) == 0) {
            name_ = candidate;
            identity_ = ::open(candidate.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

bool ILPipeIn::connect() {
    if (name_.empty() || released_)
        return false;
    int fd;
    do {
        fd = ::open(reopenPath().c_str(), openMode_ | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    std::lock_guard lock(mutex_);
    if (fd < 0 || released_) {
        closeQuietly(fd);
        return false;
    }
    closeQuietly(handle_);
    handle_ = fd;
    connectedOnce_ = true;
    return true;
}

void ILPipeIn::release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    // Holding the FIFO open for reading and writing makes every open of it, now or later,
    // return at once; connect() then sees the release. A side that has been connected is
    // left alone, also once we have closed it: its peer's end (or death) ends the data as
    // usual, and a writer held open here would keep a reader still draining it waiting.
    if (releaseHandle_ < 0 && handle_ < 0 && !connectedOnce_ && !name_.empty())
        releaseHandle_ = ::open(reopenPath().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

void ILPipeIn::close() {
    std::lock_guard lock(mutex_);
    closeQuietly(handle_);
}

ILPipeOut::ILPipeOut(const PipeFolder& folder) : ILPipeIn(folder, O_WRONLY) {}

ILPipeInOut::ILPipeInOut(const PipeFolder& folder) : ILPipeIn(folder, O_WRONLY) {}

bool ILPipeInOut::writeAll(const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(handle(), bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

namespace {

// A "Name: N kB" field of /proc/meminfo in bytes; nullopt when it is not there.
std::optional<std::size_t> memInfoBytes(const std::string& name) {
    std::ifstream info("/proc/meminfo");
    std::string key;
    std::size_t kilobytes = 0;
    std::string unit;
    while (info >> key >> kilobytes) {
        std::getline(info, unit);
        if (key == name + ":")
            return kilobytes * 1024;
    }
    return std::nullopt;
}

} // namespace

std::size_t availableMemoryBytes() {
    return memInfoBytes("MemAvailable").value_or(0);
}

std::size_t affordableAheadBytes(std::size_t requestedBytes) {
    std::size_t affordable = requestedBytes;
    if (const auto available = memInfoBytes("MemAvailable"))
        affordable = std::min(affordable, *available / 2);
    rlimit addressSpace{};
    if (getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY) {
        std::size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const std::size_t used = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t left = addressSpace.rlim_cur > used ? addressSpace.rlim_cur - used : 0;
        affordable = std::min(affordable, left / 2);
    }
    return affordable;
}

std::size_t AheadBuffer::heldBytes() const {
    std::lock_guard lock(mutex_);
    return held_;
}

std::size_t AheadBuffer::peakBytes() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

ILPipe::ILPipe(const PipeFolder& folder, std::shared_ptr<AheadBuffer> ahead)
    : in(folder), out(folder), ahead_(std::move(ahead)) {}

ILPipe::~ILPipe() {
    release();
    join();
}

void ILPipe::start() {
    if (thread_.joinable())
        return;
    thread_ = std::thread([this] {
        if (ahead_)
            copyAhead();
        else
            copy();
    });
}

void ILPipe::setReaderState(int state) {
    std::lock_guard lock(mutex_);
    if (readerState_ == 0)
        readerState_ = state;
    readerChanged_.notify_all();
}

bool ILPipe::waitForReader() {
    std::unique_lock lock(mutex_);
    readerChanged_.wait(lock, [this] { return readerState_ != 0; });
    return readerState_ == 1;
}

void ILPipe::release() {
    setReaderState(2);
    out.release();
    in.release();
}

void ILPipe::endInput() {
    in.release();
}

void ILPipe::join() {
    if (thread_.joinable())
        thread_.join();
}

namespace {
// Gathering small writes: on a machine with few cores, waking the relay and the reader for
// every small write costs more than the copying. Only a block that emptied the inbound pipe
// is followed by a pause; one cut short by a full outbound pipe (a slow reader) is not.
constexpr ssize_t gatherBelow = 512 << 10;
constexpr auto gatherPause = std::chrono::microseconds(200);
constexpr auto aheadGatherPause = std::chrono::microseconds(2000);

bool drained(int pipe) {
    int waiting = 0;
    return ioctl(pipe, FIONREAD, &waiting) == 0 && waiting == 0;
}
} // namespace

void ILPipe::copy() {
    if (!out.connect()) {
        setReaderState(2);
        out.close();
        in.close();
        return;
    }
    setReaderState(1);
    if (in.connect()) {
        // A large inbound buffer lets the writer run ahead of the copying thread, so the two
        // wake each other less often; a smaller buffer (the system's limit) still works.
        fcntl(in.handle(), F_SETPIPE_SZ, 1 << 20);
        // splice moves the data inside the kernel; plain copies are the fallback, and the
        // way of a stream that is rewritten on its way.
        std::unique_ptr<PulldownRewriter> rewriter;
        if (softPulldown)
            rewriter = std::make_unique<PulldownRewriter>();
        bool useSplice = !rewriter;
        std::vector<char> buffer(static_cast<size_t>(
            std::max(bufferSize > 0 ? bufferSize : 4096, rewriter ? 1 << 16 : 0)));
        std::vector<char> rewritten;
        bool readerGone = false;
        const auto passOn = [&](const char* data, size_t size) {
            size_t done = 0;
            while (!readerGone && done < size) {
                const ssize_t w = ::write(out.handle(), data + done, size - done);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    readerGone = true; // keep draining the writer
                else
                    done += static_cast<size_t>(w);
            }
        };
        // Once the writer has come, everything it wrote is passed on: a release then only
        // means that no further writer will come, and the end of its data ends the copy.
        while (true) {
            ssize_t count = -1;
            if (useSplice) {
                count = splice(in.handle(), nullptr, out.handle(), nullptr, 1 << 20,
                               SPLICE_F_MOVE | SPLICE_F_MORE);
                if (count < 0 && errno == EINVAL) {
                    useSplice = false;
                    continue;
                }
            } else {
                count = ::read(in.handle(), buffer.data(), buffer.size());
                if (count > 0 && rewriter) {
                    rewritten.clear();
                    rewriter->write(buffer.data(), static_cast<size_t>(count), rewritten);
                    passOn(rewritten.data(), rewritten.size());
                } else if (count > 0) {
                    passOn(buffer.data(), static_cast<size_t>(count));
                }
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && errno == EPIPE && useSplice) {
                useSplice = false; // reader gone: drain the rest with plain reads
                continue;
            }
            writerFinished_ = count == 0;
            if (count <= 0 && rewriter) {
                rewritten.clear();
                rewriter->finish(rewritten);
                passOn(rewritten.data(), rewritten.size());
            }
            if (count <= 0)
                break;
            copied_ += static_cast<std::uint64_t>(count);
            if (gatherSmallWrites && useSplice && count < gatherBelow && drained(in.handle()))
                std::this_thread::sleep_for(gatherPause);
        }
    }
    out.close();
    in.close();
}

namespace {
constexpr std::size_t aheadBlockSize = 1 << 20;
} // namespace

void ILPipe::dropHeld(std::unique_lock<std::mutex>& lock) {
    (void)lock; // held: the ahead buffer's mutex
    dropping_ = true;
    for (const std::vector<char>& block : held_)
        ahead_->held_ -= block.size();
    held_.clear();
    ahead_->changed_.notify_all();
}

void ILPipe::copyAhead() {
    AheadBuffer& ahead = *ahead_;
    // The reader is awaited on a thread of its own, so that the writer is taken at once.
    // Without memory for that thread the run cannot go on: the writer's data is drained.
    std::thread deliverer;
    try {
        deliverer = std::thread([this] { deliverAhead(); });
    } catch (const std::system_error&) {
        std::unique_lock lock(ahead.mutex_);
        outOfMemory(lock);
    }
    std::vector<char> scratch;
    std::unique_ptr<PulldownRewriter> rewriter;
    if (softPulldown)
        rewriter = std::make_unique<PulldownRewriter>();
    std::vector<char> rewritten;
    // Holds the bytes for the reader (or throws them away once the reader is gone).
    const auto hold = [&](const char* data, std::size_t size) {
        std::unique_lock lock(ahead.mutex_);
        if (dropping_)
            return; // drained, so that the writer is not left waiting
        if ((held_.empty() || held_.back().size() + size > aheadBlockSize) && !addBlock(lock, size))
            return;
        held_.back().insert(held_.back().end(), data, data + size);
        ahead.held_ += size;
        ahead.peak_ = std::max(ahead.peak_, ahead.held_);
        ahead.changed_.notify_all();
    };
    const bool connected = in.connect();
    if (connected && !deliverer.joinable())
        drainInput();
    if (connected && deliverer.joinable() && makeRoom(scratch)) {
        fcntl(in.handle(), F_SETPIPE_SZ, 1 << 20);
        while (true) {
            // What may be read now: up to the limit, or one block for a relay that holds
            // nothing (not even a block on its way to the reader), so that the relay being
            // read never stops.
            std::size_t room = scratch.size();
            {
                std::unique_lock lock(ahead.mutex_);
                ahead.changed_.wait(lock, [&] {
                    return dropping_ || ahead.held_ < ahead.limit ||
                           (held_.empty() && !delivering_);
                });
                if (!dropping_ && ahead.held_ < ahead.limit)
                    room = std::min(room, ahead.limit - ahead.held_);
            }
            const ssize_t count = ::read(in.handle(), scratch.data(), room);
            if (count < 0 && errno == EINTR)
                continue;
            writerFinished_ = count == 0;
            if (count <= 0 && rewriter) {
                rewritten.clear();
                rewriter->finish(rewritten);
                if (!rewritten.empty())
                    hold(rewritten.data(), rewritten.size());
            }
            if (count <= 0)
                break;
            if (rewriter) {
                rewritten.clear();
                rewriter->write(scratch.data(), static_cast<size_t>(count), rewritten);
                if (!rewritten.empty())
                    hold(rewritten.data(), rewritten.size());
            } else {
                hold(scratch.data(), static_cast<size_t>(count));
            }
            // An encoder writes 32 KB at a time; gathered, its data wakes this thread, the
            // deliverer and the reader once per large block.
            if (count < gatherBelow && drained(in.handle()))
                std::this_thread::sleep_for(aheadGatherPause);
        }
    }
    in.close();
    {
        std::lock_guard lock(ahead.mutex_);
        inputEnded_ = true;
        ahead.changed_.notify_all();
    }
    if (deliverer.joinable())
        deliverer.join();
    else
        out.close();
}

void ILPipe::drainInput() {
    char sink[4096];
    ssize_t count = 0;
    while ((count = ::read(in.handle(), sink, sizeof sink)) > 0 || (count < 0 && errno == EINTR)) {
    }
}

bool ILPipe::makeRoom(std::vector<char>& scratch) {
    try {
        scratch.resize(aheadBlockSize);
        return true;
    } catch (const std::bad_alloc&) {
        std::unique_lock lock(ahead_->mutex_);
        outOfMemory(lock);
        return false;
    }
}

bool ILPipe::addBlock(std::unique_lock<std::mutex>& lock, std::size_t size) {
    // Memory that runs short is waited for while other blocks are held (they are handed on
    // and freed); with none held, nothing would free any: the run cannot go on.
    while (true) {
        try {
            std::vector<char> block;
            block.reserve(std::max(size, aheadBlockSize));
            held_.push_back(std::move(block));
            return true;
        } catch (const std::bad_alloc&) {
            const std::size_t heldBefore = ahead_->held_;
            if (heldBefore == 0 || dropping_) {
                outOfMemory(lock);
                return false;
            }
            ahead_->changed_.wait(lock, [&] { return ahead_->held_ < heldBefore || dropping_; });
        }
    }
}

void ILPipe::outOfMemory(std::unique_lock<std::mutex>& lock) {
    const bool first = !dropping_;
    dropHeld(lock);
    if (first && onFailure) {
        lock.unlock();
        onFailure("There is not enough memory to hold the encoded video (" +
                  std::to_string(aheadBlockSize >> 20) +
                  " MB more were needed): close other programs or lower "
                  "aheadBufferMegabytes in the settings.");
        lock.lock();
    }
}

void ILPipe::deliverAhead() {
    AheadBuffer& ahead = *ahead_;
    if (!out.connect()) {
        setReaderState(2);
        out.close();
        std::unique_lock lock(ahead.mutex_);
        dropHeld(lock);
        return;
    }
    setReaderState(1);
    while (true) {
        std::vector<char> block;
        {
            std::unique_lock lock(ahead.mutex_);
            ahead.changed_.wait(lock, [&] { return !held_.empty() || inputEnded_; });
            if (held_.empty())
                break;
            block = std::move(held_.front());
            held_.pop_front();
            delivering_ = true;
        }
        size_t done = 0;
        while (done < block.size()) {
            const ssize_t written = ::write(out.handle(), block.data() + done, block.size() - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            done += static_cast<size_t>(written);
        }
        copied_ += done;
        std::unique_lock lock(ahead.mutex_);
        ahead.held_ -= block.size();
        delivering_ = false;
        if (done < block.size()) {
            dropHeld(lock); // the reader went away: the rest has nowhere to go
            break;
        }
        ahead.changed_.notify_all();
    }
    out.close();
}

} // namespace mavora
