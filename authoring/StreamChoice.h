#pragma once
// What of a video's streams goes onto the disc: the one place that decides which sound
// tracks and subtitles are kept, in which order, and what each becomes.

#include "authoring/MovieStreams.h"

#include <optional>
#include <string>
#include <vector>

namespace mavora {

class ILDVDAuthorMovie;

// A DVD title holds at most this many streams of each kind.
inline constexpr std::size_t maximumAudioStreams = 8;
inline constexpr std::size_t maximumSubpictureStreams = 32;

// The user's choice for one kind of stream: every track (the default one first, then the
// file's order), none, or the tracks named, in the order named. A name is a track number
// of the video ("2") or a language ("fr", "fra", "French" does not count): a language takes
// every track in it.
struct TrackSelection {
    bool all = true;
    std::vector<std::string> picks;

    static TrackSelection none() { return {false, {}}; }
};

struct StreamChoice {
    TrackSelection audio;
    TrackSelection subtitles;
};

// Reads a list as --audio and --subtitles take it: "all", "none", or names joined by commas
// ("fra,eng", "2,1"). nullopt, with `error` set, for a name that is neither a track number
// nor a language we know.
std::optional<TrackSelection> readTrackSelection(const std::string& text, std::string& error);

// Which of the video's tracks its choice takes, one flag per track in the numbering of
// trackRowTexts: its audio tracks, then its subtitles (streams, then files).
struct TrackChecks {
    std::vector<bool> audio;
    std::vector<bool> subtitles;
};
TrackChecks checkedTracks(const ILDVDAuthorMovie& movie);
// The choice that takes the checked tracks: all of a kind when all are checked, none when
// none is, else the checked ones by number, in the order the disc would have them.
StreamChoice choiceOfChecks(const ILDVDAuthorMovie& movie, const TrackChecks& checks);

// What a sound track becomes on the disc: AC-3 at 48 kHz of at most 448 kbit/s and 5.1 is
// copied (unless it goes through a filter); other tracks of more than two channels become
// AC-3 5.1 at 448 kbit/s, stereo AC-3 at 320 kbit/s, mono AC-3 at 192 kbit/s. AC-3 plays on
// every player of both standards, so the first track always does.
KeptAudio audioOnDisc(const AudioTrack& track, int trackNumber, const std::string& filter = {});

// The streams of `movie` that go onto a disc of the standard (`pal`), from its probed
// streams, its subtitle files and the user's choice; the warnings name every stream left
// out (over the DVD's limit, one the disc cannot carry, or not chosen).
KeptStreams keepStreams(const ILDVDAuthorMovie& movie, const StreamChoice& choice, bool pal);

// "Audio 1 : English, AC-3 5.1, 448 kbit/s (default)" and "Subtitle 1 : English, text
// (forced)": the lines of the video's tracks, subtitle files beside it included.
std::vector<std::string> trackRowTexts(const ILDVDAuthorMovie& movie);
// "English, AC-3 5.1, 448 kbit/s (default)"
std::string audioTrackText(const AudioTrack& track);
// "English, text" or "German, pictures (forced)"
std::string subtitleTrackText(const SubtitleTrack& track);
// The name of a language code for those lines: "English", "Undetermined" for none, the
// code itself for one we do not know.
std::string languageText(const std::string& code);

// Numbers the subpicture streams of the videos of one title set: the bitmap ones by their
// place in their video (the encoder's multiplexer numbers them so), after them one stream
// for each language of the text ones, in the order the videos first bring it (a video's
// second text stream of a language gets a stream of its own), so that a viewer's choice of
// a language holds in every video. Streams past the DVD's 32 are left out with a warning.
void numberSubpictures(const std::vector<KeptStreams*>& videos);

// The stream elements of one title set for the authoring program's project description:
// "<audio lang="fr"/>" for each audio stream and "<subpicture lang="en"/>" for each
// subpicture stream, numbered as the videos of the set number them (stream N takes its
// language from the first video that has a stream N; an undetermined language gives none;
// subpictures that numberSubpictures numbered go by their number).
std::string titleSetStreamsXml(const std::vector<const KeptStreams*>& videos);

// The bits per second that the kept sound of a video takes on the disc.
std::int64_t keptAudioBitRate(const KeptStreams& kept);

} // namespace mavora
