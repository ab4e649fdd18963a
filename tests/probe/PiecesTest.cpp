// A long video encoded in pieces side by side: the plan of the pieces, the cut of each
// piece's stream for its join, and the joined stream against a whole encode of the same
// video (pictures, groups, buffer, fields, quality after each join), a piece that fails.

#include "tests/support/TestSupport.h"
#include "tools/ffmpeg/EncodeRequest.h"
#include "tools/ffmpeg/PieceCutter.h"
#include "tools/ffmpeg/PiecePlan.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace mavora::tool {
namespace {

using test::RunResult;
using test::TempDir;
using Arguments = std::vector<std::string>;

// A stream of groups, each a sequence header, a group header (closed flag clear) and its
// pictures, each picture's data a letter; then the end code.
std::string groups(const std::vector<int>& pictures, char letter = 'a') {
    std::string stream;
    for (const int count : pictures) {
        stream += std::string("\0\0\1\xb3SEQ!", 8);
        stream += std::string("\0\0\1\xb8\x11\x22\x33\x00", 8);
        for (int i = 0; i < count; ++i)
            stream += std::string("\0\0\1\0", 4) + std::string(5, letter++);
    }
    return stream + std::string("\0\0\1\xb7", 4);
}

std::string cut(const std::string& stream, size_t step, PieceCutter& cutter) {
    std::string out;
    for (size_t at = 0; at < stream.size(); at += step)
        cutter.feed(std::string_view(stream).substr(at, step), out);
    cutter.finish(out);
    return out;
}

TEST(PieceCutter, DropsTheLeadInAndTheEndCodeAndClosesTheFirstKeptGroup) {
    const std::string stream = groups({3, 2, 3});
    // The kept stream: the last two groups, the first of them closed, no end code.
    std::string kept = stream.substr(8 + 8 + 3 * 9, 2 * 16 + 5 * 9);
    kept[8 + 7] = '\x40';
    for (const size_t step : {size_t{1}, size_t{3}, size_t{7}, stream.size()}) {
        SCOPED_TRACE("fed " + std::to_string(step) + " bytes at a time");
        PieceCutter cutter(3);
        EXPECT_EQ(cut(stream, step, cutter), kept);
        EXPECT_EQ(cutter.keptPictures(), 5);
        EXPECT_FALSE(cutter.broken());

        // The first piece has no lead-in: all of it stays but the end code.
        PieceCutter first(0);
        std::string whole = stream.substr(0, stream.size() - 4);
        whole[15] = '\x40';
        EXPECT_EQ(cut(stream, step, first), whole);
        EXPECT_EQ(first.keptPictures(), 8);
    }
    // A lead-in that ends inside a group cannot be joined; one that outlasts the piece keeps
    // nothing (the video ended there).
    PieceCutter inside(2);
    cut(stream, 5, inside);
    EXPECT_TRUE(inside.broken());
    PieceCutter beyond(20);
    EXPECT_EQ(cut(stream, 5, beyond), "");
    EXPECT_EQ(beyond.keptPictures(), 0);
    EXPECT_FALSE(beyond.broken());
}

TEST(PiecePlan, LongVideosAreCutIntoWholeGroupsOnMachinesThatGain) {
    struct Case {
        const char* what;
        double seconds;
        int processors;
        double pieceSeconds;
        std::vector<Piece> pieces;
        int atOnce;
    };
    const FrameRate pal{25, 1};
    for (const Case& c : std::vector<Case>{
             {"two processors: one encode uses them", 600, 2, 20, {}, 1},
             {"shorter than a piece and a half", 29, 8, 20, {}, 1},
             // 20 s is 500 pictures, 33.3 groups: pieces of 34 groups (510 pictures).
             {"rest of more than half a piece", 40, 8, 20, {{0, 510, 0}, {510, 0, 30}}, 2},
             {"rest of less than half a piece goes with the last",
              65,
              3,
              20,
              {{0, 510, 0}, {510, 510, 30}, {1020, 0, 30}},
              3},
             {"a lead-in no longer than the pictures before",
              2,
              4,
              0.5,
              {{0, 15, 0}, {15, 15, 15}, {30, 0, 30}},
              3},
         }) {
        SCOPED_TRACE(c.what);
        const PiecePlan plan = planPieces({c.seconds, pal, 15, c.processors, c.pieceSeconds, 0});
        ASSERT_EQ(plan.pieces.size(), c.pieces.size());
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(plan.pieces[i].firstPicture, c.pieces[i].firstPicture) << i;
            EXPECT_EQ(plan.pieces[i].pictures, c.pieces[i].pictures) << i;
            EXPECT_EQ(plan.pieces[i].leadIn, c.pieces[i].leadIn) << i;
        }
        EXPECT_EQ(plan.encodersAtOnce, c.atOnce);
    }
}

TEST(PiecePlan, EachPieceEncodesThePictureOfTheWholeEncodeAndTheMultiplexItsSound) {
    const ParsedRequest parsed = parseEncodeRequest(
        {"-i", "film.mkv", "-target", "ntsc-dvd", "-b", "4364k", "-maxrate", "8000k", "-ab", "320k",
         "-s", "720x480", "-aspect", "16:9", "-processors", "8", "/fifo"});
    ASSERT_TRUE(parsed.request) << parsed.error;
    EXPECT_EQ(parsed.request->processors, 8);
    const SourcePicture source{0, FieldOrder::topFirst, 30000.0 / 1001};
    const Arguments picture = pictureArguments(*parsed.request, source);
    const FrameRate rate = discFrameRate(*parsed.request, source);
    const Arguments piece =
        pieceEncoderArguments(*parsed.request, "ffmpeg", source, {540, 540, 36}, rate);
    // The same picture options as a whole encode, on the picture alone.
    EXPECT_NE(std::search(piece.begin(), piece.end(), picture.begin(), picture.end()), piece.end());
    const auto after = [&](const Arguments& arguments, const std::string& option) {
        const auto found = std::find(arguments.begin(), arguments.end(), option);
        return found == arguments.end() || found + 1 == arguments.end() ? std::string()
                                                                        : *(found + 1);
    };
    EXPECT_EQ(after(piece, "-ss"), "16.816800"); // picture 504 at 30000/1001
    EXPECT_EQ(after(piece, "-force_key_frames"), "expr:eq(n,36)");
    EXPECT_EQ(after(piece, "-frames:v"), "576");
    EXPECT_EQ(Arguments(piece.end() - 3, piece.end()), (Arguments{"-f", "mpeg2video", "pipe:1"}));
    for (const char* none : {"-an", "-sn", "-dn"})
        EXPECT_NE(std::find(piece.begin(), piece.end(), none), piece.end()) << none;

    // The multiplex copies the joined picture and encodes the sound of the source (its
    // second input) as the whole encode does.
    const Arguments multiplex = multiplexArguments(*parsed.request, "ffmpeg", rate);
    EXPECT_EQ(after(multiplex, "-c:v"), "copy");
    EXPECT_GT(std::find(multiplex.begin(), multiplex.end(), "-c:v"),
              std::find(multiplex.begin(), multiplex.end(), "-target"));
    const Arguments sound = soundArguments(*parsed.request, 1);
    EXPECT_EQ(sound, (Arguments{"-map", "1:a:0?", "-b:a", "320k"}));
    EXPECT_NE(std::search(multiplex.begin(), multiplex.end(), sound.begin(), sound.end()),
              multiplex.end());
    EXPECT_EQ(multiplex.back(), "/fifo");
}

// What the picture stream of a disc title holds.
struct StreamFacts {
    int pictures = 0;
    std::vector<int> groupStarts; // the picture each group starts with
    std::set<int> closedGroupStarts;
    std::set<int> headedGroupStarts; // groups right after a sequence header
    std::set<std::string> sequenceHeaders;
    std::vector<std::int64_t> pictureBits;
};

StreamFacts readStream(const std::string& stream) {
    StreamFacts facts;
    size_t lastPicture = std::string::npos;
    bool afterHeader = false;
    for (size_t at = 0; at + 8 <= stream.size(); ++at) {
        if (stream[at] != 0 || stream[at + 1] != 0 || stream[at + 2] != 1)
            continue;
        const auto code = static_cast<unsigned char>(stream[at + 3]);
        if (code == 0x00 || code == 0xb3 || code == 0xb8 || code == 0xb7) {
            if (lastPicture != std::string::npos) {
                facts.pictureBits.push_back(static_cast<std::int64_t>(at - lastPicture) * 8);
                lastPicture = std::string::npos;
            }
        }
        if (code == 0x00) {
            ++facts.pictures;
            lastPicture = at;
        } else if (code == 0xb3) {
            facts.sequenceHeaders.insert(stream.substr(at + 4, 8));
            afterHeader = true;
        } else if (code == 0xb8) {
            facts.groupStarts.push_back(facts.pictures);
            if (stream[at + 7] & 0x40)
                facts.closedGroupStarts.insert(facts.pictures);
            if (afterHeader)
                facts.headedGroupStarts.insert(facts.pictures);
            afterHeader = false;
        }
    }
    if (lastPicture != std::string::npos)
        facts.pictureBits.push_back(static_cast<std::int64_t>(stream.size() - lastPicture) * 8);
    return facts;
}

// The lowest fill of the disc player's 224 KiB video buffer, filled at the 8 Mbit/s peak
// from full: below 0 a picture would not have arrived when it is shown.
std::int64_t lowestBufferBits(const std::vector<std::int64_t>& pictureBits, double rate) {
    const std::int64_t size = 224 * 1024 * 8;
    const auto fill = static_cast<std::int64_t>(8000000 / rate);
    std::int64_t level = size, lowest = size;
    for (const std::int64_t bits : pictureBits) {
        level -= bits;
        lowest = std::min(lowest, level);
        level = std::min(size, level + fill);
    }
    return lowest;
}

class JoinedStream : public ::testing::Test {
protected:
    // Encodes `clip` with our tool, whole or in pieces of `pieceSeconds` four at once; the
    // title's picture stream.
    std::string encode(const std::string& clip, const std::string& rate, double pieceSeconds,
                       const Arguments& more = {}) {
        const std::string title = home.file(pieceSeconds > 0 ? "pieces.mpg" : "whole.mpg");
        Arguments arguments = {test::toolsFolder() + "/ffmpeg",
                               "-i",
                               clip,
                               "-target",
                               "pal-dvd",
                               "-b",
                               rate,
                               "-maxrate",
                               "8000k",
                               "-ab",
                               "320k",
                               "-s",
                               "720x576",
                               "-aspect",
                               "16:9"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        Arguments environment;
        if (pieceSeconds > 0) {
            arguments.insert(arguments.end(), {"-processors", "4"});
            environment.push_back("MAVORA_PIECE_SECONDS=" + std::to_string(pieceSeconds));
        }
        arguments.push_back(title);
        const RunResult run = test::runProgram(arguments, environment);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find(" pieces, 4 at once") != std::string::npos, pieceSeconds > 0)
            << run.output;
        const std::string stream = title + ".m2v";
        const RunResult copied =
            test::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", title, "-map", "0:v",
                              "-c", "copy", "-f", "mpeg2video", stream});
        EXPECT_EQ(copied.status, 0) << copied.output;
        return stream;
    }

    // The luma PSNR of each picture of `stream` against the clip at the disc's size.
    std::vector<double> lumaPsnr(const std::string& stream, const std::string& clip) {
        const std::string stats = home.file("psnr.txt");
        const RunResult run = test::runProgram(
            {"ffmpeg", "-nostdin", "-v", "error", "-i", stream, "-i", clip, "-lavfi",
             "[1:v]scale=720:576:flags=bicubic[r];[0:v][r]psnr=stats_file=" + stats, "-f", "null",
             "-"});
        EXPECT_EQ(run.status, 0) << run.output;
        std::vector<double> values;
        std::istringstream lines(test::readFile(stats));
        for (std::string line; std::getline(lines, line);)
            if (const size_t at = line.find("psnr_y:"); at != std::string::npos)
                values.push_back(std::atof(line.c_str() + at + 7));
        return values;
    }

    TempDir home;
};

// Pieces of 30 pictures (1.2 s): joins at every 30th picture.
constexpr double pieceSeconds = 1.2;
constexpr int piecePictures = 30;

TEST_F(JoinedStream, HasTheWholeEncodesPicturesAndQualityAtEveryJoin) {
    const std::string clip = home.file("detail.mkv");
    test::makeVideo(clip, "testsrc2=size=1024x576:rate=25,noise=alls=12:allf=t", 4.8, true,
                    {"-c:v", "ffv1", "-c:a", "flac"});
    // The rates of a short disc, of two hours and of three.
    for (const char* rate : {"7900k", "4364k", "2742k"}) {
        SCOPED_TRACE(rate);
        const std::string whole = encode(clip, rate, 0);
        const std::string pieces = encode(clip, rate, pieceSeconds);
        const StreamFacts wholeFacts = readStream(test::readFile(whole));
        const StreamFacts joined = readStream(test::readFile(pieces));
        EXPECT_EQ(joined.pictures, wholeFacts.pictures);
        EXPECT_EQ(joined.pictures, 120);
        EXPECT_EQ(joined.sequenceHeaders, wholeFacts.sequenceHeaders);
        EXPECT_EQ(joined.sequenceHeaders.size(), 1u);
        EXPECT_EQ(joined.groupStarts.size(), joined.headedGroupStarts.size());
        for (int join = piecePictures; join < joined.pictures; join += piecePictures) {
            EXPECT_TRUE(joined.closedGroupStarts.contains(join)) << join;
            EXPECT_TRUE(joined.headedGroupStarts.contains(join)) << join;
        }

        // The 25 pictures after each join are as good as the whole encode's.
        const std::vector<double> before = lumaPsnr(whole, clip);
        const std::vector<double> after = lumaPsnr(pieces, clip);
        ASSERT_EQ(after.size(), before.size());
        for (int join = piecePictures; join + 25 <= joined.pictures; join += piecePictures) {
            double wholeSum = 0, joinedSum = 0;
            for (int i = join; i < join + 25; ++i) {
                wholeSum += before[static_cast<size_t>(i)];
                joinedSum += after[static_cast<size_t>(i)];
            }
            EXPECT_GE(joinedSum / 25, wholeSum / 25 - 0.5) << "join at picture " << join;
        }
    }
}

TEST_F(JoinedStream, KeepsTheBufferAndTheFieldOrderAcrossJoins) {
    // Interlaced, top field first, calm pictures that turn to full-frame noise across joins:
    // the encoder spends its buffer there.
    const std::string clip = home.file("fields.mkv");
    test::makeVideo(clip,
                    "color=c=0x707070:size=720x576:rate=25,"
                    "noise=alls=100:allf=t+u:enable='between(mod(t,2.4),1.0,2.4)'",
                    6, true, {"-c:v", "ffv1", "-field_order", "tt", "-c:a", "flac"});
    const Arguments fields = {"-source_picture", "0:tff:25/1"};
    const std::string whole = encode(clip, "7900k", 0, fields);
    const std::string pieces = encode(clip, "7900k", pieceSeconds, fields);
    const StreamFacts wholeFacts = readStream(test::readFile(whole));
    const StreamFacts joined = readStream(test::readFile(pieces));
    EXPECT_EQ(joined.pictures, wholeFacts.pictures);
    EXPECT_GE(lowestBufferBits(joined.pictureBits, 25), 0);
    // Each piece's own buffer model started it: at a join it may differ from the whole
    // encode's, but not by more than a tenth of the buffer.
    EXPECT_GE(lowestBufferBits(joined.pictureBits, 25),
              lowestBufferBits(wholeFacts.pictureBits, 25) - 224 * 1024 * 8 / 10);

    const RunResult flags =
        test::runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "frame=interlaced_frame,top_field_first", "-of", "csv=p=0", pieces});
    std::istringstream lines(flags.output);
    int topFirst = 0, other = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("1,1"))
            ++topFirst;
        else if (line.starts_with("0") || line.starts_with("1,0"))
            ++other;
    }
    EXPECT_EQ(topFirst, joined.pictures);
    EXPECT_EQ(other, 0);
}

TEST_F(JoinedStream, APieceThatFailsFailsTheRunAndNamesWhere) {
    const std::string clip = home.file("holiday.mkv");
    test::makeVideo(clip, "testsrc2=size=320x180:rate=25", 6, true);
    // The system encoder, but for the piece whose lead-in starts at 2.4 s (the piece from
    // 3.6 s).
    const std::string encoder = home.file("ffmpeg");
    test::writeFile(encoder, "#!/bin/sh\n"
                             "case \"$*\" in *\"-ss 2.400000 \"*)\n"
                             "  echo 'Error while decoding stream #0:0' >&2; exit 1;;\n"
                             "esac\n"
                             "exec /usr/bin/ffmpeg \"$@\"\n");
    ASSERT_EQ(chmod(encoder.c_str(), 0700), 0);
    const RunResult run =
        test::runProgram({test::toolsFolder() + "/ffmpeg", "-i", clip, "-target", "pal-dvd", "-s",
                          "720x576", "-processors", "4", home.file("title.mpg")},
                         {"MAVORA_PIECE_SECONDS=1.2", "MAVORA_SYSTEM_FFMPEG=" + encoder});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("ffmpeg: the piece from 0:00:03 to 0:00:04 of " + clip +
                              " failed (system encoder exit status 1): Error while decoding"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(test::processesMentioning(clip), 0);
}

} // namespace
} // namespace mavora::tool
