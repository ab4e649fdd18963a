// Sound in step with the picture on the disc: small sources in which a white flash and a
// beep start together are converted by mavora-cli onto PAL and NTSC, and the disc's title
// is decoded to find where each flash and each beep begins. Every source frame rate, a
// variable rate, sound that starts before or after the picture, timestamps far from zero
// and joined videos are cases of one table per standard.

#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

namespace mavora {
namespace {

using test::RunResult;
using test::TempDir;

constexpr double sourceSeconds = 2.5;
// Events start at the first frame at or after these times.
const std::vector<double> eventTimes = {0.5, 1.5};
// A frame lasts 40 ms on PAL: a picture shown at the frame nearest its time is at most
// half a frame off. The rest is the measurement: a quarter millisecond of sound.
constexpr double allowedMilliseconds = 20.5;

struct Source {
    std::string name;
    std::string rate;            // "30000/1001", or "variable": about 30 fps, frames unevenly apart
    double videoStart = 0.0;     // seconds the picture starts after the sound (about)
    double audioStart = 0.0;     // seconds the sound starts after the picture
    double timestampsFrom = 0.0; // the file's first timestamp
    // A second sound track that starts this many seconds after the picture; below 0: none.
    double secondSoundStart = -1.0;
};

bool variableRate(const Source& source) {
    return source.rate == "variable";
}

// The ticks of the picture's clock per second: its frame rate, or milliseconds.
double pictureClock(const Source& source) {
    if (variableRate(source))
        return 1000.0;
    const size_t slash = source.rate.find('/');
    return slash == std::string::npos
               ? std::stod(source.rate)
               : std::stod(source.rate.substr(0, slash)) / std::stod(source.rate.substr(slash + 1));
}

// The picture's start in whole ticks of its clock, so that it is stored exactly.
long long videoStartTicks(const Source& source) {
    return std::llround(source.videoStart * pictureClock(source));
}

// The times of the source's frames, as they are stored.
std::vector<double> frameTimes(const Source& source) {
    std::vector<double> times;
    const double start = static_cast<double>(videoStartTicks(source)) / pictureClock(source);
    if (variableRate(source)) {
        for (int n = 0; n < 30 * sourceSeconds; ++n)
            times.push_back(start + std::round((n / 30.0 + 0.004 * std::sin(n)) * 1000.0) / 1000.0);
    } else {
        const double rate = pictureClock(source);
        for (int n = 0; n < rate * sourceSeconds; ++n)
            times.push_back(start + n / rate);
    }
    return times;
}

std::string fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7f", value);
    return text;
}

// Makes the source: black pictures with five white ones from each event's frame on, and a
// 1 kHz beep of 0.1 s starting at that frame's time.
std::string makeSource(const TempDir& home, const Source& source) {
    const std::vector<double> times = frameTimes(source);
    std::string flashes, beeps, secondBeeps;
    for (const double event : eventTimes) {
        size_t n = 0;
        while (times[n] < times.front() + event)
            ++n;
        if (!flashes.empty()) {
            flashes += "+";
            beeps += "+";
            secondBeeps += "+";
        }
        flashes += "between(n," + std::to_string(n) + "," + std::to_string(n + 4) + ")";
        // On the sound's own clock, which starts audioStart after the picture's.
        const std::string at = fixed(times[n] - source.audioStart);
        beeps += "between(t," + at + "," + at + "+0.1)";
        const std::string secondAt = fixed(times[n] - source.secondSoundStart);
        secondBeeps += "between(t," + secondAt + "," + secondAt + "+0.1)";
    }
    const bool variable = variableRate(source);
    std::string picture = "color=c=black:size=160x120:rate=" + (variable ? "30" : source.rate) +
                          ",drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='" + flashes + "'";
    if (variable)
        picture += ",settb=1/1000,setpts='round((N/30+0.004*sin(N))*1000)/1000/TB'";
    picture += ",setpts=PTS+" + std::to_string(videoStartTicks(source));
    const std::string sound = "aevalsrc='if(" + beeps +
                              ",0.5*sin(2*PI*1000*t),0)':s=48000,asetpts=PTS+" +
                              std::to_string(std::llround(source.audioStart * 48000));
    std::string graph = picture + "[out0];" + sound + "[out1]";
    if (source.secondSoundStart >= 0)
        graph += ";aevalsrc='if(" + secondBeeps + ",0.5*sin(2*PI*1500*t),0)':s=48000,asetpts=PTS+" +
                 std::to_string(std::llround(source.secondSoundStart * 48000)) + "[out2]";
    // One input holding both streams keeps their starts apart (the encoder moves each input
    // file to zero). NUT keeps each frame's exact time; Matroska's millisecond clock holds
    // the variable rate's times as they are; a camcorder's transport stream starts late
    // (NUT and Matroska would give such a file a length of ten hours).
    std::vector<std::string> format = {"-c:v", "ffv1", "-c:a", "pcm_s16le"};
    std::string extension = variable ? ".mkv" : ".nut";
    if (source.timestampsFrom > 0) {
        format = {"-output_ts_offset",
                  fixed(source.timestampsFrom),
                  "-c:v",
                  "mpeg2video",
                  "-q:v",
                  "2",
                  "-c:a",
                  "mp2",
                  "-b:a",
                  "192k"};
        extension = ".ts";
    }
    std::vector<std::string> arguments = {
        "ffmpeg", "-nostdin",          "-v", "error", "-y", "-f", "lavfi", "-i", graph,
        "-t",     fixed(sourceSeconds)};
    arguments.insert(arguments.end(), format.begin(), format.end());
    if (source.secondSoundStart >= 0)
        arguments.insert(arguments.end(), {"-map", "0"});
    const std::string path = home.file(source.name + extension);
    arguments.push_back(path);
    const RunResult made = test::runProgram(arguments);
    EXPECT_EQ(made.status, 0) << made.output;
    return path;
}

// Times (seconds, on the title's clock) at which a frame or block turns on, given per line
// "time,value" and the test that tells on from off.
template <typename IsOn> std::vector<double> onsets(const std::string& csv, IsOn isOn) {
    std::vector<double> times;
    bool wasOn = false;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        const bool on = isOn(line.substr(comma + 1));
        if (on && !wasOn)
            times.push_back(std::stod(line.substr(0, comma)));
        wasOn = on;
    }
    return times;
}

class SoundInStep : public ::testing::Test {
protected:
    // Converts the sources into one title on `standard` and checks every event on it; the
    // report lists each event's offset (positive: the sound comes first).
    void checkDisc(const std::string& standard, const std::vector<Source>& sources,
                   bool inPieces = false, int soundTracks = 1) {
        std::vector<std::string> arguments = {test::binFolder() + "/mavora-cli",
                                              "convert",
                                              "--force",
                                              "--standard",
                                              standard,
                                              "--output",
                                              home.file("dvd"),
                                              "--"};
        for (const Source& source : sources)
            arguments.push_back(makeSource(home, source));
        std::vector<std::string> environment = {"XDG_STATE_HOME=" + home.file("state"),
                                                "XDG_CONFIG_HOME=" + home.file("config"),
                                                "HOME=" + home.path(), "TMPDIR=" + home.path()};
        // Pieces of one group (0.6 s), so that each event has joins on both sides of it.
        if (inPieces)
            environment.insert(environment.end(),
                               {"MAVORA_PIECE_SECONDS=0.5", "MAVORA_PROCESSORS=24"});
        const RunResult converted = test::runProgram(arguments, environment);
        ASSERT_EQ(converted.status, 0) << converted.output;
        const std::string log = test::readFile(home.file("state/pellund/Mavora/mavora-cli.log"));
        size_t cut = 0;
        for (size_t at = log.find(" pieces, "); at != std::string::npos;
             at = log.find(" pieces, ", at + 1))
            ++cut;
        // Not a transport stream, whose time stamps may jump: it is encoded whole.
        const auto cuttable = static_cast<size_t>(std::count_if(
            sources.begin(), sources.end(), [](const Source& s) { return s.timestampsFrom == 0; }));
        EXPECT_EQ(cut, inPieces ? cuttable : 0u) << log;

        const std::string title = home.file("dvd/VIDEO_TS/VTS_01_1.VOB");
        const RunResult pictures = test::runProgram(
            {"ffprobe", "-v", "error", "-f", "lavfi", "-i", "movie=" + title + ",signalstats",
             "-show_entries", "frame=pts_time:frame_tags=lavfi.signalstats.YAVG", "-of",
             "csv=p=0"});
        ASSERT_EQ(pictures.status, 0) << pictures.output;
        const std::vector<double> flashes =
            onsets(pictures.output, [](const std::string& luma) { return std::stod(luma) > 128; });
        for (int track = 0; track < soundTracks; ++track)
            checkTrack(standard, sources, title, flashes, track, soundTracks > 1);
    }

    // Every beep of sound track `track` of the title starts with its flash.
    void checkTrack(const std::string& standard, const std::vector<Source>& sources,
                    const std::string& title, const std::vector<double>& flashes, int track,
                    bool byId) {
        // Of several tracks, each is read by its stream id (0x80 for the first).
        SCOPED_TRACE("sound track " + std::to_string(track + 1));
        // Blocks of 12 samples (a quarter millisecond) and their peak level in dBFS.
        const RunResult sound = test::runProgram(
            {"ffprobe", "-v", "error", "-f", "lavfi", "-i",
             "amovie=" + title + (byId ? ":s=#0x8" + std::to_string(track) : std::string()) +
                 ",asetnsamples=n=12:p=0,astats=metadata=1:reset=1",
             "-show_entries", "frame=pts_time:frame_tags=lavfi.astats.Overall.Peak_level", "-of",
             "csv=p=0"});
        ASSERT_EQ(sound.status, 0) << sound.output;
        const std::vector<double> beeps = onsets(sound.output, [](const std::string& level) {
            return level.find("inf") == std::string::npos && std::stod(level) > -20;
        });

        std::string report;
        bool inStep =
            flashes.size() == beeps.size() && flashes.size() == sources.size() * eventTimes.size();
        for (size_t i = 0; i < std::min(flashes.size(), beeps.size()); ++i) {
            const double offset = (flashes[i] - beeps[i]) * 1000.0;
            char line[160];
            std::snprintf(line, sizeof line,
                          "%s onto %s, event %zu: flash %.4f s, beep %.4f s, sound %+.1f ms\n",
                          sources[std::min(i / eventTimes.size(), sources.size() - 1)].name.c_str(),
                          standard.c_str(), i % eventTimes.size() + 1, flashes[i], beeps[i],
                          offset);
            report += line;
            inStep = inStep && std::fabs(offset) <= allowedMilliseconds;
        }
        std::printf("%s", report.c_str());
        EXPECT_TRUE(inStep) << flashes.size() << " flashes and " << beeps.size()
                            << " beeps, expected " << sources.size() * eventTimes.size()
                            << " of each, all within " << allowedMilliseconds << " ms:\n"
                            << report;
    }

    TempDir home;
};

// The videos of one disc are joined into its title; each one's events are checked.
TEST_F(SoundInStep, EveryFrameRateAndStartOntoPal) {
    checkDisc("pal", {{"film 23.976", "24000/1001"},
                      {"same rate 25", "25"},
                      {"29.97", "30000/1001"},
                      {"30", "30"},
                      {"50", "50"},
                      {"59.94", "60000/1001"},
                      {"variable rate", "variable"},
                      {"29.97, sound 0.3 s later", "30000/1001", 0.0, 0.3},
                      {"29.97, sound 0.3 s earlier", "30000/1001", 0.3, 0.0},
                      {"25 from 10 hours", "25", 0.0, 0.0, 36000.0}});
}

TEST_F(SoundInStep, EveryFrameRateAndStartOntoNtsc) {
    checkDisc("ntsc", {{"film 23.976", "24000/1001"},
                       {"15", "15"},
                       {"25", "25"},
                       {"same rate 29.97", "30000/1001"},
                       {"30", "30"},
                       {"50", "50"},
                       {"59.94", "60000/1001"},
                       {"variable rate", "variable"},
                       {"25, sound 0.3 s later", "25", 0.0, 0.3},
                       {"25, sound 0.3 s earlier", "25", 0.3, 0.0},
                       {"29.97 from 10 hours", "30000/1001", 0.0, 0.0, 36000.0}});
}

// Two sound tracks of one file that start at different times each stay with the picture.
TEST_F(SoundInStep, TracksThatStartAtDifferentTimes) {
    checkDisc(
        "pal",
        {{"25, second track 0.4 s after the first", "25", 0.0, 0.0, 0.0, 0.4},
         {"29.97, first track 0.2 s before the picture, second with it", "30000/1001", 0.2, 0.0,
          0.0, 0.0},
         {"25, first track 0.3 s after the picture, second with it", "25", 0.0, 0.3, 0.0, 0.0}},
        false, 2);
}

// Videos long enough to be cut: each is encoded in pieces side by side and joined, its sound
// encoded whole beside them.
TEST_F(SoundInStep, VideosInPiecesOntoPal) {
    checkDisc("pal",
              {{"film 23.976", "24000/1001"},
               {"29.97", "30000/1001"},
               {"variable rate", "variable"},
               {"29.97, sound 0.3 s later", "30000/1001", 0.0, 0.3},
               {"29.97, sound 0.3 s earlier", "30000/1001", 0.3, 0.0},
               {"25 from 10 hours", "25", 0.0, 0.0, 36000.0}},
              true);
}

TEST_F(SoundInStep, VideosInPiecesOntoNtsc) {
    checkDisc("ntsc",
              {{"25", "25"},
               {"same rate 29.97", "30000/1001"},
               {"25, sound 0.3 s earlier", "25", 0.3, 0.0},
               {"29.97 from 10 hours", "30000/1001", 0.0, 0.0, 36000.0}},
              true);
}

} // namespace
} // namespace mavora
