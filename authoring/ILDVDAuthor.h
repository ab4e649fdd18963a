#pragma once
// Turns the video list into a DVD-Video folder: one encoder per video writes into a relay
// pipe, the authoring program reads the relays one after the other as its project
// description (written into a further pipe) lists them, and writes the folder. No
// intermediate file is written.

#include "authoring/FilmPlayback.h"
#include "authoring/ILConverter.h"
#include "authoring/ILDVDAuthorMovie.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mavora {

class ILDVDAuthor : public ILConverter {
public:
    ILDVDAuthor();
    // Cancels a run still going and waits for its end.
    ~ILDVDAuthor() override;
    ILDVDAuthor(const ILDVDAuthor&) = delete;
    ILDVDAuthor& operator=(const ILDVDAuthor&) = delete;

    // Starts a conversion of the whole list into `outputFolder` and returns once every
    // program has been started and the project description handed over. A run that cannot
    // start reports onFinished(false, reason) before returning false.
    bool run() override;
    void cancel() override;
    // Blocks until the current run, if any, has ended and its threads are gone.
    void waitForRun();
    bool running() const;

    void reportProgress(const ILDVDAuthorMovie* movie, double seconds) override;
    void reportLine(const ILDVDAuthorMovie* movie, const std::string& text) override;
    void itemFinished(const ILDVDAuthorMovie* movie) override;
    void reportFailure(const ILDVDAuthorMovie* movie, VideoProgram program,
                       const std::string& reason) override;

    // The list; it must not change while a run goes on.
    void clearMovies();
    void addMovie(const std::string& path);
    // Probes the files side by side (a few at once, each with its picture), in their order;
    // the list stays as it is. Files not yet probed when `stop` becomes true are left out, with all
    // after them.
    std::vector<ILDVDAuthorMovie> probeMovies(const std::vector<std::string>& paths,
                                              const std::atomic<bool>* stop = nullptr) const;
    void addProbedMovie(const ILDVDAuthorMovie& movie);
    void removeMovie(size_t index);
    void moveMovie(size_t target, size_t source);
    std::string moviePath(size_t index) const;
    const ILDVDAuthorMovie& movie(size_t index) const;
    // The video's own title, its name on the menu (empty: its file name or title tag again).
    void setMovieTitle(size_t index, std::string title);
    size_t movieCount() const { return movies.size(); }
    // The videos' length in seconds of the source, as their progress counts.
    double totalDuration() const;
    // How video `index` goes onto the disc, and the seconds it lasts there (a film sped
    // up onto PAL is shorter than its source), and the sum of those: what the disc holds.
    FilmPlayback playback(size_t index) const;
    double discDuration(size_t index) const;
    double discDuration() const;

    // The project description of a disc without a menu, handed to the authoring program for
    // these input names: the videos one after the other in one title (in further titles past
    // 99 chapters), playing over again. A video with a chapter list ("0,5:00") gets it as its
    // chapter starts; each subtitle stream gets its language ("de", or empty when unknown);
    // a widescreen title is marked letterbox-only. A palette file (".rgb") gives every title
    // its subpicture colours.
    static std::string projectDescription(const std::vector<std::string>& inputNames,
                                          const std::vector<std::string>& chapterLists = {},
                                          const std::vector<std::string>& subtitleLanguages = {},
                                          bool widescreen = false,
                                          const std::string& streamElements = {},
                                          const std::string& paletteFile = {});

    // The kept sound's bits per second, averaged over the disc's length (what the videos'
    // choices keep): the room the picture leaves to it.
    std::int64_t averageAudioBitRate() const;
    // The same for a disc of `resolvedVideoFormat` (videoFormatPal or videoFormatNtsc) with
    // films sped up onto PAL or not, as the settings may have them before a run.
    std::int64_t averageAudioBitRate(std::uint8_t resolvedVideoFormat, bool speedUp) const;
    // The streams of video `index` that its choice keeps on this disc, a film's sound at
    // the disc's speed.
    KeptStreams keptStreams(size_t index) const;

    std::vector<ILDVDAuthorMovie> movies;
    std::vector<double> progress;
    std::string outputFolder;
    // The open folder the authoring program writes into (it starts there and is given a
    // relative name), so that no rename or link in `outputFolder`'s path can send the disc
    // elsewhere; `outputFolder` then only names it in reports. -1: `outputFolder` is made
    // when missing and opened at the start of the run.
    int outputFolderHandle = -1;
    std::string toolsFolder;
    std::uint8_t videoFormat = 0;
    std::uint8_t screenFormat = 0;
    std::uint8_t quality = 0;
    // A menu to open the disc on, with a button for each video (two videos or more; Play
    // and Scenes for one video with chapters), and the disc label that heads it. With a
    // menu each video is a title of its own (disc/DiscStructure.h).
    bool menu = false;
    // The probe also takes each video's picture (the menu's buttons, the video list's
    // thumbnails); a caller that shows no list and makes no menu saves that time.
    bool takePictures = true;
    std::string discLabel;
    // Optional: a picture behind the menu's pages and music they loop on; a file that
    // cannot be read is named in a warning and the menu is made without it.
    std::string menuBackground;
    std::string menuMusic;
    // A chapter every this many minutes inside each video; 0: one chapter per video.
    int chapterMinutes = 0;
    // A film onto PAL plays at 25 pictures a second (its sound sped up) rather than have
    // pictures repeated.
    bool filmSpeedUp = true;
    // The interval was asked for (mavora-cli --chapters): it replaces the files' own chapter
    // marks, which a video otherwise keeps.
    bool chapterIntervalForced = false;
    // Memory for encoded video that waits for the authoring program: the next video's
    // encoder runs beside the current one and its output is held here until the authoring
    // program reaches it (a full buffer makes that encoder wait). 0: one encoder at a
    // time, each starting when the one before has ended.
    std::size_t aheadBufferBytes = std::size_t{512} << 20;
    // The most encoded video the last run held at once.
    std::size_t peakAheadBytes() const;

    // The first video whose encoding has not ended (the last one once all have): the
    // video a run is busy with, although the next one may be encoded beside it.
    size_t encodingVideo() const;

private:
    struct Run;
    // The steps of run(): each prepares one kind of program of the run; the pipe steps are
    // false when a FIFO could not be made.
    bool preparePipes(Run& run);
    void keepStreamsOfMovies();
    // Each video's chapter starts: its own marks, or one every few minutes. With `names`,
    // also each chapter's name from the file (empty where it has none, and for the
    // interval's chapters).
    std::vector<std::vector<double>>
    videoChapterPoints(std::vector<std::vector<std::string>>* names = nullptr) const;
    void chooseStructure(Run& run);
    void numberStreams(Run& run);
    bool prepareSubtitleStages(Run& run);
    void prepareEncoders(Run& run);
    bool prepareMenu(Run& run);
    void prepareAuthoring(Run& run);
    void sendProjectDescription(Run& run);
    std::string formatEnvironment() const;
    void stopPrograms(Run& run);
    void endRun(Run& run, std::optional<int> authoringStatus);
    bool failStart(const std::string& reason);
    // Records a video's position (nullopt: its end) and reports the run's sum.
    void setProgress(const ILDVDAuthorMovie* movie, std::optional<double> seconds);

    mutable std::mutex runMutex_;
    std::unique_ptr<Run> run_;
    mutable std::mutex reportMutex_;
    std::atomic<std::size_t> peakAheadBytes_{0};
};

} // namespace mavora
