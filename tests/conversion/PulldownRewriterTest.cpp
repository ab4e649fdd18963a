// The pulldown rewriter on real program streams that the system encoder writes for DVD:
// 23.976 film becomes a 29.97 stream whose pictures carry the 2:3 flags, whatever pieces
// the stream comes in; any other stream passes as it came.

#include "process/PulldownRewriter.h"
#include "process/ILPipe.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace mavora;
using namespace mavora::test;

namespace {

// A DVD program stream of `seconds` of moving pictures at `rate`, with B-pictures and
// groups of 12, as our encoder writes it.
std::string programStream(const TempDir& folder, const std::string& rate, double seconds) {
    const std::string path = folder.file("stream-" + std::to_string(std::atoi(rate.c_str())));
    const RunResult made = runProgram({"ffmpeg",
                                       "-nostdin",
                                       "-v",
                                       "error",
                                       "-y",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc2=size=352x240:rate=" + rate,
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=f=440:sample_rate=48000",
                                       "-t",
                                       std::to_string(seconds),
                                       "-target",
                                       "ntsc-dvd",
                                       "-r",
                                       rate,
                                       "-g",
                                       "12",
                                       "-bf",
                                       "2",
                                       "-f",
                                       "dvd",
                                       path});
    EXPECT_EQ(made.status, 0) << made.output;
    return readFile(path);
}

// Feeds the stream in pieces of `piece` bytes (0: at once).
std::string rewritten(const std::string& stream, size_t piece) {
    PulldownRewriter rewriter;
    std::vector<char> out;
    const size_t step = piece == 0 ? stream.size() : piece;
    for (size_t at = 0; at < stream.size(); at += step)
        rewriter.write(stream.data() + at, std::min(step, stream.size() - at), out);
    rewriter.finish(out);
    return {out.begin(), out.end()};
}

struct Frame {
    double time = 0;
    int repeat = 0;
    int topFirst = 0;
    int interlaced = 0;
};

// The decoded pictures in display order.
std::vector<Frame> frames(const std::string& path) {
    const RunResult probed =
        runProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                    "frame=pts_time,repeat_pict,top_field_first,interlaced_frame", "-of",
                    "csv=p=0:nk=1", path});
    EXPECT_EQ(probed.status, 0) << probed.output;
    std::vector<Frame> list;
    std::istringstream lines(probed.output);
    for (std::string line; std::getline(lines, line);) {
        Frame frame;
        if (std::sscanf(line.c_str(), "%lf,%d,%d,%d", &frame.time, &frame.interlaced,
                        &frame.topFirst, &frame.repeat) == 4)
            list.push_back(frame);
    }
    return list;
}

// frame_rate_code of every sequence header (4: 29.97, 1: 23.976).
std::set<int> sequenceRates(const std::string& stream) {
    std::set<int> codes;
    const std::string header("\0\0\1\xB3", 4);
    for (size_t at = stream.find(header); at != std::string::npos && at + 8 < stream.size();
         at = stream.find(header, at + 1))
        codes.insert(stream[at + 7] & 0x0F);
    return codes;
}

TEST(PulldownRewriter, FieldsBeforeEachPictureAlternateThreeAndTwo) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 0},  {1, 3},   {2, 5},  {3, 8},
                                                           {4, 10}, {-1, -2}, {-2, -5}};
    for (const auto& [picture, fields] : cases)
        EXPECT_EQ(PulldownRewriter::fieldsBefore(picture), fields) << picture;
}

TEST(PulldownRewriter, FilmBecomesA2997StreamWithTwoThreeFlagsInAnyPieces) {
    TempDir folder;
    const std::string film = programStream(folder, "24000/1001", 3);
    ASSERT_FALSE(film.empty());
    const std::string whole = rewritten(film, 0);
    ASSERT_EQ(whole.size(), film.size()) << "every change is in place";
    // Start codes, headers and time stamps straddle the pieces and the packets.
    for (const size_t piece : {1, 7, 2047, 2048, 65536})
        EXPECT_TRUE(rewritten(film, piece) == whole) << "pieces of " << piece;

    const std::string path = folder.file("pulled-down.mpg");
    writeFile(path, whole);
    EXPECT_EQ(sequenceRates(film), std::set<int>{1});
    EXPECT_EQ(sequenceRates(whole), std::set<int>{4});
    const std::vector<Frame> before = frames(folder.file("stream-24000"));
    const std::vector<Frame> after = frames(path);
    ASSERT_EQ(after.size(), before.size()) << "no picture is added or lost";
    ASSERT_EQ(after.size(), 72u);
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        // 3 fields top first, 2 bottom first, 3 bottom first, 2 top first.
        EXPECT_EQ(after[i].repeat, i % 2 == 0 ? 1 : 0);
        EXPECT_EQ(after[i].topFirst, i % 4 == 0 || i % 4 == 3 ? 1 : 0);
        EXPECT_EQ(after[i].interlaced, 0);
        // Shown when its fields are: 3 or 2 fields (of 1/59.94 s) after the one before.
        if (i > 0) {
            const double fields = (after[i].time - after[i - 1].time) * 60000.0 / 1001.0;
            EXPECT_NEAR(fields, i % 2 == 1 ? 3.0 : 2.0, 0.01);
        }
    }
    // The first picture keeps its time, and every fourth the film's.
    EXPECT_NEAR(after.front().time, before.front().time, 1e-4);
    EXPECT_NEAR(after[68].time, before[68].time, 1e-4);
}

// The relay rewrites a film's stream on its way to the reader, whether it holds the writer's
// data ahead or copies it straight through; the writer writes in small uneven pieces.
TEST(PulldownRewriter, TheRelayPullsAFilmDownOnItsWay) {
    TempDir folder;
    const std::string film = programStream(folder, "24000/1001", 2);
    ASSERT_FALSE(film.empty());
    const std::string expected = rewritten(film, 0);
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "with an ahead buffer" : "straight through");
        PipeFolder pipes;
        ILPipe relay(pipes, ahead ? std::make_shared<AheadBuffer>(64 << 20) : nullptr);
        relay.softPulldown = true;
        relay.start();
        std::thread writer([&] {
            const int fd = open(relay.in.name().c_str(), O_WRONLY);
            for (size_t at = 0; fd >= 0 && at < film.size(); at += 3001)
                if (write(fd, film.data() + at, std::min<size_t>(3001, film.size() - at)) <= 0)
                    break;
            close(fd);
        });
        const std::string received = readFile(relay.out.name());
        writer.join();
        relay.join();
        EXPECT_EQ(received.size(), expected.size());
        EXPECT_TRUE(received == expected);
    }
}

TEST(PulldownRewriter, ANonFilmStreamPassesUnchanged) {
    TempDir folder;
    const std::string video = programStream(folder, "30000/1001", 1);
    ASSERT_FALSE(video.empty());
    EXPECT_TRUE(rewritten(video, 0) == video);
    EXPECT_TRUE(rewritten(video, 5) == video);
}

TEST(PulldownRewriter, DamagedStreamsPassWithoutLoss) {
    TempDir folder;
    const std::string film = programStream(folder, "24000/1001", 1);
    ASSERT_GT(film.size(), 20000u);
    const std::string cut = film.substr(0, 10001);
    // Noise before the first pack, and a stream cut off inside a packet.
    const std::string noisy = std::string(3000, '\x5A') + film;
    for (const std::string* stream : {&cut, &noisy}) {
        const std::string out = rewritten(*stream, 333);
        ASSERT_EQ(out.size(), stream->size());
    }
    EXPECT_TRUE(rewritten(noisy, 0).substr(0, 3000) == noisy.substr(0, 3000));
    EXPECT_TRUE(rewritten(noisy, 0).substr(3000) == rewritten(film, 0));
    EXPECT_TRUE(rewritten("", 1).empty());
}

} // namespace
