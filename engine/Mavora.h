#pragma once
// The job engine: the settings, the ordered list of videos, the output folder, the disc
// label, the run log, and the runs with their callback slots. Every operation is called on
// one thread (the window's, or the command line's main thread); the callbacks come on
// worker threads unless said otherwise.

#include "authoring/ILDVDAuthor.h"
#include "authoring/ILLog.h"
#include "burning/ILCDRecord.h"
#include "engine/DiscCheck.h"
#include "settings/MavoraSetting.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mavora {

class Compilation;

class Mavora {
public:
    // Opens the run log in the folder "pellund/Mavora" of the user's state folder.
    explicit Mavora(const std::string& logTitle = {});
    virtual ~Mavora();
    Mavora(const Mavora&) = delete;
    Mavora& operator=(const Mavora&) = delete;

    // Empties the list and the disc label; the output folder and the settings stay.
    virtual void reset();
    // Probes the file and appends it, readable or not (duration 0 marks an unreadable file).
    virtual void addMovie(const std::string& path);
    // Probes the files side by side and adds them in their order, each announced by
    // onMovieAdded; those not probed when `stop` became true are left out. Returns how
    // many were added.
    size_t addMovies(const std::vector<std::string>& paths,
                     const std::atomic<bool>* stop = nullptr);
    virtual void removeMovie(size_t index);
    virtual void moveMovie(size_t target, size_t source);

    // Converts the list into the output folder; false when the run could not start (its
    // end has been reported already).
    virtual bool startConversion();
    // Cancels a running conversion: its programs are ended and the run ends with
    // onConversionCancelled.
    virtual void cancel();
    // Blocks until the conversion has ended and its threads are gone.
    void waitForConversion();
    bool conversionRunning() const { return author.running(); }

    std::string moviePath(size_t index) const { return author.moviePath(index); }
    const ILDVDAuthorMovie& movie(size_t index) const { return author.movie(index); }
    // The title the menu gives video `index`; an empty one gives the file's own back. Nothing
    // else of the disc changes.
    void setMovieTitle(size_t index, std::string title) {
        author.setMovieTitle(index, std::move(title));
    }
    size_t movieCount() const { return author.movieCount(); }
    double totalDuration() const { return author.totalDuration(); }
    // The first video of the list whose encoding has not ended (the last one once all
    // have): the video a conversion is busy with, while the next may be encoded beside it.
    size_t encodingVideo() const { return author.encodingVideo(); }
    bool isTotalDurationZero() const { return totalDuration() == 0.0; }

    // The preparation of a run, the same for every front end; the dialogs ask and tell.
    // A conversion into `folder` (empty: the default folder of the first video in the
    // working folder): the videos are regular files, the disc label fits, the folder is
    // locked for the run, a folder that holds data is replaced only if it is a DVD folder
    // and the user agrees, and with `burn` the disc is checked. Sets the output folder; false
    // when the run must not start (the reason has been told).
    bool prepareConversion(const DiscDialogs& dialogs, bool burn, const std::string& folder = {});
    // The videos of the list that could not be read (no duration), each named by its path,
    // in one refusal; empty when every video can be read.
    std::string invalidVideosProblem() const;
    // A burn of the output folder alone: it exists, the label fits, the folder is locked,
    // the disc is usable and the folder fits on it.
    bool prepareBurn(const DiscDialogs& dialogs);
    // The run is over: the folder's lock goes. A folder that a failed or cancelled
    // conversion made is removed when the conversion ends.
    void endRun();
    // After a successful burn: removes the output folder if it is a DVD folder inside the
    // working folder. Empty, or why it stays.
    std::string removeBurnedFolder();

    // Inspects the medium in the writer at burnerIndex and blanks a used rewritable disc
    // other than a DVD+RW; ends with onDiscReady (at once when no blanking is needed).
    virtual void prepareDisc();
    // Writes the output folder with the disc label to the disc in the writer at
    // burnerIndex; returns once its programs run and ends with onBurnFinished.
    virtual void burn();
    // While a burn runs: true once its image reaches the writer; from then on it runs to its
    // end. Any thread may ask.
    bool burnWriting() const;
    // Stops a burn whose writing has not begun (it ends with onBurnFinished); false, and
    // nothing done, once it has begun. Any thread may call it.
    bool stopBurn();
    // A copy of the writer at burnerIndex; false when the index lies outside the list. The
    // disc image writer's copy carries this run's image file.
    bool chosenBurner(ILBurner& drive) const;
    // The image file the disc image writer writes in this run: the one set with
    // setImageFile, else the first free "<name>.iso", "<name> (2).iso" ... in the working
    // folder, <name> being the disc label (as a file name can hold it) or, without a label,
    // the output folder's name. Chosen once and kept until burn() starts
    // writing, so that the checks, the blanking and the write all see the same disc; the
    // next run chooses again and never writes over an earlier image.
    std::string imageFile() const;
    // An image file of the user's choice (empty: choose one as above).
    void setImageFile(const std::string& path) { imageFile_ = path; }

    // Empty, or a warning that the file was set aside (MavoraSetting::load).
    std::string loadSettings(const std::string& path) { return settings.load(path); }
    bool saveSettings(const std::string& path) const { return settings.save(path); }
    virtual void setToolsFolder(const std::string& folder);
    const std::string& toolsFolder() const { return toolsFolder_; }
    std::string outputFolder() const { return author.outputFolder; }
    void setOutputFolder(const std::string& path) { author.outputFolder = path; }
    std::string discLabel() const { return discLabel_; }
    void setDiscLabel(const std::string& text) { discLabel_ = text; }

    MavoraSetting settings;
    ILDVDAuthor author;
    ILLog log;
    // The DVD writers, found by cdRecord.discover().
    ILCDRecord cdRecord;

    // Called on the calling thread after each addMovie, with a null sender.
    std::function<void(void* sender)> onMovieAdded;
    std::function<void(bool ok, std::string text)> onConversionFinished;
    std::function<void(std::string text)> onConversionCancelled;
    std::function<void(std::string line)> onEncoderLine;
    std::function<void(double seconds)> onEncodeProgress;
    std::function<void(int ok, std::string text)> onDiscReady;
    std::function<void(std::string line)> onDiscLine;
    std::function<void(int ok, std::string text)> onBurnFinished;
    std::function<void(std::string line)> onBurnLine;

private:
    // On the runner's thread at the end of a conversion, before the front end hears of it:
    // a run that succeeded puts its folder in place. Empty, or why that failed.
    std::string conversionEnded(bool succeeded);

    std::unique_ptr<Compilation> compilation_;
    mutable std::mutex burnMutex_;
    std::weak_ptr<BurnUnderway> burn_;
    std::string discLabel_;
    std::string toolsFolder_;
    std::string imageFile_;
    // The image file chosen for this run and what it was chosen for (working and output
    // folder): a cache of imageFile(), hence mutable.
    mutable std::string chosenImage_;
    mutable std::string chosenImageFor_;
};

} // namespace mavora
