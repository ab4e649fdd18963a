#include "platform/Paths.h"
#include "process/ILPipe.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace mavora;

namespace {

bool isFifo(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

std::string patterned(size_t size, int seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * seed + i / 4096);
    return data;
}

void writeAll(const std::string& path, const std::string& data) {
    const int fd = open(path.c_str(), O_WRONLY);
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t count = write(fd, data.data() + done, data.size() - done);
        if (count <= 0)
            break;
        done += static_cast<size_t>(count);
    }
    close(fd);
}

} // namespace

TEST(PipeNames, SpellTheCounterDigitsBackwardsAsLetters) {
    EXPECT_EQ(pipeLetters(1234), "edcb");
    EXPECT_EQ(pipeLetters((std::uint64_t{12} << 32) | 907), "hajcb");
    EXPECT_EQ(pipeLetters(std::uint64_t{5} << 32), "f");
    EXPECT_EQ(pipeLetters(0), "");
}

TEST(PipeEnds, AreUniqueFifosInAPrivateFolderThatIsRemoved) {
    std::string folderPath;
    {
        PipeFolder folder;
        ASSERT_TRUE(folder.valid());
        folderPath = folder.path();
        struct stat info {};
        ASSERT_EQ(stat(folderPath.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(folderPath.find(' '), std::string::npos);

        std::vector<std::unique_ptr<ILPipeIn>> ends;
        std::set<std::string> names;
        for (int i = 0; i < 100; ++i) {
            ends.push_back(std::make_unique<ILPipeIn>(folder));
            ends.push_back(std::make_unique<ILPipeOut>(folder));
            ends.push_back(std::make_unique<ILPipeInOut>(folder));
        }
        for (const auto& end : ends) {
            EXPECT_TRUE(isFifo(end->name())) << end->name();
            EXPECT_EQ(directoryPart(end->name()), folderPath + "/");
            names.insert(end->name());
        }
        EXPECT_EQ(names.size(), ends.size());
    }
    EXPECT_FALSE(fileExists(folderPath));
}

TEST(Relay, CopiesAWriterThatCameBeforeTheReaderInOrder) {
    PipeFolder folder;
    auto relay = std::make_shared<ILPipe>(folder);
    relay->start();
    const std::string data = patterned(3 << 20, 7);
    std::thread writer([&] { writeAll(relay->in.name(), data); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string received = test::readFile(relay->out.name());
    writer.join();
    relay->join();
    EXPECT_TRUE(relay->waitForReader());
    EXPECT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data);
}

// The burn's relay gathers the image builder's small writes into large blocks: whether the
// writer or the reader is the slower side at a moment, every byte arrives, in order.
TEST(Relay, GatheringSmallWritesPassesEverythingOnInOrder) {
    PipeFolder folder;
    auto relay = std::make_shared<ILPipe>(folder);
    relay->gatherSmallWrites = true;
    relay->start();
    const std::string data = patterned(6 << 20, 11);
    std::thread writer([&] {
        const int fd = open(relay->in.name().c_str(), O_WRONLY);
        for (size_t done = 0, piece = 0; done < data.size(); done += 4096, ++piece) {
            ASSERT_EQ(write(fd, data.data() + done, 4096), 4096);
            if (piece % 256 == 0) // now and then the pipe runs empty
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        close(fd);
    });
    std::string received;
    const int fd = open(relay->out.name().c_str(), O_RDONLY);
    char buffer[65536];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) > 0) {
        received.append(buffer, static_cast<size_t>(count));
        if (received.size() < (2 << 20)) // a slow reader first: the outbound pipe fills
            std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    close(fd);
    writer.join();
    relay->join();
    EXPECT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data);
}

TEST(Relay, AnEmptyWriterGivesTheReaderAnEmptyInput) {
    PipeFolder folder;
    ILPipe relay(folder);
    relay.start();
    std::thread writer([&] { writeAll(relay.in.name(), ""); });
    EXPECT_EQ(test::readFile(relay.out.name()), "");
    writer.join();
    relay.join();
}

TEST(Relay, IsReleasedWhenItsProgramsNeverCome) {
    PipeFolder folder;
    // Nobody at all.
    ILPipe lonely(folder);
    lonely.start();
    lonely.release();
    lonely.join();
    EXPECT_FALSE(lonely.waitForReader());

    // A reader but never a writer: the reader sees the end of its input.
    ILPipe halfway(folder);
    halfway.start();
    std::string received = "unset";
    std::thread reader([&] { received = test::readFile(halfway.out.name()); });
    EXPECT_TRUE(halfway.waitForReader());
    halfway.release();
    reader.join();
    halfway.join();
    EXPECT_EQ(received, "");
}

TEST(Relay, AReleaseBeforeTheThreadOpensStillEndsIt) {
    PipeFolder folder;
    ILPipe relay(folder);
    relay.release();
    relay.start();
    relay.join();
    EXPECT_FALSE(relay.waitForReader());
}

TEST(Relay, AReleaseAfterTheWriterCameStillPassesOnAllItsData) {
    // A runner releases the relay as soon as its program has ended, while the program's
    // last data may still wait in the pipes: none of it may be lost.
    PipeFolder folder;
    ILPipe relay(folder);
    relay.start();
    const int reader = open(relay.out.name().c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    const std::string data(3 << 20, 'm');
    std::thread writer([&] { writeAll(relay.in.name(), data); });
    while (relay.bytesCopied() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    relay.release();
    std::string received;
    char buffer[65536];
    ssize_t count;
    while ((count = read(reader, buffer, sizeof buffer)) > 0)
        received.append(buffer, static_cast<size_t>(count));
    close(reader);
    writer.join();
    relay.join();
    EXPECT_EQ(received.size(), data.size());
}

TEST(Relay, AReleaseAfterTheCopyEndedLetsTheReaderSeeTheEnd) {
    // The runner of a video may release its relay only after the relay has copied
    // everything and closed its ends, while the reader still drains the data.
    PipeFolder folder;
    ILPipe relay(folder);
    relay.start();
    const int reader = open(relay.out.name().c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    writeAll(relay.in.name(), "abc");
    relay.join();
    relay.release();
    fcntl(reader, F_SETFL, O_NONBLOCK);
    char buffer[16];
    EXPECT_EQ(read(reader, buffer, sizeof buffer), 3);
    // The end of the data, not "try again later": nobody may hold the FIFO open.
    EXPECT_EQ(read(reader, buffer, sizeof buffer), 0);
    close(reader);
}

namespace {

void waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

TEST(AheadRelay, HoldsAWriterThatEndedBeforeTheReaderCameAndPassesItOnInOrder) {
    PipeFolder folder;
    auto ahead = std::make_shared<AheadBuffer>(64 << 20);
    ILPipe relay(folder, ahead);
    relay.start();
    const std::string data = patterned(5 << 20, 7);
    writeAll(relay.in.name(), data);
    relay.endInput();
    waitUntil([&] { return ahead->heldBytes() == data.size(); });
    EXPECT_EQ(ahead->heldBytes(), data.size());
    const std::string received = test::readFile(relay.out.name());
    relay.join();
    EXPECT_TRUE(received == data);
    EXPECT_EQ(ahead->heldBytes(), 0u);
    EXPECT_EQ(ahead->peakBytes(), data.size());
}

TEST(AheadRelay, AFullBufferStopsTheWritersAheadButNeverTheRelayBeingRead) {
    PipeFolder folder;
    const size_t limit = 2 << 20;
    auto ahead = std::make_shared<AheadBuffer>(limit);
    ILPipe current(folder, ahead);
    ILPipe next(folder, ahead);
    current.start();
    next.start();
    const std::string first = patterned(12 << 20, 3);
    const std::string second = patterned(12 << 20, 5);
    std::atomic<bool> secondWritten{false};
    std::thread writeFirst([&] { writeAll(current.in.name(), first); });
    std::thread writeSecond([&] {
        writeAll(next.in.name(), second);
        secondWritten = true;
    });
    // Nobody reads yet: both writers are held back once the memory is full.
    waitUntil([&] { return ahead->heldBytes() >= limit; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(secondWritten);
    // Each relay may go over by the block it reads into.
    const size_t bound = limit + 2 * (1 << 20);
    EXPECT_LE(ahead->heldBytes(), bound);

    // The first reader gets all of its data although the second relay keeps its share.
    const std::string receivedFirst = test::readFile(current.out.name());
    writeFirst.join();
    EXPECT_TRUE(receivedFirst == first);
    EXPECT_FALSE(secondWritten);
    const std::string receivedSecond = test::readFile(next.out.name());
    writeSecond.join();
    EXPECT_TRUE(receivedSecond == second);
    current.join();
    next.join();
    EXPECT_LE(ahead->peakBytes(), bound);
}

TEST(AheadRelay, AWriterIsNeverLeftWaitingWhenNoReaderWillCome) {
    PipeFolder folder;
    auto ahead = std::make_shared<AheadBuffer>(1 << 20);
    // Released while its writer waits for room: the writer's data is thrown away.
    ILPipe unread(folder, ahead);
    unread.start();
    std::thread writer([&] { writeAll(unread.in.name(), std::string(8 << 20, 'x')); });
    waitUntil([&] { return ahead->heldBytes() >= (1u << 20); });
    unread.release();
    writer.join();
    unread.join();
    EXPECT_EQ(ahead->heldBytes(), 0u);

    // A reader that leaves early does not stop the writer either.
    ILPipe abandoned(folder, ahead);
    abandoned.start();
    std::thread longWriter([&] { writeAll(abandoned.in.name(), std::string(8 << 20, 'y')); });
    const int reader = open(abandoned.out.name().c_str(), O_RDONLY);
    char byte;
    EXPECT_EQ(read(reader, &byte, 1), 1);
    close(reader);
    longWriter.join();
    abandoned.join();
    EXPECT_EQ(ahead->heldBytes(), 0u);

    // A writer that never comes: the reader sees an empty input once the input has ended.
    ILPipe neverWritten(folder, ahead);
    neverWritten.start();
    std::thread ender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        neverWritten.endInput();
    });
    EXPECT_EQ(test::readFile(neverWritten.out.name()), "");
    ender.join();
    neverWritten.join();
}
