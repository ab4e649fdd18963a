// A two-minute film at 23.976 pictures a second converted by mavora-cli and read back from
// the disc. Every source picture shows its own number as a row of bit columns, and a flash
// with a 1 kHz beep begins near its start and near its end. Onto NTSC the disc holds the
// film's own pictures, each once, flagged for 2:3 pulldown; onto PAL each picture is shown
// once at 25 a second, the sound sped up with its pitch kept; both keep the sound in step.

#include "tests/support/TestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>

namespace mavora {
namespace {

using test::RunResult;
using test::TempDir;

constexpr double filmRate = 24000.0 / 1001.0;
constexpr double sourceSeconds = 120;
constexpr int numberBits = 12;
// The flashes' first pictures: near the start and near the end.
constexpr int flashPictures[] = {24, 2820};
constexpr double beepSeconds = 0.5;

// The film: the top half white during a flash (5 pictures), the bottom half the picture's
// number, bit i of it white in the i-th of 12 columns; a beep of 1 kHz from each flash on.
std::string makeFilm(const TempDir& home) {
    std::string flash, beep;
    for (const int first : flashPictures) {
        char text[160];
        std::snprintf(text, sizeof text, "%sbetween(N,%d,%d)", flash.empty() ? "" : "+", first,
                      first + 4);
        flash += text;
        const double at = first / filmRate;
        std::snprintf(text, sizeof text, "%sbetween(t,%.6f,%.6f)", beep.empty() ? "" : "+", at,
                      at + beepSeconds);
        beep += text;
    }
    const std::string bit = "mod(floor(N/pow(2,floor(X*" + std::to_string(numberBits) + "/W))),2)";
    const std::string picture =
        "color=c=black:size=160x120:rate=24000/1001,geq=lum='if(lt(Y,H/2),if(" + flash +
        ",235,16),if(" + bit + ",235,16))':cb=128:cr=128";
    const std::string sound = "aevalsrc='if(" + beep + ",0.5*sin(2*PI*1000*t),0)':s=48000";
    const std::string path = home.file("film.nut");
    const RunResult made = test::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f",
                                             "lavfi", "-i", picture + "[out0];" + sound + "[out1]",
                                             "-t", std::to_string(sourceSeconds), "-c:v", "ffv1",
                                             "-c:a", "pcm_s16le", path});
    EXPECT_EQ(made.status, 0) << made.output;
    return path;
}

// The pictures the source holds, counted by decoding it.
size_t picturesOf(const std::string& path) {
    const RunResult counted =
        test::runProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v",
                          "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
    return static_cast<size_t>(std::atol(counted.output.c_str()));
}

struct Picture {
    double time = 0;
    int repeat = 0;
    bool flash = false;
    int number = 0;
};

// The title's pictures in the order they are shown, read back: their times and flags, and
// what they show (each scaled to 12 x 2 grey values: the top half, then the number's bits).
std::vector<Picture> readPictures(const std::string& vob, const std::string& scratch) {
    const RunResult flags =
        test::runProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                          "frame=pts_time,repeat_pict", "-of", "csv=p=0", vob});
    EXPECT_EQ(flags.status, 0) << flags.output;
    // A picture that starts in the packet of the one before has no time stamp of its own
    // ("N/A"): its time stays unknown.
    std::vector<Picture> pictures;
    std::istringstream lines(flags.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos || comma == 0)
            continue; // the blank lines between the pictures
        Picture picture;
        picture.time = line.starts_with("N/A") ? std::nan("") : std::atof(line.c_str());
        picture.repeat = std::atoi(line.c_str() + comma + 1);
        pictures.push_back(picture);
    }
    const std::string grey = scratch + "/pictures.grey";
    const RunResult decoded = test::runProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", vob, "-map", "0:v", "-vf",
         "scale=12:2:flags=area,format=gray", "-fps_mode", "passthrough", "-f", "rawvideo", grey});
    EXPECT_EQ(decoded.status, 0) << decoded.output;
    const std::string values = test::readFile(grey);
    EXPECT_EQ(values.size(), pictures.size() * 2 * numberBits);
    for (size_t i = 0; i < pictures.size() && (i + 1) * 2 * numberBits <= values.size(); ++i) {
        const auto* row =
            reinterpret_cast<const unsigned char*>(values.data()) + i * 2 * numberBits;
        pictures[i].flash = row[numberBits / 2] > 128;
        for (int bit = 0; bit < numberBits; ++bit)
            pictures[i].number |= row[numberBits + bit] > 128 ? 1 << bit : 0;
    }
    return pictures;
}

// The sound: its first time stamp and its samples, mono at 48 kHz.
struct Sound {
    double start = 0;
    std::vector<float> samples;
};
Sound readSound(const std::string& vob, const std::string& scratch) {
    Sound sound;
    const RunResult first =
        test::runProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                          "packet=pts_time", "-read_intervals", "%+#1", "-of", "csv=p=0", vob});
    sound.start = std::atof(first.output.c_str());
    const std::string raw = scratch + "/sound.f32";
    const RunResult decoded =
        test::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", vob, "-map", "0:a:0",
                          "-ac", "1", "-ar", "48000", "-f", "f32le", raw});
    EXPECT_EQ(decoded.status, 0) << decoded.output;
    const std::string bytes = test::readFile(raw);
    sound.samples.resize(bytes.size() / sizeof(float));
    std::memcpy(sound.samples.data(), bytes.data(), sound.samples.size() * sizeof(float));
    return sound;
}

// Where each beep begins (seconds on the title's clock): loud after at least 50 ms quiet.
std::vector<double> beepStarts(const Sound& sound) {
    std::vector<double> starts;
    long lastLoud = -48000;
    for (size_t i = 0; i < sound.samples.size(); ++i) {
        if (std::fabs(sound.samples[i]) < 0.1f)
            continue;
        if (static_cast<long>(i) - lastLoud > 2400)
            starts.push_back(sound.start + static_cast<double>(i) / 48000.0);
        lastLoud = static_cast<long>(i);
    }
    return starts;
}

// The tone's frequency from its rising zero crossings over `seconds` from `from`.
double toneFrequency(const Sound& sound, double from, double seconds) {
    const auto begin = static_cast<size_t>((from - sound.start) * 48000.0);
    const auto end = begin + static_cast<size_t>(seconds * 48000.0);
    int crossings = 0;
    for (size_t i = begin + 1; i < end && i < sound.samples.size(); ++i)
        crossings += sound.samples[i - 1] < 0 && sound.samples[i] >= 0 ? 1 : 0;
    return crossings / seconds;
}

class FilmDisc : public ::testing::Test {
protected:
    std::string convert(const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {test::binFolder() + "/mavora-cli",
                                              "convert",
                                              "--force",
                                              "--shape",
                                              "4:3",
                                              "--no-menu",
                                              "--chapters",
                                              "0",
                                              "--output",
                                              home.file("dvd")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"--", film});
        const RunResult result =
            test::runProgram(arguments, {"XDG_STATE_HOME=" + home.file("state"),
                                         "XDG_CONFIG_HOME=" + home.file("config"),
                                         "HOME=" + home.path(), "TMPDIR=" + home.path()});
        EXPECT_EQ(result.status, 0) << result.output;
        return home.file("dvd/VIDEO_TS/VTS_01_1.VOB");
    }

    // Each source picture once, in order; and the sound in step at both flashes.
    void expectEveryPictureOnceAndInStep(const std::vector<Picture>& pictures, const Sound& sound) {
        ASSERT_EQ(pictures.size(), sourcePictures);
        int outOfPlace = 0;
        for (size_t i = 0; i < pictures.size(); ++i)
            outOfPlace += pictures[i].number == static_cast<int>(i) ? 0 : 1;
        EXPECT_EQ(outOfPlace, 0) << "pictures that are not the source's in its order";

        std::vector<double> flashes;
        for (size_t i = 0; i < pictures.size(); ++i)
            if (pictures[i].flash && (i == 0 || !pictures[i - 1].flash))
                flashes.push_back(pictures[i].time);
        const std::vector<double> beeps = beepStarts(sound);
        ASSERT_EQ(flashes.size(), 2u);
        ASSERT_FALSE(std::isnan(flashes[0]) || std::isnan(flashes[1]));
        ASSERT_EQ(beeps.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
            std::printf("event %zu: flash %.4f s, beep %.4f s, sound %+.1f ms\n", i + 1, flashes[i],
                        beeps[i], (flashes[i] - beeps[i]) * 1000.0);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_NEAR((flashes[i] - beeps[i]) * 1000.0, 0.0, 20.0)
                << "event " << i << ": flash " << flashes[i] << " s, beep " << beeps[i] << " s";
    }

    TempDir home;
    std::string film = makeFilm(home);
    size_t sourcePictures = picturesOf(film);
};

TEST_F(FilmDisc, OntoNtscTheFilmsOwnPicturesArePulledDown) {
    const std::string vob = convert({"--standard", "ntsc"});
    const std::vector<Picture> pictures = readPictures(vob, home.path());
    expectEveryPictureOnceAndInStep(pictures, readSound(vob, home.path()));
    // Shown 3, 2, 3, 2 fields: the time from one picture to the next follows.
    int offPattern = 0;
    for (size_t i = 0; i < pictures.size(); ++i)
        offPattern += pictures[i].repeat == (i % 2 == 0 ? 1 : 0) ? 0 : 1;
    EXPECT_EQ(offPattern, 0) << "pictures whose repeat_pict breaks the 2:3 pattern";
    const test::DvdInfo disc = test::readDvd(home.file("dvd"));
    ASSERT_TRUE(disc.readable) << disc.report;
    EXPECT_EQ(disc.format, "NTSC");
    EXPECT_EQ(disc.height, 480);
    EXPECT_NE(disc.report.find("FPS: 29.97"), std::string::npos) << disc.report;
    EXPECT_NEAR(disc.lengthSeconds, sourceSeconds, 0.1) << disc.report;
}

TEST_F(FilmDisc, OntoPalEachPictureIsShownOnceAtThePalSpeed) {
    const std::string vob = convert({"--standard", "pal"});
    const std::vector<Picture> pictures = readPictures(vob, home.path());
    const Sound sound = readSound(vob, home.path());
    expectEveryPictureOnceAndInStep(pictures, sound);
    const std::vector<double> beeps = beepStarts(sound);
    ASSERT_EQ(beeps.size(), 2u);
    // The pitch kept: raised with the speed, it would be 1043 Hz.
    EXPECT_NEAR(toneFrequency(sound, beeps[1] + 0.05, 0.4), 1000.0, 6.0);
    const test::DvdInfo disc = test::readDvd(home.file("dvd"));
    ASSERT_TRUE(disc.readable) << disc.report;
    EXPECT_EQ(disc.format, "PAL");
    EXPECT_EQ(disc.height, 576);
    EXPECT_NEAR(disc.lengthSeconds, sourceSeconds * filmRate / 25.0, 0.1) << disc.report;

    // Repeating a picture in 24 instead: the source's length, and pictures shown twice.
    convert({"--standard", "pal", "--film", "repeat"});
    EXPECT_NEAR(test::readDvd(home.file("dvd")).lengthSeconds, sourceSeconds, 0.1);
}

} // namespace
} // namespace mavora
