// Which streams of a video go onto the disc, in which order and as what: the choice made from
// probed stream lines, the user's picks and the standard, without running anything.

#include "authoring/StreamChoice.h"
#include "authoring/ILDVDAuthorMovie.h"
#include "authoring/Languages.h"

#include <gtest/gtest.h>
#include <tuple>

namespace mavora {
namespace {

// A movie read from the probe program's stream lines.
ILDVDAuthorMovie movieWith(const std::vector<std::string>& streamLines) {
    ILDVDAuthorMovie movie("/videos/film.mkv");
    // The fixed lines give each test movie a duration and a picture stream at index 0, so the
    // sound and subtitle lines that a test passes start at index 1.
    std::string output = "ffmpeg info : videoDuration=60\nffmpeg info : videoStream=0\n";
    for (const std::string& line : streamLines)
        output += "ffmpeg info : " + line + "\n";
    movie.parseOutput(output + "ffmpeg info : end\n");
    return movie;
}

// Joins the warnings one per line for use as a failure message, so a wrong count also shows which
// warnings came.
std::string allWarnings(const KeptStreams& kept) {
    std::string text;
    for (const std::string& warning : kept.warnings)
        text += warning + "\n";
    return text;
}

// A sound line holds the stream index, codec, channels, sample rate, bit rate, language and flag,
// in that order. A bit rate of 0 means that it is not known.
TEST(StreamChoice, AFilmKeepsBothVoicesTheDefaultFirstAndItsSubtitle) {
    const ILDVDAuthorMovie movie = movieWith({"audioStream=1 ac3 6 48000 448000 eng none",
                                              "audioStream=2 aac 2 48000 0 fre default",
                                              "subtitleStream=3 subrip text eng none 0x0"});
    // The empty choice stands for no picks by the user, which keeps every track a disc can hold.
    // The last argument is true for PAL and false for NTSC.
    const KeptStreams kept = keepStreams(movie, {}, true);
    ASSERT_EQ(kept.audio.size(), 2u);
    // sourceIndex is the stream's index in the video, not its place on the disc. The French track
    // has index 2 but is flagged default, so it moves ahead of index 1.
    EXPECT_EQ(kept.audio[0].sourceIndex, 2);
    EXPECT_EQ(kept.audio[0].language, "fr");
    EXPECT_FALSE(kept.audio[0].copy);
    EXPECT_EQ(kept.audio[0].channels, 2);
    EXPECT_EQ(kept.audio[1].sourceIndex, 1);
    EXPECT_EQ(kept.audio[1].language, "en");
    EXPECT_TRUE(kept.audio[1].copy);
    EXPECT_EQ(kept.audio[1].channels, 6);
    EXPECT_EQ(kept.audio[1].bitRate, 448000);
    ASSERT_EQ(kept.subpictures.size(), 1u);
    EXPECT_EQ(kept.subpictures[0].source, SubtitleSource::textStream);
    EXPECT_EQ(kept.subpictures[0].language, "en");
    EXPECT_TRUE(kept.warnings.empty()) << allWarnings(kept);
    // The title set's streams follow the order on the disc, French first, while the row texts
    // below keep the order of the file and only mark the default.
    EXPECT_EQ(titleSetStreamsXml({&kept}),
              "<audio lang=\"fr\"/><audio lang=\"en\"/><subpicture lang=\"en\"/>");
    EXPECT_EQ(trackRowTexts(movie),
              (std::vector<std::string>{"Audio 1 : English, AC-3 5.1, 448 kbit/s",
                                        "Audio 2 : French, AAC stereo (default)",
                                        "Subtitle 1 : English, text"}));
}

// In these rows a sound is copied only when it is AC-3 at 48000 Hz with a known bit rate that a
// DVD allows. Anything else is encoded to AC-3, with the rate set by the channels: 192000 for one,
// 320000 for two and 448000 for 5.1. Three channels become six as well, and eight are reduced to
// six.
TEST(StreamChoice, EachSoundBecomesWhatTheDiscCarries) {
    struct Case {
        const char* line;
        bool copy;
        int channels;
        std::int64_t bitRate;
    };
    // The second row shows that a copy keeps its own rate: stereo AC-3 stays at 192000, where
    // encoded stereo would get 320000.
    for (const Case& c : std::vector<Case>{
             {"audioStream=1 ac3 6 48000 448000 eng none", true, 6, 448000},
             {"audioStream=1 ac3 2 48000 192000 eng none", true, 2, 192000},
             {"audioStream=1 ac3 6 48000 640000 eng none", false, 6, 448000}, // over the DVD's
             {"audioStream=1 ac3 6 44100 448000 eng none", false, 6, 448000}, // not 48 kHz
             {"audioStream=1 ac3 2 48000 0 eng none", false, 2, 320000},      // rate unknown
             {"audioStream=1 eac3 6 48000 768000 eng none", false, 6, 448000},
             {"audioStream=1 dts 6 48000 1536000 eng none", false, 6, 448000},
             {"audioStream=1 flac 8 48000 0 eng none", false, 6, 448000}, // 7.1 down to 5.1
             {"audioStream=1 aac 3 44100 0 eng none", false, 6, 448000},
             {"audioStream=1 aac 2 44100 128000 eng none", false, 2, 320000},
             {"audioStream=1 mp3 1 22050 64000 eng none", false, 1, 192000}, // mono stays mono
             {"audioStream=1 pcm_s16le 1 48000 768000 eng none", false, 1, 192000},
         }) {
        SCOPED_TRACE(c.line);
        // The movie is a temporary that is gone after this statement, so the checks below depend
        // on KeptStreams holding its own values rather than references into the movie.
        const KeptStreams kept = keepStreams(movieWith({c.line}), {}, false);
        // This has to be an ASSERT, because the next lines read the first element, which an empty
        // list does not have.
        ASSERT_EQ(kept.audio.size(), 1u);
        EXPECT_EQ(kept.audio[0].copy, c.copy);
        EXPECT_EQ(kept.audio[0].format, "ac3");
        EXPECT_EQ(kept.audio[0].channels, c.channels);
        EXPECT_EQ(kept.audio[0].bitRate, c.bitRate);
    }
    // A track that goes through a filter (a speed change) is encoded, whatever it was.
    AudioTrack ac3{1, "ac3", 6, 48000, 448000, "en", false, false};
    // The track has the same values as the first row of the table, which is copied. Only the
    // filter differs, and samples cannot be changed in a stream that is copied as it is.
    EXPECT_FALSE(audioOnDisc(ac3, 1, "atempo=1.0427").copy);
}

// Ten tracks come to eight kept and two warnings, each with its own reason: track 9 is over the
// limit and track 10 has no decoder.
TEST(StreamChoice, NineTracksKeepEightAndTheNinthIsNamed) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 9; ++i)
        lines.push_back("audioStream=" + std::to_string(i) + " aac 2 48000 0 eng none");
    lines.push_back("audioStream=10 none 0 0 0 ger none"); // a sound no decoder reads
    const KeptStreams kept = keepStreams(movieWith(lines), {}, true);
    ASSERT_EQ(kept.audio.size(), 8u);
    // The limit cuts from the end. With no default flag the tracks stay in file order, so the last
    // one kept is index 8.
    EXPECT_EQ(kept.audio.back().sourceIndex, 8);
    ASSERT_EQ(kept.warnings.size(), 2u);
    EXPECT_NE(kept.warnings[0].find("audio track 9 (English, AAC stereo) of \"film.mkv\" is left "
                                    "out: a DVD title holds at most 8 audio tracks"),
              std::string::npos)
        << kept.warnings[0];
    EXPECT_NE(kept.warnings[1].find("audio track 10 (German"), std::string::npos);
    EXPECT_NE(kept.warnings[1].find("cannot be read"), std::string::npos);
}

// A number in a pick counts the tracks of its own kind from 1 and is not a stream index. Subtitle
// picks "2,1" therefore give the indices 5 and 4. With "all" the default track leads, but picks
// put the tracks in the order named.
TEST(StreamChoice, TheUsersPicksChooseAndOrderTheTracks) {
    const ILDVDAuthorMovie movie = movieWith(
        {"audioStream=1 ac3 6 48000 448000 eng none", "audioStream=2 aac 2 48000 0 fre default",
         "audioStream=3 aac 2 48000 0 eng none", "subtitleStream=4 subrip text eng none 0x0",
         "subtitleStream=5 ass text ger forced 0x0"});
    struct Case {
        const char* audio;
        const char* subtitles;
        std::vector<int> audioIndices;
        std::vector<int> subtitleIndices;
        // One warning for each track left out, sounds and subtitles together. The row "3,1" with
        // "none" drops one sound and two subtitles, which makes 3.
        size_t warnings;
    };
    // In "fr,2,fre" all three picks mean the French track 2. It is kept once, and the English
    // tracks 1 and 3 give the two warnings.
    for (const Case& c : std::vector<Case>{
             {"all", "all", {2, 1, 3}, {4, 5}, 0},
             {"eng,fra", "ger", {1, 3, 2}, {5}, 1}, // a language takes all its tracks
             {"3,1", "none", {3, 1}, {}, 3},
             {"fr,2,fre", "2,1", {2}, {5, 4}, 2}, // a track named twice comes once
             {"none", "de", {}, {5}, 4},
             {"jpn", "all", {}, {4, 5}, 3}, // a language the file lacks keeps nothing
         }) {
        SCOPED_TRACE(std::string(c.audio) + " / " + c.subtitles);
        std::string error;
        StreamChoice choice;
        // The result is dereferenced unchecked, so every row of the table has to hold lists that
        // readTrackSelection accepts. A refused list comes back as an empty optional.
        choice.audio = *readTrackSelection(c.audio, error);
        choice.subtitles = *readTrackSelection(c.subtitles, error);
        const KeptStreams kept = keepStreams(movie, choice, true);
        std::vector<int> audio, subtitles;
        for (const KeptAudio& track : kept.audio)
            audio.push_back(track.sourceIndex);
        for (const KeptSubtitle& track : kept.subpictures)
            subtitles.push_back(track.sourceIndex);
        EXPECT_EQ(audio, c.audioIndices);
        EXPECT_EQ(subtitles, c.subtitleIndices);
        EXPECT_EQ(kept.warnings.size(), c.warnings) << allWarnings(kept);
        for (const std::string& warning : kept.warnings)
            EXPECT_NE(warning.find("is left out: it was not chosen"), std::string::npos) << warning;
    }
    // The ASS stream is flagged forced and stays so.
    const KeptStreams kept = keepStreams(movie, {}, true);
    EXPECT_TRUE(kept.subpictures[1].forced);
    EXPECT_FALSE(kept.subpictures[0].forced);
}

// The check boxes of the video's properties: checked as the choice keeps the tracks, and
// the user's checks become a choice that keeps the checked ones in the disc's order.
TEST(StreamChoice, CheckBoxesShowAndMakeTheChoice) {
    ILDVDAuthorMovie movie = movieWith(
        {"audioStream=1 ac3 6 48000 448000 eng none", "audioStream=2 aac 2 48000 0 fre default",
         "audioStream=3 aac 2 48000 0 ger none", "subtitleStream=4 subrip text eng none 0x0"});
    // A subtitle file beside the video counts as a track after the video's own ones, so the movie
    // has two subtitle boxes: the stream first, then this file.
    movie.subtitleFiles = {{"/videos/film.de.srt", "de"}};
    // The boxes stand in the order of the file, not of the disc: audio[1] is the French track
    // although the disc puts it first.
    TrackChecks checks = checkedTracks(movie);
    EXPECT_EQ(checks.audio, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(checks.subtitles, (std::vector<bool>{true, true}));

    checks.audio = {true, true, false};
    checks.subtitles = {false, false};
    // The choice has to be stored in the movie, because checkedTracks takes only the movie and
    // reads the choice from there. The checks further down confirm that the boxes survive the
    // round trip.
    movie.choice = choiceOfChecks(movie, checks);
    KeptStreams kept = keepStreams(movie, movie.choice, true);
    ASSERT_EQ(kept.audio.size(), 2u);
    EXPECT_EQ(kept.audio[0].sourceIndex, 2); // the default first, as before
    EXPECT_EQ(kept.audio[1].sourceIndex, 1);
    EXPECT_TRUE(kept.subpictures.empty());
    EXPECT_EQ(checkedTracks(movie).audio, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(checkedTracks(movie).subtitles, (std::vector<bool>{false, false}));

    // A choice named in another order keeps it; checking every box takes all again.
    std::string error;
    // "ger,eng" picks track 3 and then track 1. The boxes cannot show that order, only that track
    // 2 is off.
    movie.choice.audio = *readTrackSelection("ger,eng", error);
    checks = checkedTracks(movie);
    EXPECT_EQ(checks.audio, (std::vector<bool>{true, false, true}));
    checks.audio[1] = true;
    // With every box checked the named order is given up and the choice goes back to "all". The
    // result goes into a separate variable, so the movie still holds "ger,eng" for the last check.
    const StreamChoice reordered = choiceOfChecks(movie, checks);
    EXPECT_TRUE(reordered.audio.all);
    checks.audio[1] = false;
    // The picks come out as track numbers in the order of the movie's present choice, 3 before 1.
    // Going by the boxes alone would give 1 before 3 and lose the user's order.
    EXPECT_EQ(choiceOfChecks(movie, checks).audio.picks, (std::vector<std::string>{"3", "1"}));
}

TEST(StreamChoice, ListsThatAreNoTracksAreRefused) {
    std::string error;
    // Track numbers start at 1, so "0" and "-1" name nothing, and a stray comma leaves an empty
    // pick. A valid code that a movie merely lacks, such as "jpn" above, is no error here.
    for (const char* bad : {"", "xx", "eng,", "1,,2", "0", "-1", "english", "e n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(readTrackSelection(bad, error));
        EXPECT_FALSE(error.empty());
    }
    const auto picks = readTrackSelection("fra,2", error);
    ASSERT_TRUE(picks);
    EXPECT_FALSE(picks->all);
    // Picks are stored as they were typed: "fra" is not shortened to "fr" and "2" stays text. They
    // are matched to tracks only when keepStreams has a movie to look at.
    EXPECT_EQ(picks->picks, (std::vector<std::string>{"fra", "2"}));
    EXPECT_TRUE(readTrackSelection("all", error)->all);
    // "none" is an accepted selection with no picks, which is different from the empty optional of
    // a refused list.
    EXPECT_TRUE(readTrackSelection("none", error)->picks.empty());
}

// The disc order is bitmap streams, then text streams, then files, each group in its own source
// order. Stream 2 therefore comes after streams 3 to 6, although the file lists it first.
TEST(StreamChoice, BitmapSubtitlesComeFirstCopiedWhenTheyFitAndConvertedOtherwise) {
    ILDVDAuthorMovie movie =
        movieWith({"subtitleStream=2 subrip text eng none 0x0",
                   "subtitleStream=3 dvd_subtitle bitmap fre none 720x576",
                   "subtitleStream=4 dvb_subtitle bitmap ger none 0x0",
                   "subtitleStream=5 hdmv_pgs_subtitle bitmap ger none 1920x1080",
                   "subtitleStream=6 hdmv_pgs_subtitle bitmap ger none 0x0",
                   "subtitleStream=7 dvb_teletext bitmap ita none 0x0",
                   "subtitleStream=8 mov_text text spa forced 0x0"});
    movie.subtitleFiles = {{"/videos/film.srt", ""}, {"/videos/film.nl.srt", "nl"}};
    // PAL: the DVD subtitles of 720x576 are copied; DVB and PGS pictures become DVD
    // subtitles, each with its canvas (0x0 when the file does not say) for the scaling.
    using Stream = std::tuple<SubtitleSource, std::string, int, int>;
    // Reduces each subtitle to the four values that matter here, so that one comparison covers the
    // whole list and its order.
    const auto streamsOf = [](const KeptStreams& kept) {
        std::vector<Stream> streams;
        for (const KeptSubtitle& subtitle : kept.subpictures)
            streams.emplace_back(subtitle.source, subtitle.language, subtitle.width,
                                 subtitle.height);
        return streams;
    };
    KeptStreams kept = keepStreams(movie, {}, true);
    // Seven streams and two files make nine subtitles. The teletext stream is left out although
    // its line says bitmap, so eight remain.
    EXPECT_EQ(streamsOf(kept),
              (std::vector<Stream>{{SubtitleSource::bitmapCopy, "fr", 720, 576},
                                   {SubtitleSource::bitmapConvert, "de", 0, 0},
                                   {SubtitleSource::bitmapConvert, "de", 1920, 1080},
                                   {SubtitleSource::bitmapConvert, "de", 0, 0},
                                   {SubtitleSource::textStream, "en", 0, 0},
                                   {SubtitleSource::textStream, "es", 0, 0},
                                   {SubtitleSource::textFile, "", 0, 0},
                                   {SubtitleSource::textFile, "nl", 0, 0}}));
    EXPECT_TRUE(kept.subpictures[5].forced);
    EXPECT_EQ(kept.subpictures[7].path, "/videos/film.nl.srt");
    // trackNumber counts in the order of the source, with dropped tracks included: seven streams,
    // then the second file, gives 9. Its place on the disc is only the eighth.
    EXPECT_EQ(kept.subpictures[7].trackNumber, 9);
    ASSERT_EQ(kept.warnings.size(), 1u) << allWarnings(kept);
    // The warning uses the track number as well: index 7 is subtitle 6, because the first subtitle
    // has index 2.
    EXPECT_NE(kept.warnings[0].find("subtitle 6 (Italian, pictures, dvb_teletext) of "
                                    "\"film.mkv\" is left out: a DVD cannot carry"),
              std::string::npos)
        << kept.warnings[0];

    // NTSC: the PAL-sized DVD subtitles are scaled to its picture as well.
    kept = keepStreams(movie, {}, false);
    ASSERT_EQ(kept.subpictures.size(), 8u);
    // An NTSC picture is 720x480, so a canvas of 576 lines no longer fits. The stream keeps its
    // place and its canvas size, and only changes from copied to converted.
    EXPECT_EQ(streamsOf(kept)[0], (Stream{SubtitleSource::bitmapConvert, "fr", 720, 576}));
    EXPECT_EQ(kept.warnings.size(), 1u) << allWarnings(kept);
    // The streams' numbers are the video's: files beside it come after its own streams.
    EXPECT_EQ(trackRowTexts(movie).back(), "Subtitle 9 : Dutch, text (film.nl.srt)");
}

// The files are numbered from 0, so film.32.srt is the 33rd and the one dropped. The limit covers
// files beside the video just as it does streams inside it.
TEST(StreamChoice, ThirtyThreeSubtitlesKeepThirtyTwo) {
    ILDVDAuthorMovie movie = movieWith({});
    for (int i = 0; i < 33; ++i)
        movie.subtitleFiles.push_back({"/videos/film." + std::to_string(i) + ".srt", ""});
    const KeptStreams kept = keepStreams(movie, {}, true);
    EXPECT_EQ(kept.subpictures.size(), 32u);
    ASSERT_EQ(kept.warnings.size(), 1u);
    EXPECT_NE(kept.warnings[0].find("\"film.32.srt\""), std::string::npos);
}

TEST(StreamChoice, ATitleSetNamesEveryStreamOfItsVideos) {
    KeptStreams one, two;
    one.audio = {KeptAudio{1, 1, true, "ac3", 6, 448000, "en", ""}};
    two.audio = {KeptAudio{1, 1, false, "ac3", 2, 320000, "de", ""},
                 KeptAudio{2, 2, false, "ac3", 2, 320000, "", ""}};
    two.subpictures = {KeptSubtitle{SubtitleSource::textFile, -1, 1, "/a.srt", "nl", false}};
    // Streams are matched by position. The first is in both videos and takes "en" from the first
    // of them, not "de". The second is only in the other video and has no language, so its element
    // has no lang attribute.
    EXPECT_EQ(titleSetStreamsXml({&one, &two}),
              "<audio lang=\"en\"/><audio/><subpicture lang=\"nl\"/>");
    EXPECT_EQ(titleSetStreamsXml({}), "");
}

// Videos that share a title set share its subtitle streams: each language of text subtitles
// is one stream for all of them, after the bitmap ones.
TEST(StreamChoice, VideosOfATitleSetShareAStreamPerLanguage) {
    const auto text = [](const char* language) {
        return KeptSubtitle{SubtitleSource::textFile, -1, 1, "/a.srt", language, false};
    };
    KeptStreams chinese, egyptian, both;
    chinese.subpictures = {text("zh")};
    egyptian.subpictures = {text("en")};
    both.subpictures = {KeptSubtitle{SubtitleSource::bitmapCopy, 3, 1, "", "fr", false}, text("en"),
                        text("en"), text("zh")};
    // The videos are passed as pointers because the call writes a streamNumber into each subtitle
    // and may also remove subtitles and add warnings.
    numberSubpictures({&chinese, &egyptian, &both});
    EXPECT_EQ(chinese.subpictures[0].streamNumber, 1);
    EXPECT_EQ(egyptian.subpictures[0].streamNumber, 2);
    std::vector<int> numbers;
    for (const KeptSubtitle& subtitle : both.subpictures)
        numbers.push_back(subtitle.streamNumber);
    // The bitmap stream takes 0, so text starts at 1. Languages are numbered as they first appear
    // across the videos: zh is 1 and en is 2. The second English track of the same video cannot
    // share 2 and gets 3.
    EXPECT_EQ(numbers, (std::vector<int>{0, 2, 3, 1}));
    // The elements follow the stream numbers 0 to 3, so zh comes before both en entries although
    // the last video lists it after them.
    EXPECT_EQ(titleSetStreamsXml({&chinese, &egyptian, &both}),
              "<subpicture lang=\"fr\"/><subpicture lang=\"zh\"/><subpicture lang=\"en\"/>"
              "<subpicture lang=\"en\"/>");

    // Past 32 streams in all, the last are left out and named.
    std::vector<KeptStreams> many(33);
    // These pointers stay valid because the vector already has its full size and is not resized
    // afterwards.
    std::vector<KeptStreams*> set;
    for (size_t i = 0; i < many.size(); ++i) {
        many[i].subpictures = {text(i % 2 ? "en" : "de")};
        // The index makes each language unique, such as "de0" and "en1". With plain "de" and "en"
        // the 33 videos would share two streams and never reach the limit.
        many[i].subpictures[0].language += std::to_string(i); // 33 languages
        set.push_back(&many[i]);
    }
    numberSubpictures(set);
    // No single video has too many subtitles here; the limit is on the set. The 33rd language
    // finds no stream left, and its own video gets the warning.
    EXPECT_TRUE(many.back().subpictures.empty());
    ASSERT_EQ(many.back().warnings.size(), 1u);
    EXPECT_NE(many.back().warnings[0].find("more than 32 subtitle streams"), std::string::npos);
}

// Some languages have two three-letter codes, such as "fre" and "fra", and both have to give the
// same two letters. Case does not matter. Tags that name no known language give an empty code,
// which leaves out the lang attribute.
TEST(StreamChoice, LanguageTagsBecomeTheDiscsTwoLetters) {
    for (const auto& [tag, code] :
         std::vector<std::pair<const char*, const char*>>{{"eng", "en"},
                                                          {"EN", "en"},
                                                          {"fre", "fr"},
                                                          {"fra", "fr"},
                                                          {"ger", "de"},
                                                          {"deu", "de"},
                                                          {"chi", "zh"},
                                                          {"zho", "zh"},
                                                          {"und", ""},
                                                          {"", ""},
                                                          {"zxx", ""},
                                                          {"english", ""}}) {
        EXPECT_EQ(twoLetterLanguage(tag), code) << tag;
    }
    EXPECT_EQ(languageName("fr"), "French");
    EXPECT_EQ(nativeLanguageName("fr"), "Français");
    // A tag we do not know is shown as it stands, none as undetermined.
    EXPECT_EQ(languageText(""), "Undetermined");
    EXPECT_EQ(languageText("qq"), "qq");
}

} // namespace
} // namespace mavora
