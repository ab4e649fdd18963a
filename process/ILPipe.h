#pragma once
// Named pipes between programs. Each end is a FIFO in the private folder of a run; a
// program opens it by name as if it were a file. The relay ILPipe joins an inbound end
// (a writer program opens it) to an outbound end (a reader program opens it) with a copying
// thread, so the writer may start before or after the reader arrives.

#include "platform/MadeEntry.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mavora {

// A private folder (mode 0700) for the FIFOs of one run in $TMPDIR (else /tmp), removed with
// them at the end: by identity, through the temporary folder held open since the run made it,
// and taking nothing but the FIFOs, files and folders made in it.
class PipeFolder {
public:
    PipeFolder();
    ~PipeFolder();
    PipeFolder(const PipeFolder&) = delete;
    PipeFolder& operator=(const PipeFolder&) = delete;
    const std::string& path() const { return path_; }
    // The subfolder of a run's small files (the disc menu's pictures and descriptions).
    static constexpr const char* filesFolderName = "files";
    bool valid() const { return !path_.empty(); }
    // Removes the folder and every FIFO in it now.
    void remove();
    // Why the folder could not be made, naming the temporary folder tried.
    std::string problem() const;
    // The temporary folder the run's folder is made in ($TMPDIR, else /tmp).
    const std::string& base() const { return base_; }
    // False once the folder made has been removed or replaced by someone else.
    bool intact() const { return folder_.present(); }
    // The folder itself, opened anew; invalid once it is no longer the one made.
    FileHandle open() const { return folder_.open(); }

private:
    std::string base_;
    std::string path_;
    std::string error_;
    MadeEntry folder_;
};

// The letters of a pipe name: the decimal digits of the low and then the high 32 bits of
// the counter, last digit first, each digit d written as the letter 'a' + d.
std::string pipeLetters(std::uint64_t counter);

// One FIFO. connect() waits until a program has opened the other side; release() ends
// that wait (now or later) so that nothing waits for a program that never comes.
class ILPipeIn {
public:
    explicit ILPipeIn(const PipeFolder& folder);
    virtual ~ILPipeIn();
    ILPipeIn(const ILPipeIn&) = delete;
    ILPipeIn& operator=(const ILPipeIn&) = delete;

    // Full path of the FIFO; empty when it could not be made.
    const std::string& name() const { return name_; }
    // Opens our side; true once a program opened the other one, false when released or
    // when the FIFO does not exist.
    bool connect();
    void release();
    bool released() const { return released_.load(); }
    int handle() const { return handle_; }
    // Closes our side: the peer then sees the end of the data.
    void close();

protected:
    ILPipeIn(const PipeFolder& folder, int openMode);

private:
    void create(const PipeFolder& folder);
    std::string reopenPath() const;

    std::string name_;
    // The FIFO itself (O_PATH), held from its making: our side is opened through it.
    int identity_ = -1;
    int openMode_;
    int handle_ = -1;
    int releaseHandle_ = -1;
    bool connectedOnce_ = false;
    std::atomic<bool> released_{false};
    std::mutex mutex_;
};

// The end that a reader program opens: we write into it.
class ILPipeOut : public ILPipeIn {
public:
    explicit ILPipeOut(const PipeFolder& folder);
};

// The end that carries a description to a program (we write into it).
class ILPipeInOut : public ILPipeIn {
public:
    explicit ILPipeInOut(const PipeFolder& folder);
    // Writes all bytes; false when the reader went away.
    bool writeAll(const std::string& bytes);
};

// The memory that the relays of one run share to hold what their writers have written
// before their readers came. A relay whose memory is full stops reading, so its writer
// waits; one block per relay is always allowed, so that the relay being read never stops.
// The most of `requestedBytes` that this process can hold: half of the memory the system
// has available, and half of what the address-space limit (ulimit -v) leaves us.
std::size_t affordableAheadBytes(std::size_t requestedBytes);
// The memory the system says it can give (MemAvailable); 0 when it does not say.
std::size_t availableMemoryBytes();

class AheadBuffer {
public:
    // Takes no more than the machine can give (affordableAheadBytes).
    explicit AheadBuffer(std::size_t limitBytes) : limit(affordableAheadBytes(limitBytes)) {}
    std::size_t heldBytes() const;
    // The most it ever held at once.
    std::size_t peakBytes() const;

    const std::size_t limit;

private:
    friend class ILPipe;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t held_ = 0;
    std::size_t peak_ = 0;
};

// The relay: copies everything the writer program puts into `in` to the reader program
// that opened `out`. Without an ahead buffer it waits for the reader first, then for the
// writer, and moves the data inside the kernel. With one, it takes the writer's data as
// soon as the writer comes and holds it in that memory until the reader comes, so that a
// writer may run ahead of its reader.
class ILPipe {
public:
    explicit ILPipe(const PipeFolder& folder, std::shared_ptr<AheadBuffer> ahead = nullptr);
    virtual ~ILPipe();
    ILPipe(const ILPipe&) = delete;
    ILPipe& operator=(const ILPipe&) = delete;

    // Starts the copying thread and returns once it runs.
    virtual void start();
    // Blocks until the reader program has opened `out`; false when the relay was released
    // before that.
    bool waitForReader();
    // Ends every wait of the relay: a thread still waiting for a program closes both ends;
    // a writer that has come already is copied to the end of its data.
    void release();
    // No writer will come any more (the writer's runner has ended): a reader that comes
    // gets what was written, then the end of the data.
    void endInput();
    // Waits for the copying thread to end.
    void join();
    // Bytes copied so far.
    std::uint64_t bytesCopied() const { return copied_.load(); }
    // The writer came and closed its end: its data has ended (a release alone does not).
    bool writerFinished() const { return writerFinished_.load(); }
    // Called (on the relay's thread) when memory for the writer's data ran out while the
    // relay held none to wait for; the writer's data is then thrown away. Set before start.
    std::function<void(const std::string& reason)> onFailure;

    ILPipeIn in;
    ILPipeOut out;
    int bufferSize = 4096;
    // For a writer that writes small pieces fast (the image builder): after a small block
    // that emptied `in`, the relay pauses a moment so that the writer fills the pipe
    // meanwhile, and the relay and the reader are woken once per large block instead of
    // once per write. Set before start.
    bool gatherSmallWrites = false;
    // The writer's data is a film's program stream at 23.976 pictures a second: it reaches
    // the reader as a 29.97 stream with 2:3 pulldown flags (PulldownRewriter). Set before
    // start.
    bool softPulldown = false;

private:
    void copy();
    void copyAhead();
    void deliverAhead();
    void dropHeld(std::unique_lock<std::mutex>& lock);
    // Memory for the copy: false (and the failure reported) when there is none.
    bool makeRoom(std::vector<char>& scratch);
    // Reads the writer's data to its end and throws it away, in a small buffer of its own.
    void drainInput();
    bool addBlock(std::unique_lock<std::mutex>& lock, std::size_t size);
    void outOfMemory(std::unique_lock<std::mutex>& lock);
    void setReaderState(int state);

    std::shared_ptr<AheadBuffer> ahead_;
    // Guarded by the ahead buffer's mutex: the blocks not yet handed to the reader.
    std::deque<std::vector<char>> held_;
    bool delivering_ = false; // a block taken from held_ is being written to the reader
    bool inputEnded_ = false;
    bool dropping_ = false; // the reader is gone or never comes: data is thrown away
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable readerChanged_;
    int readerState_ = 0; // 0 waiting, 1 connected, 2 released
    std::atomic<std::uint64_t> copied_{0};
    std::atomic<bool> writerFinished_{false};
};

} // namespace mavora
