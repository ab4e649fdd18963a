#include "authoring/EncoderParameters.h"
#include "authoring/ILDVDAuthor.h"
#include "authoring/StreamChoice.h"

#include <gtest/gtest.h>

using namespace mavora;

namespace {

ILDVDAuthorMovie movieOf(int width, int height, float aspect, int rateNum = 25,
                         const std::string& path = "/v/a.mkv") {
    ILDVDAuthorMovie movie;
    movie.setFilePath(path);
    movie.videoWidth = width;
    movie.videoHeight = height;
    movie.videoAspectRatio = aspect;
    movie.videoFrameRateNum = rateNum;
    movie.videoFrameRateDen = 1;
    movie.videoDuration = 10;
    return movie;
}

// Every kept track costs its rate: the shared video rate leaves it the room, and a video
// whose sound needs more than one 5.1 track beside the full peak gets a lower peak and cap,
// so that its multiplex stays under the DVD's 10.08 Mbit/s with eight tracks (measured on a
// disc by DiscPicture.DiscsKeepTheDvdRulesWithMargin).
TEST(EncoderArguments, TheSoundsRateTakesItsRoomFromThePicture) {
    ILDVDAuthorMovie movie = movieOf(1280, 720, 1.7778f, 25, "/clips/a.mkv");
    movie.videoStreamIndex = 0;
    const auto withTracks = [&](int count, const char* codec, int channels, int rate) {
        movie.audioTracks.clear();
        for (int i = 1; i <= count; ++i)
            movie.audioTracks.push_back({i, codec, channels, 48000, rate, "", false, false});
        movie.kept = keepStreams(movie, {}, true);
        return encoderArguments(movie, targetFormat(1, 2), "7900k", 0, "/p");
    };
    struct Case {
        int tracks;
        std::int64_t audioBits;
        const char* rates;
    };
    for (const Case& c :
         {Case{0, 0, " -b 7900k -maxrate 8000k "}, Case{1, 448000, " -b 7900k -maxrate 8000k "},
          Case{2, 896000, " -b 7396k -maxrate 7496k "},
          Case{8, 3584000, " -b 4372k -maxrate 4472k "}}) {
        SCOPED_TRACE(c.tracks);
        const std::string arguments = withTracks(c.tracks, "ac3", 6, 448000);
        EXPECT_EQ(movieAudioBitRate(movie), c.audioBits);
        EXPECT_NE(arguments.find(c.rates), std::string::npos) << arguments;
    }
    EXPECT_NE(withTracks(2, "ac3", 6, 448000).find(" -streams v0,a1=copy,a2=copy "),
              std::string::npos);

    // The run shares the disc: more sound leaves less picture, until the picture is at its
    // lowest rate and the sound alone makes three hours too much for a disc.
    EXPECT_LT(videoBitRate(7200, 8 * 448000), videoBitRate(7200, 448000));
    EXPECT_EQ(videoBitRate(7200), videoBitRate(7200, defaultAudioBitRate));
    EXPECT_LE(expectedFolderBytes(3600, 5 * 448000), singleLayerDiscBytes);
    EXPECT_LE(expectedFolderBytes(10800), singleLayerDiscBytes);
    EXPECT_GT(expectedFolderBytes(10800, 8 * 448000), singleLayerDiscBytes);
}

} // namespace

TEST(VideoBitRate, FollowsTheTotalDuration) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {{600, "7900k"},  {3600, "7900k"}, {4102, "7900k"}, {4103, "7899k"},
                          {5400, "5925k"}, {7200, "4364k"}, {9000, "3390k"}, {10800, "2742k"}};
    for (const Case& c : cases)
        EXPECT_EQ(videoBitRateText(videoBitRate(c.seconds)), c.text) << c.seconds;
    // Below the cap the rate is the full 64-bit figure.
    EXPECT_EQ(videoBitRate(5400), 6067662);
    EXPECT_EQ(videoBitRate(9000), 3472359);
    EXPECT_EQ(videoBitRate(10800), 2808047);
    // Very short totals do not overflow into small rates.
    EXPECT_EQ(videoBitRate(1), videoRateCap);
    EXPECT_EQ(videoBitRate(0.01), videoRateCap);
}

TEST(VideoBitRate, NeverFallsBelowTheMinimumForVeryLongTotals) {
    EXPECT_EQ(videoBitRate(69880), minimumVideoRate);
    EXPECT_EQ(videoBitRate(200000), minimumVideoRate);
    EXPECT_GT(videoBitRate(20000), minimumVideoRate);
}

TEST(SizeOptions, LetterboxAndPillarbox) {
    struct Case {
        std::uint8_t standard, shape;
        int width, height;
        float aspect;
        const char* options;
    };
    const Case cases[] = {
        {1, 1, 1280, 720, 1.7778f, "-s 720x432 -padtop 72 -padbottom 72 -aspect 4:3"},
        {1, 1, 640, 480, 1.3333334f, "-s 720x576 -padtop 0 -padbottom 0 -aspect 4:3"},
        {1, 2, 1280, 720, 1.7777778f, "-s 720x576 -padtop 0 -padbottom 0 -aspect 16:9"},
        {1, 2, 640, 480, 1.3333334f, "-s 540x576 -padleft 90 -padright 90 -aspect 16:9"},
        {2, 2, 640, 480, 1.3333334f, "-s 540x480 -padleft 90 -padright 90 -aspect 16:9"},
        {2, 1, 1920, 1080, 1.7777778f, "-s 720x360 -padtop 60 -padbottom 60 -aspect 4:3"},
        {2, 1, 852, 480, 1.775f, "-s 720x364 -padtop 58 -padbottom 58 -aspect 4:3"},
        {1, 2, 1920, 816, 2.3529f, "-s 720x436 -padtop 70 -padbottom 70 -aspect 16:9"},
        {1, 1, 704, 576, 1.2222f, "-s 660x576 -padleft 30 -padright 30 -aspect 4:3"},
        {1, 2, 720, 576, 1.7778f, "-s 720x576 -padtop 0 -padbottom 0 -aspect 16:9"},
        // Pixels that are not square: the shape shown decides, not the stored size.
        {1, 1, 720, 576, 1.7778f, "-s 720x432 -padtop 72 -padbottom 72 -aspect 4:3"},
        {1, 1, 1440, 1080, 1.7777778f, "-s 720x432 -padtop 72 -padbottom 72 -aspect 4:3"},
        {2, 1, 720, 480, 1.3333334f, "-s 720x480 -padtop 0 -padbottom 0 -aspect 4:3"},
        {2, 2, 720, 480, 1.3333334f, "-s 540x480 -padleft 90 -padright 90 -aspect 16:9"},
        // DV's 720 columns (pixels 10:11, 40:33) fill the frame as the disc's own do.
        {2, 1, 720, 480, 1.3636364f, "-s 720x480 -padtop 0 -padbottom 0 -aspect 4:3"},
        {2, 2, 720, 480, 1.8181819f, "-s 720x480 -padtop 0 -padbottom 0 -aspect 16:9"},
        {1, 1, 704, 576, 1.3037f, "-s 720x576 -padleft 0 -padright 0 -aspect 4:3"},
        // Just beyond that margin the borders come back.
        {1, 2, 1998, 1080, 1.85f, "-s 720x556 -padtop 10 -padbottom 10 -aspect 16:9"},
        {1, 1, 1000, 780, 1.2820513f, "-s 696x576 -padleft 12 -padright 12 -aspect 4:3"},
        // An unreadable video: no size, aspect 1.0 gives the full frame.
        {1, 1, 0, 0, 1.0f, "-s 720x576 -padleft 0 -padright 0 -aspect 4:3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sizeOptions(targetFormat(c.standard, c.shape), c.width, c.height, c.aspect),
                  std::string(" ") + c.options + " ")
            << c.width << "x" << c.height;
}

TEST(Resolution, AutomaticChoicesFollowTheFirstVideo) {
    EXPECT_EQ(resolveVideoFormat(0, {}), 0);
    EXPECT_EQ(targetFormat(0, 0).targetOption, "-target ntsc-dvd");
    for (const auto& [numerator, expected] :
         std::vector<std::pair<int, int>>{{25, 1}, {24, 2}, {30, 2}, {50, 2}, {30000, 2}})
        EXPECT_EQ(resolveVideoFormat(0, {movieOf(640, 480, 1.333f, numerator)}), expected)
            << numerator;
    EXPECT_EQ(resolveVideoFormat(2, {movieOf(640, 480, 1.333f, 25)}), 2);

    EXPECT_EQ(resolveScreenFormat(0, {movieOf(640, 480, 1.5f)}), screen4x3);
    EXPECT_EQ(resolveScreenFormat(0, {movieOf(640, 480, 1.6f)}), screen16x9);
    EXPECT_EQ(resolveScreenFormat(0, {movieOf(640, 480, 1.0f)}), screen4x3);
    EXPECT_EQ(resolveScreenFormat(0, {movieOf(1280, 720, 1.0f)}), screen16x9);
    // Only the first video decides.
    EXPECT_EQ(resolveScreenFormat(0, {movieOf(640, 480, 1.3333f), movieOf(1280, 720, 1.7778f)}),
              screen4x3);
}

// Two encoders side by side each get their share of the processors; the last to start, when
// it starts after the others, ends the run alone and keeps the encoder's own choice, as does
// a run of one at a time. When all start at once the last shares like the rest.
TEST(EncoderThreads, EachEncoderBesideAnotherGetsItsShare) {
    struct Case {
        std::size_t index, count, atOnce;
        unsigned processors;
        int threads;
    };
    for (const Case& c :
         {Case{0, 4, 2, 2, 1}, Case{2, 4, 2, 2, 1}, Case{3, 4, 2, 2, 0}, Case{0, 1, 2, 2, 0},
          Case{0, 3, 1, 2, 0}, Case{0, 2, 2, 8, 4}, Case{0, 2, 2, 3, 1}, Case{0, 2, 2, 0, 1},
          Case{11, 12, 12, 15, 1}, Case{1, 2, 2, 8, 4}})
        EXPECT_EQ(encoderThreads(c.index, c.count, c.atOnce, c.processors), c.threads)
            << c.index << " of " << c.count << ", " << c.atOnce << " at once on " << c.processors;
    const ILDVDAuthorMovie movie = movieOf(1280, 720, 1.7778f, 25, "/clips/a.mkv");
    EXPECT_TRUE(encoderArguments(movie, targetFormat(1, 2), "7900k", 0, "/p", 1)
                    .ends_with(" -threads 1 /p"));
}

// As many encoders at once as the processors hold (one each) and the memory allows, never
// more than the videos; one at a time without an ahead buffer to run ahead into.
TEST(EncodersAtOnce, FollowTheProcessorsAndTheMemory) {
    struct Case {
        unsigned processors;
        std::size_t videos, memory;
        bool ahead;
        std::size_t atOnce;
    };
    const std::size_t encoder = encoderMemoryBytes;
    for (const Case& c :
         {Case{15, 4, 0, true, 4}, Case{15, 12, 0, true, 12}, Case{8, 12, 0, true, 8},
          Case{2, 4, 0, true, 2}, Case{1, 4, 0, true, 1}, Case{15, 12, 3 * encoder, true, 3},
          Case{15, 12, encoder / 2, true, 1}, Case{15, 12, 0, false, 1}, Case{15, 1, 0, true, 1}})
        EXPECT_EQ(encodersAtOnce(c.processors, c.videos, c.memory, c.ahead), c.atOnce)
            << c.processors << " processors, " << c.videos << " videos, " << c.memory << " bytes";

    // Each encoder's share of the processors among those beside it: a single video has them
    // all, the last ones share with fewer, the memory holds the pieces at once.
    struct Share {
        std::size_t index, count, atOnce;
        unsigned processors;
        std::size_t memoryEncoders;
        int processorsOfIt;
    };
    for (const Share& c :
         {Share{0, 1, 1, 15, 0, 15}, Share{0, 4, 4, 15, 0, 3}, Share{2, 4, 4, 15, 0, 7},
          Share{3, 4, 4, 15, 0, 15}, Share{0, 12, 10, 15, 0, 1}, Share{0, 1, 1, 15, 4, 4},
          Share{0, 4, 4, 15, 4, 1}, Share{0, 4, 2, 2, 0, 1}})
        EXPECT_EQ(encoderProcessors(c.index, c.count, c.atOnce, c.processors, c.memoryEncoders),
                  c.processorsOfIt)
            << c.index << " of " << c.count << ", " << c.atOnce << " at once on " << c.processors;
    const ILDVDAuthorMovie movie = movieOf(1280, 720, 1.7778f, 25, "/clips/a.mkv");
    EXPECT_TRUE(encoderArguments(movie, targetFormat(1, 2), "7900k", 0, "/p", 2, 4)
                    .ends_with(" -threads 2 -processors 4 /p"));
}

TEST(EncoderArguments, HaveTheirTwoBlanksAndQuoteTheFile) {
    const ILDVDAuthorMovie movie = movieOf(1280, 720, 1.7778f, 25, "/clips/a.mkv");
    const TargetFormat target = targetFormat(1, 2);
    EXPECT_EQ(encoderArguments(movie, target, videoBitRateText(videoBitRate(3600)), 0,
                               "/tmp/run/hgfedcba"),
              "-i \"/clips/a.mkv\" -target pal-dvd  -b 7900k -maxrate 8000k -ab "
              "320k -sws_flags bicubic -s "
              "720x576 -padtop 0 -padbottom 0 -aspect 16:9  /tmp/run/hgfedcba");
    EXPECT_EQ(encoderArguments(movie, target, videoBitRateText(videoBitRate(3 * 3600)), 0,
                               "/tmp/run/hgfedcba"),
              "-i \"/clips/a.mkv\" -target pal-dvd  -b 2742k -maxrate 8000k -ab "
              "320k -sws_flags bicubic -mbd rd -trellis 1 -s "
              "720x576 -padtop 0 -padbottom 0 -aspect 16:9  /tmp/run/hgfedcba");
    EXPECT_EQ(scalerOption(1), " -sws_flags bicubic");
    EXPECT_EQ(scalerOption(2), " -sws_flags bicubic");
    EXPECT_EQ(scalerOption(7), " -sws_flags bicubic");
    // High spends effort where it buys picture, below a short disc's rate; standard and low
    // run the encoder's defaults (0 high, 1 standard, 2 low; anything else is high).
    for (const std::int64_t rate : {7900, 6000, 4364, 2742, 1000})
        for (const std::uint8_t quality : {0, 1, 2, 7})
            EXPECT_EQ(tuningOptions(quality, rate),
                      (quality == 0 || quality == 7) && rate < 6000 ? " -mbd rd -trellis 1" : "")
                << rate << ", quality " << int{quality};
    EXPECT_NE(encoderArguments(movieOf(1280, 720, 1.7778f, 25, "/a.mkv"), target, "4364k", 0, "/p")
                  .find(" -mbd rd -trellis 1 -s "),
              std::string::npos);

    // The probe's picture facts go to the encoder, so that it does not probe again; facts
    // the probe did not give, or that no probe gives, are left out.
    struct Told {
        int rotation;
        const char* fields;
        const char* option;
    };
    for (const Told& told : {Told{90, "tff", " -source_picture 90:tff:25/1"},
                             Told{0, "unknown", " -source_picture 0:unknown:25/1"}, Told{0, "", ""},
                             Told{45, "progressive", ""}, Told{0, "progressive -y", ""}}) {
        ILDVDAuthorMovie probed = movie;
        probed.videoRotation = told.rotation;
        probed.videoFieldOrder = told.fields;
        EXPECT_EQ(sourcePictureOption(probed), told.option) << told.fields;
        const std::string arguments = encoderArguments(probed, target, "8500k", 0, "/p");
        EXPECT_TRUE(arguments.ends_with(std::string(told.option) + " /p")) << arguments;
    }

    const ILDVDAuthorMovie hostile = movieOf(640, 480, 1.333f, 25, "/c/a\" -y \"b.avi");
    const std::string arguments = encoderArguments(hostile, target, "8500k", 0, "/p");
    EXPECT_NE(arguments.find("-i \"/c/a\\\" -y \\\"b.avi\" "), std::string::npos) << arguments;
}

namespace {

ILDVDAuthorMovie filmOf(int rateNum, int rateDen, const char* fields) {
    ILDVDAuthorMovie movie = movieOf(1920, 1080, 1.7778f);
    movie.videoFrameRateNum = rateNum;
    movie.videoFrameRateDen = rateDen;
    movie.videoFieldOrder = fields;
    movie.videoDuration = 6000;
    return movie;
}

} // namespace

// A film keeps its pictures: pulled down onto NTSC, sped up onto PAL when the setting says
// so; the disc's length (its rate, chapters, subtitles, fit) follows the speed.
TEST(FilmPlayback, FilmIsFoundByItsRateAndPlayedAsTheStandardAndSettingSay) {
    struct Case {
        int num, den;
        const char* fields;
        std::uint8_t format;
        bool speedUp;
        FilmPlay play;
        double discSeconds;
    };
    constexpr double film = 24000.0 / 1001;
    for (const Case& c : std::vector<Case>{
             {24000, 1001, "progressive", videoFormatNtsc, true, FilmPlay::pulldown, 6000},
             {24, 1, "unknown", videoFormatNtsc, false, FilmPlay::pulldown, 6000 * 1.001},
             {24000, 1001, "", videoFormatPal, true, FilmPlay::speedUp, 6000 * film / 25},
             {24, 1, "progressive", videoFormatPal, true, FilmPlay::speedUp, 6000 * 24.0 / 25},
             {24000, 1001, "progressive", videoFormatPal, false, FilmPlay::none, 6000},
             {24000, 1001, "tff", videoFormatNtsc, true, FilmPlay::none, 6000},
             {25, 1, "progressive", videoFormatPal, true, FilmPlay::none, 6000},
             {30000, 1001, "progressive", videoFormatNtsc, true, FilmPlay::none, 6000},
             {2397, 100, "progressive", videoFormatNtsc, true, FilmPlay::none, 6000},
             {0, 0, "progressive", videoFormatPal, true, FilmPlay::none, 6000},
         }) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den) + " " + c.fields);
        const ILDVDAuthorMovie movie = filmOf(c.num, c.den, c.fields);
        const FilmPlayback playback = filmPlayback(movie, c.format, c.speedUp);
        EXPECT_EQ(playback.play, c.play);
        EXPECT_NEAR(discSeconds(movie.videoDuration, playback), c.discSeconds, 1e-6);
        const std::string arguments = encoderArguments(movie, targetFormat(c.format, 2), "4364k", 0,
                                                       "/p", 0, 0, playback.play);
        EXPECT_TRUE(arguments.ends_with(filmOption(playback.play) + " /p")) << arguments;
    }
    EXPECT_EQ(filmOption(FilmPlay::pulldown), " -film pulldown");
    EXPECT_EQ(filmOption(FilmPlay::speedUp), " -film speedup");
}

TEST(FilmPlayback, TheDiscOfASpedUpFilmIsShorterThanItsSources) {
    ILDVDAuthor author;
    author.addProbedMovie(filmOf(24000, 1001, "progressive"));
    author.addProbedMovie(filmOf(25, 1, "progressive"));
    author.videoFormat = videoFormatPal;
    EXPECT_NEAR(author.discDuration(), 6000 * 24000.0 / 1001 / 25 + 6000, 1e-6);
    EXPECT_DOUBLE_EQ(author.totalDuration(), 12000);
    author.filmSpeedUp = false;
    EXPECT_DOUBLE_EQ(author.discDuration(), 12000);
    // Automatic follows the first video: a film makes an NTSC disc, of the film's length.
    author.filmSpeedUp = true;
    author.videoFormat = videoFormatAutomatic;
    EXPECT_DOUBLE_EQ(author.discDuration(), 12000);
}

// Every kept track of a film sped up onto PAL goes through the speed filter, so a track that
// would be copied is encoded, at the rate its kind gets; the sound's share of the disc is
// counted over the disc's shorter length.
TEST(FilmPlayback, EveryTrackOfASpedUpFilmIsEncodedAndCountedOverTheDisc) {
    ILDVDAuthorMovie film = filmOf(24000, 1001, "progressive");
    film.videoStreamIndex = 0;
    film.audioTracks = {{1, "ac3", 2, 48000, 192000, "en", false, false},
                        {2, "ac3", 6, 48000, 448000, "fr", false, false}};
    ILDVDAuthor author;
    author.addProbedMovie(film);
    author.addProbedMovie(filmOf(25, 1, "progressive"));
    author.videoFormat = videoFormatPal;
    const double filmSeconds = 6000 * 24000.0 / 1001 / 25;
    struct Case {
        bool speedUp;
        const char* streams;
        std::int64_t filmAudioBits;
        double filmDiscSeconds;
    };
    for (const Case& c :
         {Case{true, " -streams v0,a1=ac3:2:320000,a2=ac3:6:448000 ", 768000, filmSeconds},
          Case{false, " -streams v0,a1=copy,a2=copy ", 640000, 6000}}) {
        SCOPED_TRACE(c.speedUp);
        author.filmSpeedUp = c.speedUp;
        ILDVDAuthorMovie kept = author.movie(0);
        kept.kept = author.keptStreams(0);
        for (const KeptAudio& audio : kept.kept.audio)
            EXPECT_EQ(audio.filter.empty(), !c.speedUp);
        EXPECT_EQ(movieAudioBitRate(kept), c.filmAudioBits);
        const std::string arguments = encoderArguments(
            kept, targetFormat(videoFormatPal, 2), "4364k", 0, "/p", 0, 0, author.playback(0).play);
        EXPECT_NE(arguments.find(c.streams), std::string::npos) << arguments;
        const double expected = (c.filmDiscSeconds * static_cast<double>(c.filmAudioBits) +
                                 6000.0 * static_cast<double>(defaultAudioBitRate)) /
                                (c.filmDiscSeconds + 6000.0);
        EXPECT_NEAR(static_cast<double>(author.averageAudioBitRate()), expected, 1.0);
        // The settings' way gives the same before a run.
        EXPECT_EQ(author.averageAudioBitRate(videoFormatPal, c.speedUp),
                  author.averageAudioBitRate());
    }
    // Onto NTSC the film is pulled down at its own 23.976: its sound is copied.
    author.videoFormat = videoFormatNtsc;
    EXPECT_TRUE(author.keptStreams(0).audio[0].copy);
}
