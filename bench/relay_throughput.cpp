// Throughput of a conversion's relay against a plain FIFO: a writer thread pushes the same
// bytes, in the encoder's write size, either into a FIFO that a reader thread drains, or
// into the relay's inbound FIFO while the reader drains its outbound one. Best of several
// rounds each, side by side; prints one line with the figure, the goal and the ratio.
//   relay_throughput [MEBIBYTES [ROUNDS]]   (default 1024 MiB, 3 rounds)

#include "process/ILPipe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace mavora;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t writeSize = 32 * 1024; // what the encoder writes into a pipe at a time
constexpr double goal = 1.5;            // the relay may take at most this much longer

void writeAll(const std::string& fifo, std::uint64_t total) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) {
        std::perror("open for writing");
        std::exit(1);
    }
    std::vector<char> block(writeSize, 'x');
    for (std::uint64_t sent = 0; sent < total;) {
        const ssize_t count = write(fd, block.data(), block.size());
        if (count <= 0) {
            std::perror("write");
            std::exit(1);
        }
        sent += static_cast<std::uint64_t>(count);
    }
    close(fd);
}

std::uint64_t readAll(const std::string& fifo) {
    const int fd = open(fifo.c_str(), O_RDONLY);
    if (fd < 0) {
        std::perror("open for reading");
        std::exit(1);
    }
    std::vector<char> block(64 * 1024);
    std::uint64_t received = 0;
    ssize_t count;
    while ((count = read(fd, block.data(), block.size())) > 0)
        received += static_cast<std::uint64_t>(count);
    close(fd);
    return received;
}

// Seconds to move `total` bytes from `writeEnd` to `readEnd`; fails when bytes went missing.
double timeTransfer(const std::string& writeEnd, const std::string& readEnd, std::uint64_t total) {
    const auto start = Clock::now();
    std::thread writer([&] { writeAll(writeEnd, total); });
    const std::uint64_t received = readAll(readEnd);
    writer.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (received < total) {
        std::fprintf(stderr, "only %llu of %llu bytes arrived\n",
                     static_cast<unsigned long long>(received),
                     static_cast<unsigned long long>(total));
        std::exit(1);
    }
    return seconds;
}

double plainRound(std::uint64_t total) {
    PipeFolder folder;
    const std::string fifo = folder.path() + "/plain";
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        std::perror("mkfifo");
        std::exit(1);
    }
    return timeTransfer(fifo, fifo, total);
}

double relayRound(std::uint64_t total) {
    PipeFolder folder;
    ILPipe relay(folder);
    relay.start();
    const double seconds = timeTransfer(relay.in.name(), relay.out.name(), total);
    relay.join();
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    const std::uint64_t mebibytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::uint64_t total = mebibytes << 20;
    double plainBest = 0, relayBest = 0;
    for (int round = 0; round < rounds; ++round) {
        const double plain = plainRound(total);
        const double relay = relayRound(total);
        if (round == 0 || plain < plainBest)
            plainBest = plain;
        if (round == 0 || relay < relayBest)
            relayBest = relay;
    }
    const double mb = static_cast<double>(total) / 1e6;
    const double ratio = relayBest / plainBest;
    std::printf("relay throughput: %.0f MB/s through the relay vs %.0f MB/s through a plain FIFO "
                "(%llu MiB in %zu KiB writes, best of %d); goal <= %.1fx the time; ratio %.2fx "
                "(%s)\n",
                mb / relayBest, mb / plainBest, static_cast<unsigned long long>(mebibytes),
                writeSize / 1024, rounds, goal, ratio, ratio <= goal ? "met" : "missed");
    return 0;
}
