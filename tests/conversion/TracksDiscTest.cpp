// Every sound track and subtitle of the videos on real discs: sources made with lavfi (each
// sound track a tone of its own pitch) are converted by mavora-cli, the disc is read back
// with libdvdread (through lsdvd) and each of its sound streams is decoded: its pitch says
// which source track it is.

#include "tests/support/CliFixture.h"
#include "tests/support/PgsWriter.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace mavora {
namespace {

using test::RunResult;

constexpr double seconds = 3;

// What libdvdread reads of the first title's streams.
struct DiscStream {
    std::string language; // "en", or "xx" when none is set
    std::string format;   // "ac3", ...
    int channels = 0;
};
struct DiscStreams {
    std::vector<DiscStream> audio;
    std::vector<std::string> subtitles; // languages
    int chapters = 0;
    std::string report;
};

std::string field(const std::string& line, const std::string& name) {
    const size_t at = line.find(name);
    if (at == std::string::npos)
        return {};
    const size_t start = at + name.size();
    return line.substr(start, line.find_first_of(",\n", start) - start);
}

DiscStreams readStreams(const std::string& folder) {
    DiscStreams streams;
    const RunResult result = test::runProgram({"lsdvd", "-a", "-s", "-t", "1", folder});
    streams.report = result.output;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Chapters: ") != std::string::npos)
            streams.chapters = std::atoi(field(line, "Chapters: ").c_str());
        if (line.find("\tAudio: ") == 0)
            streams.audio.push_back({field(line, "Language: ").substr(0, 2),
                                     field(line, "Format: "),
                                     std::atoi(field(line, "Channels: ").c_str())});
        if (line.find("\tSubtitle: ") == 0)
            streams.subtitles.push_back(field(line, "Language: ").substr(0, 2));
    }
    return streams;
}

// The file's index of each sound stream of the title, in the order of their stream ids.
std::vector<int> audioIndicesByStreamId(const std::string& vob) {
    const RunResult probed =
        test::runProgram({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                          "stream=index,id", "-of", "csv=p=0", vob});
    std::map<int, int> byId;
    std::istringstream lines(probed.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t comma = line.find(',');
        if (comma != std::string::npos)
            byId[std::stoi(line.substr(comma + 1), nullptr, 16)] = std::stoi(line.substr(0, comma));
    }
    std::vector<int> indices;
    for (const auto& [id, index] : byId)
        indices.push_back(index);
    return indices;
}

// The tone of a sound stream, in Hz, from its zero crossings over a second.
int pitchOf(const std::string& vob, int streamIndex) {
    const RunResult decoded = test::runProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", vob, "-map", "0:" + std::to_string(streamIndex),
         "-ss", "1", "-t", "1", "-ac", "1", "-ar", "48000", "-f", "s16le", "-"});
    if (decoded.status != 0)
        return -1;
    const std::string& bytes = decoded.output;
    int crossings = 0;
    short previous = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto sample = static_cast<short>(static_cast<unsigned char>(bytes[i]) |
                                               (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (i > 0 && (previous < 0) != (sample < 0))
            ++crossings;
        previous = sample;
    }
    const double secondsRead = static_cast<double>(bytes.size()) / 2 / 48000;
    return secondsRead > 0.5
               ? static_cast<int>(std::lround(crossings / 2.0 / secondsRead / 10) * 10)
               : -1;
}

// A tone of its own for a track: "sine" of that pitch with the channel layout asked for.
std::vector<std::string> tone(int pitch, const std::string& layout = "stereo") {
    return {"-f", "lavfi", "-i",
            "sine=f=" + std::to_string(pitch) + ":r=48000:d=" + std::to_string(seconds) +
                ",aformat=channel_layouts=" + layout};
}

std::vector<std::string> picture() {
    return {"-f", "lavfi", "-i", "color=c=navy:size=160x120:rate=25:d=" + std::to_string(seconds)};
}

void writeSubRip(const std::string& path, const std::string& text) {
    test::writeFile(path, "1\n00:00:00,500 --> 00:00:02,500\n" + text + "\n");
}

class TracksDisc : public test::CliFixture {
protected:
    // Converts the videos onto a PAL disc with the options; the run's output.
    RunResult convert(const std::vector<std::string>& videos,
                      const std::vector<std::string>& options = {}) {
        std::vector<std::string> arguments = {"convert", "--force",  "--no-menu", "--standard",
                                              "pal",     "--output", disc()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("--");
        arguments.insert(arguments.end(), videos.begin(), videos.end());
        return cli(arguments);
    }
    std::string disc() const { return home.file("dvd"); }
    std::string vob() const { return home.file("dvd/VIDEO_TS/VTS_01_1.VOB"); }

    // The pitches of the title's sound streams, in the disc's order.
    std::vector<int> pitches() {
        std::vector<int> found;
        for (const int index : audioIndicesByStreamId(vob()))
            found.push_back(pitchOf(vob(), index));
        return found;
    }
};

// A film as people bring it: English 5.1 AC-3, French AAC flagged default, English SubRip
// inside.
std::string makeFilm(const test::TempDir& media) {
    writeSubRip(media.file("film-en.srt"), "Hello");
    const std::string film = media.file("film.mkv");
    std::vector<std::string> arguments = picture();
    for (const auto& part : {tone(440, "5.1"), tone(660)})
        arguments.insert(arguments.end(), part.begin(), part.end());
    arguments.insert(arguments.end(), {"-i",
                                       media.file("film-en.srt"),
                                       "-map",
                                       "0",
                                       "-map",
                                       "1",
                                       "-map",
                                       "2",
                                       "-map",
                                       "3",
                                       "-c:v",
                                       "mpeg2video",
                                       "-c:a:0",
                                       "ac3",
                                       "-b:a:0",
                                       "448k",
                                       "-c:a:1",
                                       "aac",
                                       "-c:s",
                                       "srt",
                                       "-metadata:s:a:0",
                                       "language=eng",
                                       "-metadata:s:a:1",
                                       "language=fre",
                                       "-metadata:s:s:0",
                                       "language=eng",
                                       "-disposition:a:0",
                                       "0",
                                       "-disposition:a:1",
                                       "default",
                                       film});
    test::makeMedia(arguments);
    return film;
}

TEST_F(TracksDisc, TheFilmKeepsBothVoicesItsSubtitleAndTheCopiedSurround) {
    const std::string film = makeFilm(media);
    const RunResult run = convert({film});
    ASSERT_EQ(run.status, 0) << run.output;
    const DiscStreams streams = readStreams(disc());
    ASSERT_EQ(streams.audio.size(), 2u) << streams.report;
    EXPECT_EQ(streams.audio[0].language, "fr");
    EXPECT_EQ(streams.audio[0].channels, 2);
    EXPECT_EQ(streams.audio[1].language, "en");
    EXPECT_EQ(streams.audio[1].format, "ac3");
    EXPECT_EQ(streams.audio[1].channels, 6);
    EXPECT_EQ(streams.subtitles, std::vector<std::string>{"en"}) << streams.report;
    EXPECT_EQ(pitches(), (std::vector<int>{660, 440}));
    EXPECT_EQ(run.output.find("left out"), std::string::npos) << run.output;

    // The surround track is copied: the disc's frames are the source's.
    const auto frames = [](const std::string& file, const std::string& stream) {
        const RunResult copied = test::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", file,
                                                   "-map", stream, "-c", "copy", "-f", "ac3", "-"});
        return copied.output;
    };
    const std::string source = frames(film, "0:a:0");
    const std::string onDisc =
        frames(vob(), "0:" + std::to_string(audioIndicesByStreamId(vob())[1]));
    ASSERT_GT(onDisc.size(), 10000u);
    EXPECT_NE(source.find(onDisc.substr(0, 8192)), std::string::npos);
    EXPECT_GE(onDisc.size() + 2 * 1792, source.size()); // all of it, give or take a frame

    // The user's choice: French alone, no subtitles; the English track is named as left out.
    const RunResult chosen = convert({film}, {"--audio", "fre", "--subtitles", "none"});
    ASSERT_EQ(chosen.status, 0) << chosen.output;
    const DiscStreams only = readStreams(disc());
    ASSERT_EQ(only.audio.size(), 1u) << only.report;
    EXPECT_EQ(only.audio[0].language, "fr");
    EXPECT_TRUE(only.subtitles.empty()) << only.report;
    EXPECT_NE(chosen.output.find("audio track 1 (English, AC-3 5.1, 448 kbit/s) of \"film.mkv\" is "
                                 "left out: it was not chosen"),
              std::string::npos)
        << chosen.output;
    EXPECT_NE(chosen.output.find("subtitle 1 (English, text) of \"film.mkv\" is left out"),
              std::string::npos)
        << chosen.output;

    // Numbers pick as well, and the first named comes first.
    const RunResult numbered = convert({film}, {"--audio", "1,2"});
    ASSERT_EQ(numbered.status, 0) << numbered.output;
    EXPECT_EQ(pitches(), (std::vector<int>{440, 660}));

    const RunResult wrong = convert({film}, {"--audio", "klingon"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.output.find("--audio: 'klingon' is neither"), std::string::npos)
        << wrong.output;
}

TEST_F(TracksDisc, EachKindOfSourceGivesItsTracks) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments; // after the inputs of the picture and the tones
        std::vector<std::pair<int, std::string>> tones; // pitch, layout
        bool pictureFirst;
        std::vector<int> pitches;
        std::vector<int> channels;
        const char* warning; // in the run's output, or empty
    };
    const std::vector<Case> cases = {
        {"flac surround.mkv", {"-c:a", "flac"}, {{550, "5.1"}}, true, {550}, {6}, ""},
        {"dts surround.mkv",
         {"-c:a", "dca", "-strict", "-2"},
         {{770, "5.1"}},
         true,
         {770},
         {6},
         ""},
        {"sound first.mkv", {"-c:a", "aac"}, {{330, "mono"}}, false, {330}, {1}, ""},
        {"picture only.mp4", {}, {}, true, {}, {}, ""},
        {"nine voices.mkv",
         {"-c:a", "aac"},
         {{200, "stereo"},
          {300, "stereo"},
          {400, "stereo"},
          {500, "stereo"},
          {600, "stereo"},
          {700, "stereo"},
          {800, "stereo"},
          {900, "stereo"},
          {1000, "stereo"}},
         true,
         {200, 300, 400, 500, 600, 700, 800, 900},
         {2, 2, 2, 2, 2, 2, 2, 2},
         "audio track 9 (Undetermined, AAC stereo) of \"nine voices.mkv\" is left out: a DVD "
         "title holds at most 8 audio tracks."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments;
        std::vector<std::string> maps;
        if (c.pictureFirst) {
            arguments = picture();
            maps = {"-map", "0"};
        }
        for (const auto& [pitch, layout] : c.tones) {
            const std::vector<std::string> input = tone(pitch, layout);
            arguments.insert(arguments.end(), input.begin(), input.end());
            maps.insert(maps.end(), {"-map", std::to_string(maps.size() / 2)});
        }
        if (!c.pictureFirst) {
            const std::vector<std::string> input = picture();
            arguments.insert(arguments.end(), input.begin(), input.end());
            maps.insert(maps.end(), {"-map", std::to_string(maps.size() / 2)});
        }
        arguments.insert(arguments.end(), maps.begin(), maps.end());
        arguments.insert(arguments.end(), {"-c:v", "mpeg2video"});
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const std::string video = media.file(c.name);
        arguments.push_back(video);
        test::makeMedia(arguments);

        const RunResult run = convert({video});
        ASSERT_EQ(run.status, 0) << run.output;
        const DiscStreams streams = readStreams(disc());
        std::vector<int> channels;
        for (const DiscStream& stream : streams.audio) {
            channels.push_back(stream.channels);
            EXPECT_EQ(stream.format, "ac3");
        }
        EXPECT_EQ(channels, c.channels) << streams.report;
        EXPECT_EQ(pitches(), c.pitches);
        if (*c.warning)
            EXPECT_NE(run.output.find(c.warning), std::string::npos) << run.output;
        else
            EXPECT_EQ(run.output.find("left out"), std::string::npos) << run.output;
    }
}

// Three subtitle files beside a video, each a stream with its language; then that disc's
// picture subtitles, taken into a file of their own, come back as DVD subtitles beside the
// text streams of another file.
TEST_F(TracksDisc, EverySubtitleFileAndEveryStreamBecomesAStream) {
    const std::string clip = media.file("clip.mp4");
    std::vector<std::string> arguments = picture();
    const std::vector<std::string> sound = tone(440);
    arguments.insert(arguments.end(), sound.begin(), sound.end());
    arguments.insert(arguments.end(), {"-c:v", "mpeg2video", "-c:a", "aac", clip});
    test::makeMedia(arguments);
    writeSubRip(media.file("clip.en.srt"), "Hello");
    writeSubRip(media.file("clip.fr.srt"), "Bonjour");
    writeSubRip(media.file("clip.de.srt"), "Guten Tag");
    RunResult run = convert({clip});
    ASSERT_EQ(run.status, 0) << run.output;
    DiscStreams streams = readStreams(disc());
    EXPECT_EQ(streams.subtitles, (std::vector<std::string>{"de", "en", "fr"})) << streams.report;

    // DVD subtitles in a file: the disc's own streams, copied out with its picture.
    const std::string pictures = media.file("pictures.mkv");
    test::makeMedia({"-fflags", "+genpts", "-i", vob(), "-map", "0:v", "-map", "0:s:0", "-c:v",
                     "mpeg2video", "-c:s", "copy", pictures});
    const std::string texts = media.file("texts.mkv");
    writeSubRip(media.file("a.srt"), "Second stream");
    writeSubRip(media.file("b.srt"), "Third stream");
    test::makeMedia({"-i",
                     pictures,
                     "-i",
                     media.file("a.srt"),
                     "-i",
                     media.file("b.srt"),
                     "-map",
                     "0:v",
                     "-map",
                     "0:s",
                     "-map",
                     "1",
                     "-map",
                     "2",
                     "-c:v",
                     "copy",
                     "-c:s:0",
                     "copy",
                     "-c:s:1",
                     "srt",
                     "-c:s:2",
                     "ass",
                     "-metadata:s:s:0",
                     "language=ger",
                     "-metadata:s:s:1",
                     "language=spa",
                     "-metadata:s:s:2",
                     "language=ita",
                     "-disposition:s:2",
                     "forced",
                     texts});
    run = convert({texts});
    ASSERT_EQ(run.status, 0) << run.output;
    streams = readStreams(disc());
    EXPECT_EQ(streams.subtitles, (std::vector<std::string>{"de", "es", "it"})) << streams.report;
    EXPECT_EQ(run.output.find("left out"), std::string::npos) << run.output;
    // Each stream holds its pictures.
    const RunResult packets =
        test::runProgram({"ffprobe", "-v", "error", "-select_streams", "s", "-show_entries",
                          "packet=stream_index", "-of", "csv=p=0", vob()});
    std::map<std::string, int> perStream;
    std::istringstream lines(packets.output);
    for (std::string line; std::getline(lines, line);)
        ++perStream[line];
    EXPECT_EQ(perStream.size(), 3u) << packets.output;
}

// A compilation of these: the film, a picture-only video and a 5.1 FLAC, with the tracks of
// each where they belong and the title's streams named by the videos that have them.
TEST_F(TracksDisc, ACompilationMixesThem) {
    const std::string film = makeFilm(media);
    const std::string silent = media.file("silent.mp4");
    test::makeMedia(
        {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:d=2", "-c:v", "mpeg2video", silent});
    const std::string flac = media.file("flac.mkv");
    std::vector<std::string> arguments = picture();
    const std::vector<std::string> sound = tone(880, "5.1");
    arguments.insert(arguments.end(), sound.begin(), sound.end());
    arguments.insert(arguments.end(), {"-c:v", "mpeg2video", "-c:a", "flac", "-metadata:s:a:0",
                                       "language=ger", flac});
    test::makeMedia(arguments);

    const RunResult run = convert({film, silent, flac});
    ASSERT_EQ(run.status, 0) << run.output;
    const DiscStreams streams = readStreams(disc());
    ASSERT_EQ(streams.audio.size(), 2u) << streams.report;
    EXPECT_EQ(streams.audio[0].language, "fr");
    EXPECT_EQ(streams.audio[1].language, "en");
    EXPECT_EQ(streams.subtitles, std::vector<std::string>{"en"});
    EXPECT_EQ(streams.chapters, 3);
}

// What the disc shows in one row or column of its picture (width x height at x, y), frame
// after frame: the title's picture with its first subtitle stream drawn on it in the title's
// own palette (from its IFO), as RGB pixels.
std::vector<std::string> discLines(const std::string& folder, int width, int height, int x, int y) {
    const std::string crop = std::to_string(width) + ":" + std::to_string(height) + ":" +
                             std::to_string(x) + ":" + std::to_string(y);
    const RunResult drawn = test::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-ifo_palette",
                                              folder + "/VIDEO_TS/VTS_01_0.IFO", "-i",
                                              folder + "/VIDEO_TS/VTS_01_1.VOB", "-filter_complex",
                                              "[0:v][0:s:0]overlay,format=rgb24,crop=" + crop, "-f",
                                              "rawvideo", "-pix_fmt", "rgb24", "-"});
    EXPECT_EQ(drawn.status, 0);
    const auto frameBytes = static_cast<size_t>(width) * height * 3;
    std::vector<std::string> lines;
    for (size_t at = 0; at + frameBytes <= drawn.output.size(); at += frameBytes)
        lines.push_back(drawn.output.substr(at, frameBytes));
    return lines;
}

// The first and last pixel of a line that is near `colour` (0xRRGGBB); -1, -1 when none is.
std::pair<int, int> spanOf(const std::string& line, std::uint32_t colour) {
    int first = -1;
    int last = -1;
    for (size_t pixel = 0; pixel + 2 < line.size(); pixel += 3) {
        int distance = 0;
        for (int c = 0; c < 3; ++c)
            distance += std::abs(static_cast<unsigned char>(line[pixel + c]) -
                                 static_cast<int>((colour >> (16 - 8 * c)) & 0xff));
        if (distance < 60) {
            if (first < 0)
                first = static_cast<int>(pixel / 3);
            last = static_cast<int>(pixel / 3);
        }
    }
    return {first, last};
}

// A Blu-ray subtitle of a 1920x1080 film, a white box with a black outline near the bottom
// centre from 0.5 s to 2.5 s, sits on the disc where it sat on the film's picture, in its
// colours, at its times: on a 16:9 PAL disc and letterboxed on a 4:3 NTSC one.
TEST_F(TracksDisc, PictureSubtitlesOfAnotherSizeAreScaledOntoTheDiscsPicture) {
    const std::string sup = media.file("box.sup");
    const std::array<std::uint8_t, 4> white = {235, 128, 128, 255}, black = {16, 128, 128, 255};
    test::writeFile(
        sup, test::pgsStream(1920, 1080,
                             {{0.5, 2.5, test::outlinedBox(760, 900, 400, 100, 8, white, black)}}));
    const auto makeFilm = [&](const std::string& name, const std::string& rate) {
        const std::string film = media.file(name);
        std::vector<std::string> arguments = {"-f", "lavfi", "-i",
                                              "color=c=gray:size=1920x1080:rate=" + rate + ":d=3"};
        const std::vector<std::string> sound = tone(440);
        arguments.insert(arguments.end(), sound.begin(), sound.end());
        // The subtitles keep their own times (the remux would start them at the film's start).
        arguments.insert(arguments.end(), {"-i", sup, "-map", "0", "-map", "1", "-map", "2", "-c:v",
                                           "mpeg2video", "-c:a", "ac3", "-c:s", "copy", "-copyts",
                                           "-metadata:s:s:0", "language=eng", film});
        test::makeMedia(arguments);
        return film;
    };
    const std::string film = makeFilm("film.mkv", "25");
    // A 23.976 film is sped up onto PAL: its subtitles with it, 0.48 s to 2.40 s.
    const std::string cinema = makeFilm("cinema.mkv", "24000/1001");
    // DVD subtitles of the disc's size, made by ffmpeg in its own palette (white is its
    // colour 7, which is another colour in the disc's): drawn in their own colours. Each
    // subtitle lasts until the next packet (the clearing one) rather than for ever.
    const std::string small = media.file("small.sup");
    test::writeFile(
        small, test::pgsStream(
                   720, 576, {{0.5, 2.5, test::outlinedBox(285, 480, 150, 54, 3, white, black)}}));
    // Made by ffmpeg's encoders: DVD subtitles in Matroska, DVB subtitles (which do not say
    // their size) in a transport stream that starts at 1.4 s, as recordings start anywhere.
    const auto makeSmall = [&](const std::string& name, const char* codec) {
        const std::string video = media.file(name);
        std::vector<std::string> arguments = {"-f", "lavfi", "-i",
                                              "color=c=gray:size=720x576:rate=25:d=3"};
        const std::vector<std::string> sound = tone(440);
        arguments.insert(arguments.end(), sound.begin(), sound.end());
        arguments.insert(arguments.end(), {"-fix_sub_duration",
                                           "-i",
                                           small,
                                           "-map",
                                           "0",
                                           "-map",
                                           "1",
                                           "-map",
                                           "2",
                                           "-c:v",
                                           "mpeg2video",
                                           "-aspect",
                                           "16:9",
                                           "-c:a",
                                           "ac3",
                                           "-c:s",
                                           codec,
                                           "-copyts",
                                           "-metadata:s:s:0",
                                           "language=eng",
                                           video});
        test::makeMedia(arguments);
        return video;
    };
    const std::string dvd = makeSmall("dvd.mkv", "dvdsub");
    const std::string dvb = makeSmall("dvb.ts", "dvbsub");

    struct Case {
        const char* name;
        const std::string& video;
        const char* standard;
        const char* shape;
        bool inPieces;
        int left, top, right, bottom; // the box on the disc's frame, its last pixels included
        double from = 0.5, to = 2.5;  // seconds on the disc
    };
    for (const Case& c : std::vector<Case>{
             // The whole frame: x * 0.375, y * 0.533.
             {"PAL", film, "pal", "16:9", false, 285, 480, 434, 533},
             // 720x360 between borders of 60.
             {"NTSC letterboxed", film, "ntsc", "4:3", false, 285, 360, 434, 393},
             // The cut encode's multiplex takes them as the whole one does.
             {"PAL in pieces", film, "pal", "16:9", true, 285, 480, 434, 533},
             {"film sped up", cinema, "pal", "16:9", false, 285, 480, 434, 533, 0.5 * 0.959,
              2.5 * 0.959},
             {"DVD subtitles in their own palette", dvd, "pal", "16:9", false, 285, 480, 434, 533},
         }) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> environment = this->environment();
        if (c.inPieces)
            environment.insert(environment.end(),
                               {"MAVORA_PIECE_SECONDS=0.5", "MAVORA_PROCESSORS=24"});
        const RunResult run = test::runProgram(
            {test::binFolder() + "/mavora-cli", "convert", "--force", "--no-menu", "--standard",
             c.standard, "--shape", c.shape, "--output", disc(), "--", c.video},
            environment);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("left out"), std::string::npos) << run.output;
        EXPECT_EQ(readStreams(disc()).subtitles, std::vector<std::string>{"en"});
        if (c.inPieces) {
            const std::string log =
                test::readFile(home.file("state/pellund/Mavora/mavora-cli.log"));
            EXPECT_NE(log.find(" is encoded in "), std::string::npos);
        }

        // Along the box's middle row: its white inside within its black outline, from the
        // frame of 0.5 s to that of 2.5 s (within a frame), on the film's grey.
        const int row = (c.top + c.bottom) / 2;
        const std::vector<std::string> lines = discLines(disc(), 720, 1, 0, row);
        ASSERT_GT(lines.size(), 70u);
        const double rate = std::string(c.standard) == "pal" ? 25.0 : 30000.0 / 1001.0;
        int firstShown = -1;
        int lastShown = -1;
        for (size_t frame = 0; frame < lines.size(); ++frame)
            if (spanOf(lines[frame], 0xffffff).first >= 0) {
                if (firstShown < 0)
                    firstShown = static_cast<int>(frame);
                lastShown = static_cast<int>(frame);
            }
        EXPECT_NEAR(firstShown / rate, c.from, 1.5 / rate);
        EXPECT_NEAR((lastShown + 1) / rate, c.to, 1.5 / rate);
        ASSERT_GE(firstShown, 0);
        const std::string& shown = lines[static_cast<size_t>(firstShown + 10)];
        const auto outline = spanOf(shown, 0x000000);
        const auto inside = spanOf(shown, 0xffffff);
        EXPECT_NEAR(outline.first, c.left, 2);
        EXPECT_NEAR(outline.second, c.right, 2);
        EXPECT_GT(inside.first, outline.first);
        EXPECT_LT(inside.second, outline.second);
        EXPECT_NEAR(inside.first, c.left + 3, 2); // the outline is 8 / 1920 * 720 = 3 wide
        EXPECT_NE(spanOf(shown, 0x808080).first, -1);

        // Down its middle column: the inside between the outline's top and bottom.
        const int frameHeight = std::string(c.standard) == "pal" ? 576 : 480;
        const std::vector<std::string> columns = discLines(disc(), 1, frameHeight, 360, 0);
        ASSERT_GT(columns.size(), static_cast<size_t>(firstShown + 10));
        const auto down = spanOf(columns[static_cast<size_t>(firstShown + 10)], 0xffffff);
        EXPECT_NEAR(down.first, c.top + 3, 3);
        EXPECT_NEAR(down.second, c.bottom - 3, 3);
    }
}

} // namespace
} // namespace mavora
