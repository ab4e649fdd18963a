/*
 * Decides which sound and subtitle tracks of a video go onto the disc, in what order and in what
 * form, and writes the texts that describe them. A selection is read by readTrackSelection,
 * resolved against the video's tracks by selected, and turned by keepStreams into the kept streams
 * plus warnings for those left out. checkedTracks and choiceOfChecks carry the same selection to
 * check marks and back. When videos share a title set, numberSubpictures has to run on their kept
 * streams before titleSetStreamsXml, which otherwise falls back to each subtitle's position.
 * Tracks are held as indices from 0 and shown or picked as numbers from 1.
 */
#include "authoring/StreamChoice.h"

#include "authoring/ILDVDAuthorMovie.h"
#include "authoring/Languages.h"
#include "platform/Paths.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace mavora {

namespace {

// Bits per second for encoded sound. The surround rate is also the highest rate at which an AC-3
// track is still copied.
constexpr std::int64_t surroundRate = 448000;
constexpr std::int64_t stereoRate = 320000;
constexpr std::int64_t monoRate = 192000;

// Accepts a pick only when the whole text is a number from 1 up. from_chars stops at the first
// character it can't use, so the end check is what rejects "3a"; empty text and a number too large
// for int come back as an error.
std::optional<int> trackNumber(const std::string& pick) {
    int number = 0;
    const auto [end, error] = std::from_chars(pick.data(), pick.data() + pick.size(), number);
    if (error != std::errc() || end != pick.data() + pick.size() || number < 1)
        return std::nullopt;
    return number;
}

// The file's order with the track it flags as default first.
template <typename Track> std::vector<size_t> defaultFirst(const std::vector<Track>& tracks) {
    // Only the first flagged track moves: with the third of three flagged the order is 2, 0, 1.
    // With none flagged, index 0 goes in first and the rest follow in file order.
    std::vector<size_t> order;
    const auto chosen = std::find_if(tracks.begin(), tracks.end(),
                                     [](const Track& track) { return track.isDefault; });
    if (chosen != tracks.end())
        order.push_back(static_cast<size_t>(chosen - tracks.begin()));
    for (size_t i = 0; i < tracks.size(); ++i)
        if (order.empty() || order.front() != i)
            order.push_back(i);
    return order;
}

// The tracks (indices into `languages`, each a track's language) that the selection takes,
// in the disc's order.
std::vector<size_t> selected(const TrackSelection& selection,
                             const std::vector<std::string>& languages,
                             const std::vector<size_t>& naturalOrder) {
    if (selection.all)
        return naturalOrder;
    std::vector<size_t> order;
    // A track named twice, by number and by language or by two equal picks, keeps the place of its
    // first mention.
    const auto take = [&](size_t track) {
        if (std::find(order.begin(), order.end(), track) == order.end())
            order.push_back(track);
    };
    for (const std::string& pick : selection.picks) {
        // A number counts tracks in file order, whatever naturalOrder says, and one beyond the
        // last track is passed over. With languages en, fr, en the picks "3", "en" give 2, 0: the
        // number takes the third track, then the language adds the first.
        if (const auto number = trackNumber(pick)) {
            if (static_cast<size_t>(*number) <= languages.size())
                take(static_cast<size_t>(*number) - 1);
            continue;
        }
        // An unknown code comes back empty. Without the empty check below it would match the
        // tracks whose language is undetermined.
        const std::string language = twoLetterLanguage(pick);
        for (const size_t track : naturalOrder)
            if (!language.empty() && languages[track] == language)
                take(track);
    }
    return order;
}

// Names outside the table are shown as they are, except that the many "pcm_" variants share one
// text.
std::string codecText(const std::string& codec) {
    static const std::pair<const char*, const char*> names[] = {
        {"ac3", "AC-3"},       {"eac3", "E-AC-3"},    {"aac", "AAC"},       {"mp3", "MP3"},
        {"mp2", "MPEG audio"}, {"mp1", "MPEG audio"}, {"flac", "FLAC"},     {"dts", "DTS"},
        {"truehd", "TrueHD"},  {"opus", "Opus"},      {"vorbis", "Vorbis"}, {"alac", "ALAC"},
        {"wmav2", "WMA"},      {"wmapro", "WMA Pro"}, {"amr_nb", "AMR"},
    };
    for (const auto& [name, text] : names)
        if (codec == name)
            return text;
    if (codec.starts_with("pcm_"))
        return "PCM";
    return codec.empty() ? "unknown" : codec;
}

std::string channelsText(int channels) {
    switch (channels) {
    case 1:
        return "mono";
    case 2:
        return "stereo";
    case 6:
        return "5.1";
    case 7:
        return "6.1";
    case 8:
        return "7.1";
    default:
        return std::to_string(channels) + " channels";
    }
}

std::string flagsText(bool isDefault, bool forced) {
    if (isDefault && forced)
        return " (default, forced)";
    return isDefault ? " (default)" : forced ? " (forced)" : "";
}

// Together with isConvertibleBitmap this sets what keepStreams can carry. A codec in neither list
// is left out with a warning, so a new kind has to be added to one of them.
bool isTextSubtitle(const std::string& codec) {
    return codec == "subrip" || codec == "srt" || codec == "ass" || codec == "ssa" ||
           codec == "mov_text" || codec == "webvtt" || codec == "text";
}

// The name alone is not enough: keepStreams also wants the track's bitmap flag set.
bool isConvertibleBitmap(const std::string& codec) {
    return codec == "dvd_subtitle" || codec == "hdmv_pgs_subtitle" || codec == "dvb_subtitle" ||
           codec == "xsub";
}

} // namespace

// Reads "all", "none" or a comma-separated list such as "2,en". On the first bad pick it fills
// error and returns nothing; otherwise error is left untouched.
std::optional<TrackSelection> readTrackSelection(const std::string& text, std::string& error) {
    if (text == "all")
        return TrackSelection{};
    if (text == "none")
        return TrackSelection::none();
    TrackSelection selection = TrackSelection::none();
    size_t start = 0;
    // The "<=" lets a trailing comma yield one last empty pick, so "en," is checked as "en" and
    // then "", not quietly shortened.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pick = text.substr(start, end - start);
        if (!trackNumber(pick) && twoLetterLanguage(pick).empty()) {
            error = "'" + pick +
                    "' is neither a track number nor a language code (en, eng, fr, fra, ...)";
            return std::nullopt;
        }
        // Picks are kept as typed, because the video's tracks are not known here. Whether track 9
        // exists is settled in selected.
        selection.picks.push_back(pick);
        start = end + 1;
    }
    return selection;
}

// Settles the form of one track on the disc. The format field keeps its default, "ac3", whether
// the track is copied or encoded.
KeptAudio audioOnDisc(const AudioTrack& track, int number, const std::string& filter) {
    KeptAudio kept;
    kept.sourceIndex = track.index;
    kept.trackNumber = number;
    kept.language = track.language;
    kept.filter = filter;
    // Copied frames can't be filtered or changed in rate, so one failed condition means encoding.
    // An AC-3 5.1 track at 640000 bits/s is encoded again at 448000, and one whose rate is unknown
    // is encoded too.
    kept.copy = filter.empty() && track.codec == "ac3" && track.sampleRate == 48000 &&
                track.bitRate > 0 && track.bitRate <= surroundRate && track.channels >= 1 &&
                track.channels <= 6;
    if (kept.copy) {
        kept.channels = track.channels;
        kept.bitRate = track.bitRate;
    } else if (track.channels > 2) {
        // Anything above stereo becomes 5.1, so a track of 3 channels and one of 8 both end up
        // with 6.
        kept.channels = 6;
        kept.bitRate = surroundRate;
    } else if (track.channels == 1) {
        kept.channels = 1;
        kept.bitRate = monoRate;
    } else {
        kept.channels = 2;
        kept.bitRate = stereoRate;
    }
    return kept;
}

// Walks the chosen tracks in the disc's order. A chosen track is either kept or given a warning
// with its reason, and the tracks not chosen are named afterwards. The track numbers stay those of
// the video, not of the disc, so they match trackRowTexts.
KeptStreams keepStreams(const ILDVDAuthorMovie& movie, const StreamChoice& choice, bool pal,
                        const std::string& soundFilter) {
    // Every track is made AC-3 or copied as AC-3, which players of both standards must
    // play: the first track is always one they play.
    (void)pal;
    KeptStreams kept;
    const std::string video = "\"" + fileNamePart(movie.filePath()) + "\"";

    // Sound: the tracks chosen, those a decoder can read, at most eight.
    std::vector<std::string> audioLanguages;
    // Built in step with audioTracks, so an index from selected fits both lists.
    for (const AudioTrack& track : movie.audioTracks)
        audioLanguages.push_back(track.language);
    const std::vector<size_t> audioOrder =
        selected(choice.audio, audioLanguages, defaultFirst(movie.audioTracks));
    for (const size_t i : audioOrder) {
        const AudioTrack& track = movie.audioTracks[i];
        const std::string name =
            "audio track " + std::to_string(i + 1) + " (" + audioTrackText(track) + ") of " + video;
        // Unreadable tracks are turned away before the limit is looked at, so they never use up
        // one of the places. The test also means audioOnDisc gets at least one channel from here.
        if (track.channels < 1 || track.sampleRate < 1)
            kept.warnings.push_back("Warning : " + name +
                                    " is left out: its sound cannot be read.");
        else if (kept.audio.size() >= maximumAudioStreams)
            kept.warnings.push_back("Warning : " + name +
                                    " is left out: a DVD title holds at most " +
                                    std::to_string(maximumAudioStreams) + " audio tracks.");
        else
            kept.audio.push_back(audioOnDisc(track, static_cast<int>(i + 1), soundFilter));
    }
    for (size_t i = 0; i < movie.audioTracks.size(); ++i)
        if (std::find(audioOrder.begin(), audioOrder.end(), i) == audioOrder.end())
            kept.warnings.push_back("Warning : audio track " + std::to_string(i + 1) + " (" +
                                    audioTrackText(movie.audioTracks[i]) + ") of " + video +
                                    " is left out: it was not chosen.");

    // Subtitles: the file's streams, then the files beside it, numbered in that order.
    std::vector<std::string> subtitleLanguages;
    // Subtitles are taken in counting order: unlike sound, a default flag does not move one to the
    // front.
    std::vector<size_t> naturalOrder;
    for (const SubtitleTrack& track : movie.subtitleTracks)
        subtitleLanguages.push_back(track.language);
    // A file's language is brought to two letters because selected compares it with picks in that
    // form.
    for (const SubtitleFile& file : movie.subtitleFiles)
        subtitleLanguages.push_back(twoLetterLanguage(file.language));
    for (size_t i = 0; i < subtitleLanguages.size(); ++i)
        naturalOrder.push_back(i);
    const std::vector<size_t> subtitleOrder =
        selected(choice.subtitles, subtitleLanguages, naturalOrder);
    std::vector<KeptSubtitle> bitmaps;
    std::vector<KeptSubtitle> texts;
    // One index runs over both lists, streams first. With 2 streams and 1 file, index 2 is file 0
    // and is called subtitle 3.
    for (const size_t i : subtitleOrder) {
        KeptSubtitle subtitle;
        subtitle.trackNumber = static_cast<int>(i + 1);
        subtitle.language = subtitleLanguages[i];
        std::string name = "subtitle " + std::to_string(i + 1);
        if (i < movie.subtitleTracks.size()) {
            const SubtitleTrack& track = movie.subtitleTracks[i];
            name += " (" + subtitleTrackText(track) + ", " + track.codec + ") of " + video;
            subtitle.sourceIndex = track.index;
            subtitle.forced = track.forced;
            subtitle.width = track.width;
            subtitle.height = track.height;
            const int discHeight = pal ? 576 : 480;
            if (isTextSubtitle(track.codec)) {
                subtitle.source = SubtitleSource::textStream;
            } else if (track.bitmap && isConvertibleBitmap(track.codec)) {
                // DVD subtitles made for the disc's picture (or that do not say) are copied;
                // every other picture subtitle is made a DVD subtitle, scaled from its canvas
                // onto the disc's picture when that is another size.
                const bool known = track.width > 0 && track.height > 0;
                // When the size is missing, only a DVD subtitle is taken to fit. A 720x480 DVD
                // stream is copied onto an NTSC disc but converted for a PAL one, where the height
                // is 576.
                const bool fits = known ? track.width == 720 && track.height == discHeight
                                        : track.codec == "dvd_subtitle";
                subtitle.source = track.codec == "dvd_subtitle" && fits
                                      ? SubtitleSource::bitmapCopy
                                      : SubtitleSource::bitmapConvert;
            } else {
                kept.warnings.push_back("Warning : " + name +
                                        " is left out: a DVD cannot carry subtitles of this kind.");
                // Skips before the limit below is tested, so a stream that can't be carried takes
                // no place.
                continue;
            }
        } else {
            const SubtitleFile& file = movie.subtitleFiles[i - movie.subtitleTracks.size()];
            name += " (\"" + fileNamePart(file.path) + "\") of " + video;
            subtitle.source = SubtitleSource::textFile;
            subtitle.path = file.path;
        }
        // Both lists count towards one limit. They are filled in the order of choice, so the
        // tracks chosen last are the ones dropped.
        if (bitmaps.size() + texts.size() >= maximumSubpictureStreams) {
            kept.warnings.push_back(
                "Warning : " + name + " is left out: a DVD title holds at most " +
                std::to_string(maximumSubpictureStreams) + " subtitle streams.");
            continue;
        }
        const bool bitmap = subtitle.source == SubtitleSource::bitmapCopy ||
                            subtitle.source == SubtitleSource::bitmapConvert;
        (bitmap ? bitmaps : texts).push_back(std::move(subtitle));
    }
    for (size_t i = 0; i < subtitleLanguages.size(); ++i) {
        if (std::find(subtitleOrder.begin(), subtitleOrder.end(), i) != subtitleOrder.end())
            continue;
        const std::string what =
            i < movie.subtitleTracks.size()
                ? subtitleTrackText(movie.subtitleTracks[i])
                : "\"" + fileNamePart(movie.subtitleFiles[i - movie.subtitleTracks.size()].path) +
                      "\"";
        kept.warnings.push_back("Warning : subtitle " + std::to_string(i + 1) + " (" + what +
                                ") of " + video + " is left out: it was not chosen.");
    }
    // The encoder's multiplexer numbers its bitmap streams from the first; the subtitle
    // stages add theirs after them.
    kept.subpictures = std::move(bitmaps);
    // Within each kind the chosen order stays. Choosing text 1, pictures 2 and text 3 gives 2, 1,
    // 3.
    kept.subpictures.insert(kept.subpictures.end(), texts.begin(), texts.end());
    return kept;
}

namespace {

std::vector<std::string> audioLanguages(const ILDVDAuthorMovie& movie) {
    std::vector<std::string> languages;
    for (const AudioTrack& track : movie.audioTracks)
        languages.push_back(track.language);
    return languages;
}

// Has to list streams before files, as keepStreams does, or a check mark would stand for another
// subtitle than the one kept.
std::vector<std::string> subtitleLanguagesOf(const ILDVDAuthorMovie& movie) {
    std::vector<std::string> languages;
    for (const SubtitleTrack& track : movie.subtitleTracks)
        languages.push_back(track.language);
    for (const SubtitleFile& file : movie.subtitleFiles)
        languages.push_back(twoLetterLanguage(file.language));
    return languages;
}

std::vector<size_t> countingOrder(size_t count) {
    std::vector<size_t> order;
    for (size_t i = 0; i < count; ++i)
        order.push_back(i);
    return order;
}

// Does not test its indices: they come from selected, called with a language list of the same
// count.
std::vector<bool> flags(const std::vector<size_t>& chosen, size_t count) {
    std::vector<bool> checked(count, false);
    for (const size_t i : chosen)
        checked[i] = true;
    return checked;
}

// Turns check marks into a selection. With marks on the first and third of three tracks and the
// order 2, 0, 1 the picks are "3", "1".
TrackSelection selectionOf(const std::vector<bool>& checked, const std::vector<size_t>& order) {
    const size_t count = static_cast<size_t>(std::count(checked.begin(), checked.end(), true));
    // All checked gives the default selection instead of a list of numbers. A video without tracks
    // comes here too, since 0 equals 0.
    if (count == checked.size())
        return {};
    TrackSelection selection = TrackSelection::none();
    // The order may hold more tracks than there are marks; those without a mark count as
    // unchecked.
    for (const size_t i : order)
        if (i < checked.size() && checked[i])
            selection.picks.push_back(std::to_string(i + 1));
    return selection;
}

} // namespace

// Shows which tracks the selection takes, one mark per track in file order. A mark reflects the
// choice alone: keepStreams may still leave a checked track out for its limits or its kind.
TrackChecks checkedTracks(const ILDVDAuthorMovie& movie) {
    const std::vector<std::string> audio = audioLanguages(movie);
    const std::vector<std::string> subtitles = subtitleLanguagesOf(movie);
    return {
        flags(selected(movie.choice.audio, audio, defaultFirst(movie.audioTracks)), audio.size()),
        flags(selected(movie.choice.subtitles, subtitles, countingOrder(subtitles.size())),
              subtitles.size())};
}

StreamChoice choiceOfChecks(const ILDVDAuthorMovie& movie, const TrackChecks& checks) {
    // Tracks the user chose before keep the order they were named in.
    std::vector<size_t> audioOrder =
        selected(movie.choice.audio, audioLanguages(movie), defaultFirst(movie.audioTracks));
    // Newly checked tracks go behind those named before. With picks "3", "1" on four unflagged
    // tracks the order is 2, 0, 1, 3, so unchecking the first and checking the second gives "3",
    // "2".
    for (const size_t i : defaultFirst(movie.audioTracks))
        if (std::find(audioOrder.begin(), audioOrder.end(), i) == audioOrder.end())
            audioOrder.push_back(i);
    return {selectionOf(checks.audio, audioOrder),
            selectionOf(checks.subtitles, countingOrder(checks.subtitles.size()))};
}

// A code without a known name is shown as the code itself.
std::string languageText(const std::string& code) {
    if (code.empty())
        return "Undetermined";
    const std::string name = languageName(code);
    return name.empty() ? code : name;
}

std::string audioTrackText(const AudioTrack& track) {
    std::string text = languageText(track.language) + ", " + codecText(track.codec) + " " +
                       channelsText(track.channels);
    // The rate is left out when the file gives none, and is cut to whole kilobits: 447999 shows as
    // 447.
    if (track.bitRate > 0)
        text += ", " + std::to_string(track.bitRate / 1000) + " kbit/s";
    return text + flagsText(track.isDefault, track.forced);
}

std::string subtitleTrackText(const SubtitleTrack& track) {
    return languageText(track.language) + (track.bitmap ? ", pictures" : ", text") +
           flagsText(track.isDefault, track.forced);
}

std::vector<std::string> trackRowTexts(const ILDVDAuthorMovie& movie) {
    std::vector<std::string> rows;
    for (size_t i = 0; i < movie.audioTracks.size(); ++i)
        rows.push_back("Audio " + std::to_string(i + 1) + " : " +
                       audioTrackText(movie.audioTracks[i]));
    // The count runs on from the streams into the files, which gives the same numbers that picks
    // and warnings use.
    size_t number = 0;
    for (const SubtitleTrack& track : movie.subtitleTracks)
        rows.push_back("Subtitle " + std::to_string(++number) + " : " + subtitleTrackText(track));
    for (const SubtitleFile& file : movie.subtitleFiles)
        rows.push_back("Subtitle " + std::to_string(++number) + " : " +
                       languageText(twoLetterLanguage(file.language)) + ", text (" +
                       fileNamePart(file.path) + ")");
    return rows;
}

// Gives the videos of one title set common subpicture numbers: pictures first, then texts, matched
// by language. Say one video has 1 picture stream and texts en, fr, and another has 2 picture
// streams and text fr. Texts then start at 2, en is 2 and fr is 3 in both videos.
void numberSubpictures(const std::vector<KeptStreams*>& videos) {
    const auto isBitmap = [](const KeptSubtitle& subtitle) {
        return subtitle.source == SubtitleSource::bitmapCopy ||
               subtitle.source == SubtitleSource::bitmapConvert;
    };
    // The largest count of one video, not the sum, because each video numbers its picture streams
    // from 0. It must be known before any text gets a number, or a later video's pictures could
    // run into the texts.
    size_t bitmaps = 0;
    for (const KeptStreams* video : videos)
        bitmaps = std::max<size_t>(
            bitmaps, static_cast<size_t>(std::count_if(video->subpictures.begin(),
                                                       video->subpictures.end(), isBitmap)));
    std::vector<std::pair<std::string, int>> textStreams; // language, its nth in a video
    for (KeptStreams* video : videos) {
        int bitmap = 0;
        std::vector<std::pair<std::string, int>> seen;
        std::vector<KeptSubtitle> kept;
        for (KeptSubtitle& subtitle : video->subpictures) {
            if (isBitmap(subtitle)) {
                subtitle.streamNumber = bitmap++;
            } else {
                // How many texts of this language came earlier in the same video. Two English
                // texts get the keys (en, 0) and (en, 1) and so separate streams.
                const int nth =
                    static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const auto& key) {
                        return key.first == subtitle.language;
                    }));
                const std::pair<std::string, int> key{subtitle.language, nth};
                seen.push_back(key);
                auto at = std::find(textStreams.begin(), textStreams.end(), key);
                // Streams are only added at the end, so numbers already given out stay valid. The
                // iterator is taken anew because the insertion may move the vector's storage.
                if (at == textStreams.end())
                    at = textStreams.insert(textStreams.end(), key);
                subtitle.streamNumber =
                    static_cast<int>(bitmaps) + static_cast<int>(at - textStreams.begin());
            }
            // The stream left out keeps its place in textStreams, so the same key in a later video
            // gets the same number and is left out as well.
            if (subtitle.streamNumber >= static_cast<int>(maximumSubpictureStreams)) {
                video->warnings.push_back(
                    "Warning : subtitle " + std::to_string(subtitle.trackNumber) + " (" +
                    languageText(subtitle.language) + ") is left out: the videos together have " +
                    "more than " + std::to_string(maximumSubpictureStreams) +
                    " subtitle streams, the most a DVD title set holds.");
                continue;
            }
            kept.push_back(subtitle);
        }
        // Replaced only after the loop, which still refers to the old elements.
        video->subpictures = std::move(kept);
    }
}

// Writes one element per stream, audio first, with the position among its kind as the stream
// number. Videos may differ in their streams, so the lists grow to the longest video.
std::string titleSetStreamsXml(const std::vector<const KeptStreams*>& videos) {
    std::vector<std::string> audio;
    std::vector<std::optional<std::string>> subpictures;
    for (const KeptStreams* video : videos) {
        // Starts at the count already listed, so a stream's language comes from the first video
        // that has that stream.
        for (size_t i = audio.size(); i < video->audio.size(); ++i)
            audio.push_back(video->audio[i].language);
        for (size_t i = 0; i < video->subpictures.size(); ++i) {
            const KeptSubtitle& subtitle = video->subpictures[i];
            // An unnumbered subtitle counts by its position in its video.
            const size_t number =
                subtitle.streamNumber >= 0 ? static_cast<size_t>(subtitle.streamNumber) : i;
            // Numbers can skip, as when a video has fewer pictures than another. The gaps stay
            // unset until some video fills them.
            if (number >= subpictures.size())
                subpictures.resize(number + 1);
            // An unset entry is not the same as an empty language: once a video has used the
            // stream, even with no known language, later videos don't change it.
            if (!subpictures[number])
                subpictures[number] = subtitle.language;
        }
    }
    // The codes are two lower-case letters from our own table.
    const auto element = [](const char* name, const std::string& language) {
        return std::string("<") + name +
               (language.empty() ? std::string() : " lang=\"" + language + "\"") + "/>";
    };
    std::string xml;
    for (const std::string& language : audio)
        xml += element("audio", language);
    // A gap that no video filled still gets an element without a language, since dropping it would
    // shift the numbers of the streams after it.
    for (const std::optional<std::string>& language : subpictures)
        xml += element("subpicture", language.value_or(""));
    return xml;
}

// Adds up the rates on the disc, not those of the file: a 5.1 track encoded at 448000 and a stereo
// one at 320000 give 768000 bits/s. With no sound kept it is 0.
std::int64_t keptAudioBitRate(const KeptStreams& kept) {
    std::int64_t rate = 0;
    for (const KeptAudio& audio : kept.audio)
        rate += audio.bitRate;
    return rate;
}

} // namespace mavora
