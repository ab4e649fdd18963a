#pragma once
// The wizard: six pages (videos, video settings, burning options, start, progress, what
// next) walked with Next and Prev, picture buttons on the left that jump to the first
// three pages, and the pop-up menus behind them. The window holds display state only;
// the job lives in the engine.

#include "engine/ILTimeEstimer.h"
#include "version/VersionCheck.h"
#include "wizard/RunMessages.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QShortcut;
class QSpinBox;
class QStackedWidget;
class QTimer;

namespace mavora {

class MenuMediaButtons;
class MenuPreview;

class Mavora;
class MavoraSetting;
class TFrmAbout;
class TFrmInfo;
class TFrmVideoProperties;
class TFrmNewVersionReminder;
class TFrmProperties;
class TVistaButton;
class TVistaManifest;
class VideoListModel;
class VideoListView;
struct DiscMessage;
struct DiscDialogs;

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageCount = 6;
    enum Page { VideosPage, VideoSettingsPage, BurnPage, StartPage, ProgressPage, WhatNextPage };

    // The burning page offers the engine's writers (its cdRecord's list).
    explicit TfrmMain(Mavora& engine, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Shows page n (clamped to 0-5); nothing at all when n is the current page.
    void setPage(int n);
    int page() const { return page_; }
    // Brings every control in line with the settings, the page and the burn-only flag.
    void updateControls();
    // Selects a writer (the first when none is) and fills the speed list from its speeds.
    void fillSpeeds();
    void setBurnOnly(bool flag);
    bool burnOnly() const { return burnOnly_; }
    // Burn-only mode on a folder the user picked ("Burn an existing compilation"): "Remove
    // data after burn" never removes it, so the box is off and greyed while it is chosen.
    void setPickedFolder(bool picked);
    bool pickedFolder() const { return pickedFolder_; }
    // Copies all settings into the controls and the other forms.
    void applySettings();

    // The handlers of the window, by control and event.
    void bt_nextClick();
    void bt_prevClick();
    void bt_convertClick();
    void bt_addClick();
    void bt_deleteClick();
    void bt_upClick();
    void bt_downClick();
    void it_fileinfoClick();
    // The tracks of the chosen video (or of the one double-clicked), each with a check box.
    void it_videopropertiesClick();
    void mi_burnClick();
    void mi_TVFormatClick();
    void mi_EncodingClick();
    void mi_AboutClick();
    void mi_helpClick();
    void Showlog1Click();
    void VistaButton3Click();
    void bt_ejectClick();
    void onMovieAdded();
    // Adds files the way a drop does (burn-only mode stays).
    void vst_movieDragDrop(const QStringList& paths);
    // Probes the files side by side and adds them to the list in their order. Files that are
    // in the list already are added again only if the user says so.
    void addMovies(const QStringList& paths);
    // The total length under the list, the picture rate it gives the videos and a warning
    // when that rate is too low for a good picture on a TV.
    void updateListSummary();
    // A conversion that has run this long is stopped only after the user agreed.
    int stopQuestionAfterMs = 5000;

    // Hooks of the run: the two starts. On success a start shows the progress page with
    // Next reading "Cancel"; on failure the caller shows page 2.
    virtual bool launchConversion();
    virtual bool launchBurn();
    // The run's questions and refusals as message boxes.
    DiscDialogs runDialogs();
    // Tells the window how the last burn ended: the authored folder is removed on the last
    // page only after a burn that succeeded.
    void setLastBurnSucceeded(bool succeeded) { lastBurnSucceeded_ = succeeded; }
    bool lastBurnSucceeded() const { return lastBurnSucceeded_; }
    // True while Next reads "Cancel": a run is going.
    bool runIsGoing() const;

    Mavora& engine() const { return engine_; }
    MavoraSetting& settings() const;

    // Controls, for the run handlers and for tests.
    QStackedWidget* pc_main;
    TVistaButton* bt_video;
    TVistaButton* btp_file;
    TVistaButton* bt_output;
    TVistaButton* btp_video;
    TVistaButton* bt_burn;
    TVistaButton* btp_burn;
    TVistaButton* VistaButton3;
    TVistaButton* bt_help;
    VideoListView* vst_movie;
    VideoListModel* videoList;
    TVistaButton* bt_add;
    TVistaButton* bt_delete;
    TVistaButton* bt_up;
    TVistaButton* bt_down;
    QLabel* lb_videoStandard;
    QLabel* lb_TVScreen;
    QLabel* lb_quality;
    QComboBox* cb_videoFormat;
    QComboBox* cb_TVScreen;
    QComboBox* cb_quality;
    QLabel* lb_chapters;
    QSpinBox* ed_chapterMinutes;
    QCheckBox* cb_filmSpeedUp;
    QLabel* lb_chapterMinutes;
    MenuPreview* menuPreview;
    MenuMediaButtons* menuMedia;
    QCheckBox* cb_burnEnabled;
    QLabel* lb_target;
    QComboBox* cb_burnerList;
    TVistaButton* bt_eject;
    QComboBox* cb_speeds;
    QCheckBox* cb_removeAfterBurn;
    QCheckBox* cb_ejectAfterBurn;
    QLabel* lb_diskLabel;
    QLineEdit* ed_diskLabel;
    TVistaButton* bt_convert;
    QLabel* lb_convert;
    QLabel* lb_action;
    QProgressBar* pb_encode;
    QProgressBar* pb_burn;
    QLabel* lb_time;
    QListWidget* st_message;
    QLabel* lb_listSummary;
    QLabel* lb_what;
    QRadioButton* rb_close;
    QRadioButton* rb_new;
    QRadioButton* rb_burn;
    // Next reads cancelCaption while a run is going: it then cancels the run.
    QPushButton* bt_next;
    QPushButton* bt_prev;
    static inline const QString nextCaption = QStringLiteral("&Next >");
    static inline const QString cancelCaption = QStringLiteral("Ca&ncel");
    QMenu* pm_videolist;
    QMenu* pm_video;
    QMenu* pm_burn;
    QMenu* pm_help;
    QAction* it_fileinfo;
    QAction* it_videoproperties;
    QFileDialog* od_open;
    QFileDialog* sd_burn;
    TVistaManifest* VistaTheme;
    TFrmAbout* frmAbout;
    TFrmInfo* frmInfo;
    TFrmVideoProperties* frmVideoProperties;
    TFrmProperties* frmProperties;
    TFrmNewVersionReminder* frmNewVersionReminder;

    // The filter of the add-video dialog.
    static QStringList openDialogFilters();

    // Start-up and shut-down. Where the first activation looks (tests point it elsewhere):
    // an empty tools folder or settings file means the program's own.
    struct StartUpPlaces {
        std::string toolsFolder;
        std::string settingsFile;
        VersionServer versionServer;
    };
    StartUpPlaces startUp;
    // The one-time start-up at the first activation: tools, writers, settings, callbacks,
    // version check; then the start timer checks the version once more.
    void ApplicationEventsActivate();
    bool activated() const { return activated_; }
    void t_startTimer();
    QTimer* t_start = nullptr;
    std::string settingsFile() const;

    // The whole programme's length in seconds, which progress is measured against; set
    // when a conversion starts.
    float totalSeconds() const { return totalSeconds_; }
    void setTotalSeconds(float seconds) { totalSeconds_ = seconds; }
    // The message list of the progress page, one entry per row.
    const std::vector<std::string>& messages() const { return messages_; }
    void appendMessage(const std::string& text);
    // The run log's problem in the list, now and when writing it fails during the run.
    void warnOfLogProblems();
    void clearMessages();
    // The message boxes of a run start (modal).
    void showMessage(const DiscMessage& message);
    bool askUser(const DiscMessage& message);

protected:
    // Handles the run's events (codes 1124-1136); every other event passes on untouched.
    bool event(QEvent* event) override;
    // Cancels a running conversion, waits for its end and saves the settings.
    void closeEvent(QCloseEvent* event) override;

private:
    void handleRunMessage(const WindowMessage& message);
    void encodeProgress(float seconds);
    void conversionDone(const WindowMessage& message);
    void conversionCancelled();
    void discReady(const WindowMessage& message);
    void burnLine(const std::string& line);
    void runDone(const WindowMessage& message);
    void volumeChanged(const std::string& device);
    // Ends a run whose stage failed, with the reason in the list and the log.
    void failRun(const std::string& reason);
    // Tells, once, that a stop asked for during the burn could not stop it.
    void reportLateStop();
    // The progress page once a run is over: the heading, Next, no remaining time.
    void endRunDisplay(const QString& action);
    void showVersionReminder(VersionCheckPoint point);

    QShortcut* speedKey_ = nullptr;
    ILTimeEstimer estimator_;
    float totalSeconds_ = 0.0f;
    std::vector<std::string> messages_;
    bool activated_ = false;
    std::unique_ptr<RunBridge> bridge_ = std::make_unique<RunBridge>(this);

    void buildLeftColumn();
    void giveKeys();
    void orderTabs();
    void buildPages();
    void buildVideosPage(QWidget* page);
    void buildVideoSettingsPage(QWidget* page);
    void buildBurnPage(QWidget* page);
    void buildStartPage(QWidget* page);
    void buildProgressPage(QWidget* page);
    void buildWhatNextPage(QWidget* page);
    void buildMenus();
    void buildDialogs();
    void connectHandlers();
    void popUnder(QMenu* menu, QWidget* button);
    void pc_mainResize();
    void showProperties(int page);
    void goNextIfFolderOrVideos(int next);
    void finishWhatNext();
    // Before a conversion starts: a list holding a file that is no readable video is
    // refused, naming each such file, and the list is shown. True when refused.
    bool refuseInvalidVideos();
    // Asks before a conversion that has run a while is stopped; true to stop it.
    bool confirmStop();
    // Cancels the run if the user agrees.
    void cancelRunOnRequest();
    void cb_speedsChange();
    void cb_burnEnabledClick();
    int writerCount() const;

    Mavora& engine_;
    QWidget* client_;
    int page_ = 0;
    bool burnOnly_ = false;
    bool lastBurnSucceeded_ = false;
    bool pickedFolder_ = false;
    bool cancelRequested_ = false;
    // The user asked to stop once the conversion was over: the disc was being written, which
    // cannot be stopped. Said when the run ends.
    bool stopCameTooLate_ = false;
    bool fillingSpeeds_ = false;
    QElapsedTimer runClock_;
};

} // namespace mavora
