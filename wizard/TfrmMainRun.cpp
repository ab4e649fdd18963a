// Runs from the wizard: the disc check and the two starts, the events of a running job on
// the progress page, and the window's start-up and close.

#include "engine/BurnLines.h"
#include "engine/DiscCheck.h"
#include "engine/Mavora.h"
#include "engine/MessageFilters.h"
#include "engine/RunBanner.h"
#include "platform/Paths.h"
#include "settings/MavoraSetting.h"
#include "wizard/ShellOpen.h"
#include "wizard/TfrmMain.h"
#include "wizard/VideoListView.h"
#include "wizard/dialogs/TFrmNewVersionReminder.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace mavora {

namespace {

const QString titleAtWork = QStringLiteral("Mavora Zere");
// This text and burningText are also compared with the label in conversionDone and discReady,
// which rewrite the label only when it shows something else.
const QString formatingText = QStringLiteral("Formating...");
const QString burningText = QStringLiteral("Burning...");
const QString terminatedText = QStringLiteral("Operations terminated. Click Next to continue.");
const QString cancelledText = QStringLiteral("Operations cancelled. Click Next to continue.");
const QString failedText = QStringLiteral("Operations failed. Click Next to continue.");
const char* const cancelledMessage = "You cancelled the conversion.";
const char* const lateStopMessage = "The disc was already being written; it was finished.";

QMessageBox::Icon boxIcon(unsigned flags) {
    // Only bits 4 to 7 choose the icon. A value with none of the three known codes there, zero
    // included, gets the information icon.
    switch (flags & 0xF0) {
    case iconError:
        return QMessageBox::Critical;
    case iconQuestion:
        return QMessageBox::Question;
    case iconWarning:
        return QMessageBox::Warning;
    default:
        return QMessageBox::Information;
    }
}

} // namespace

// ---- Message boxes -------------------------------------------------------------------

void TfrmMain::showMessage(const DiscMessage& message) {
    QMessageBox box(boxIcon(message.flags), QString::fromStdString(message.caption),
                    QString::fromStdString(message.text), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("runMessageBox"));
    box.exec();
}

// Returns true only for OK. Escape or closing the box counts as Cancel, so a question left
// unanswered is a refusal.
bool TfrmMain::askUser(const DiscMessage& message) {
    QMessageBox box(boxIcon(message.flags), QString::fromStdString(message.caption),
                    QString::fromStdString(message.text), QMessageBox::Ok | QMessageBox::Cancel,
                    this);
    box.setObjectName(QStringLiteral("runMessageBox"));
    // Enter presses the default button, so a message flagged defaultCancel needs a deliberate
    // choice of OK.
    box.setDefaultButton((message.flags & defaultCancel) ? QMessageBox::Cancel : QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

// ---- Run start and disc check --------------------------------------------------------

DiscDialogs TfrmMain::runDialogs() {
    // Both functions hold the bare window pointer, so they may be called only while this window
    // exists.
    return {[this](const DiscMessage& m) { showMessage(m); },
            [this](const DiscMessage& m) { return askUser(m); }};
}

// Returns false when the preparation is refused. By then the page, the label, burnOnly_ and
// pickedFolder_ have already changed, while the bars, the message list, the clock and the Cancel
// caption are still as they were.
bool TfrmMain::launchConversion() {
    setPage(ProgressPage);
    // Left over from an earlier burn, a true value would make discReady and runDone treat this run
    // as one that burns, even with burning switched off in the settings.
    burnOnly_ = false;
    pickedFolder_ = false; // the run makes its own folder
    writeConversionBanner(engine_.log);
    lb_action->setText(QStringLiteral("Encoding..."));
    if (!engine_.prepareConversion(runDialogs(), settings().burnEnabled))
        return false;
    bt_next->setText(cancelCaption);
    const double total = engine_.totalDuration();
    // The bar counts whole seconds of video, the unit encodeProgress reports in: a total of 5400.7
    // gives a range of 0 to 5400. A total under one second gives 0 to 0, which Qt draws as a busy
    // bar.
    pb_encode->setRange(0, static_cast<int>(total));
    pb_encode->setValue(0);
    pb_encode->setEnabled(true);
    pb_burn->setRange(0, 100);
    pb_burn->setValue(0);
    pb_burn->setEnabled(true);
    clearMessages();
    // Comes after clearMessages, which would otherwise wipe the warning from the list at once.
    warnOfLogProblems();
    lb_time->clear();
    // The marks of the previous run are cleared before the new one starts, because the event
    // handlers read them. A cancelRequested_ still true would keep the encoder's lines out of the
    // list, and a stopCameTooLate_ still true would report a stop nobody asked for.
    cancelRequested_ = false;
    stopCameTooLate_ = false;
    lastBurnSucceeded_ = false;
    totalSeconds_ = static_cast<float>(total);
    runClock_.start();
    // A run that cannot start reports its failure through the events like any other end.
    engine_.startConversion();
    return true;
}

// Burns without converting first. It sets up the same page as launchConversion, but the encoding
// bar is disabled and the run clock is left invalid. The burn itself is not started here:
// discReady does that when the disc is reported ready.
bool TfrmMain::launchBurn() {
    setPage(ProgressPage);
    burnOnly_ = true;
    writeBurnBanner(engine_.log);
    lb_action->setText(burningText);
    if (!engine_.prepareBurn(runDialogs()))
        return false;
    bt_next->setText(cancelCaption);
    pb_encode->setRange(0, static_cast<int>(engine_.totalDuration()));
    pb_encode->setValue(0);
    pb_encode->setEnabled(false);
    pb_burn->setRange(0, 100);
    pb_burn->setValue(0);
    pb_burn->setEnabled(true);
    clearMessages();
    warnOfLogProblems();
    lb_time->clear();
    stopCameTooLate_ = false;
    lastBurnSucceeded_ = false;
    runClock_.invalidate();
    // The disc is made ready as before a burn that follows a conversion: a used rewritable
    // disc that the user agreed to erase is blanked first.
    engine_.prepareDisc();
    // Stays until discReady starts the burn and puts the burning text back, or until the run ends
    // in failure.
    lb_action->setText(formatingText);
    return true;
}

// ---- The message list ----------------------------------------------------------------

void TfrmMain::warnOfLogProblems() {
    // A problem the log already has is told now; the handler set below covers those that come
    // later in the run.
    if (!engine_.log.problem().empty())
        appendMessage("Warning : " + engine_.log.problem());
    // A disk that fills up during the run: said once, in the list (the log cannot hold it).
    engine_.log.onProblem = [this](const std::string& problem) {
        appendMessage("Warning : " + problem);
    };
}

void TfrmMain::appendMessage(const std::string& text) {
    // messages_ and the visible list hold the same lines in the same order, so text should be
    // added only here and removed only in clearMessages.
    messages_.push_back(text);
    st_message->addItem(QString::fromStdString(text));
    st_message->scrollToBottom();
}

void TfrmMain::clearMessages() {
    messages_.clear();
    st_message->clear();
}

// ---- Events of a running job ---------------------------------------------------------

bool TfrmMain::event(QEvent* event) {
    if (!isRunMessage(event->type()))
        return QWidget::event(event);
    // The type number alone does not prove the class. An event with a run type that is not a
    // WindowMessage goes to QWidget like any other.
    if (const auto* message = dynamic_cast<const WindowMessage*>(event)) {
        handleRunMessage(*message);
        return true;
    }
    return QWidget::event(event);
}

void TfrmMain::handleRunMessage(const WindowMessage& message) {
    switch (message.code()) {
    case WM_ENCODE_PROGRESS:
        encodeProgress(message.seconds());
        break;
    case WM_ENCODE_LINE:
        // The filter may drop a line altogether. For one it keeps, it gives two texts, one for the
        // log and one for the list.
        if (const auto filtered = filterEncoderLine(message.text())) {
            engine_.log.write(filtered->logged);
            // What the programs print as they are stopped on the user's word is no error
            // of theirs: the log keeps it, the list says "cancelled" instead.
            if (!cancelRequested_)
                appendMessage(filtered->shown);
        }
        break;
    case WM_ENCODE_DONE:
        conversionDone(message);
        break;
    case WM_ENCODE_CANCELLED:
        conversionCancelled();
        break;
    case WM_MEDIA_LINE:
        if (const auto filtered = filterDiscLine(message.text())) {
            appendMessage(filtered->shown);
            engine_.log.write(filtered->logged);
        }
        break;
    case WM_MEDIA_READY:
        discReady(message);
        break;
    case WM_BURN_LINE:
        burnLine(message.text());
        break;
    case WM_RUN_DONE:
        runDone(message);
        break;
    case WM_VOLUME_ARRIVAL:
    case WM_VOLUME_REMOVAL:
        volumeChanged(message.text());
        break;
    }
}

// Updates the bar, the time label and the window title from the seconds of video encoded so far.
// With a total of 200, a report of 50 seconds puts the bar at 50, gives the estimator 0.25 and
// titles the window with 25%.
void TfrmMain::encodeProgress(float seconds) {
    const float total = totalSeconds_;
    QString remaining;
    if (!estimator_.active()) {
        // The report that starts the estimator gives no estimate, so the time label is blank until
        // the next one.
        estimator_.start();
    } else if (total > 0.0f) {
        estimator_.addProgress(static_cast<double>(seconds / total));
        remaining = QString::fromStdString(remainingTimeText(estimator_.remainingSeconds()));
    }
    pb_encode->setValue(static_cast<int>(seconds));
    lb_time->setText(remaining);
    // A total of zero would mean dividing by zero, so the title then stays at 0%.
    const int percent = total > 0.0f ? static_cast<int>(100.0f * seconds / total) : 0;
    setWindowTitle(titleAtWork + QLatin1Char(' ') + QString::number(percent) + QLatin1Char('%'));
    update();
}

// Decides how a run goes on after encoding. With burning enabled, the disc is prepared and the run
// continues in discReady and then runDone; without it, a WM_RUN_DONE event is posted so that
// runDone closes the run. The Cancel caption stays until endRunDisplay.
void TfrmMain::conversionDone(const WindowMessage& message) {
    estimator_.stop();
    if (!message.succeeded()) {
        failRun(message.text());
        return;
    }
    appendMessage("Convertion terminated");
    setWindowTitle(titleAtWork);
    update();
    // Qt's queue owns the posted event and deletes it, so it must be made with new. Its text is
    // not displayed, since runDone uses the text only on failure.
    if (settings().burnEnabled) {
        engine_.prepareDisc();
        if (lb_action->text() != formatingText)
            lb_action->setText(formatingText);
    } else {
        // A conversion without burning ends through the same event as a burn.
        QCoreApplication::postEvent(this,
                                    new WindowMessage(WM_RUN_DONE, "Operation successfull!", true));
    }
}

void TfrmMain::conversionCancelled() {
    estimator_.stop();
    setWindowTitle(titleAtWork);
    // The programs' last lines tell of their stop; the list says why in words.
    appendMessage(cancelledMessage);
    engine_.log.write(cancelledMessage);
    endRunDisplay(cancelledText);
}

// The common last step of a finished, failed or cancelled run. It does not touch the window title,
// so each caller resets that itself.
void TfrmMain::endRunDisplay(const QString& action) {
    runClock_.invalidate();
    lb_time->clear();
    lb_action->setText(action);
    bt_next->setText(nextCaption);
    // "Click Next to continue": Enter does.
    bt_next->setFocus();
    update();
}

void TfrmMain::discReady(const WindowMessage& message) {
    if (!message.succeeded()) {
        // Told before failRun, so that the note on the late stop stands above the reasons for the
        // failure.
        reportLateStop();
        // A disc that could not be blanked is not written.
        failRun(message.text());
        return;
    }
    if (settings().burnEnabled || burnOnly_) {
        engine_.burn();
        if (lb_action->text() != burningText)
            lb_action->setText(burningText);
    }
}

void TfrmMain::burnLine(const std::string& line) {
    // The bar's maximum is passed in so that the position that comes back fits its range. Only
    // lines classed as messages reach the log and the list.
    const BurnLineEffect effect = burnLineEffect(line, pb_burn->maximum());
    switch (effect.kind) {
    case BurnLineEffect::progress:
        pb_burn->setValue(effect.barPosition);
        break;
    case BurnLineEffect::fixating:
        // Fills the bar even if the last progress line stopped short of the end.
        pb_burn->setValue(pb_burn->maximum());
        lb_action->setText(QStringLiteral("Fixating..."));
        break;
    case BurnLineEffect::message:
        engine_.log.write(line);
        appendMessage(line);
        break;
    case BurnLineEffect::hidden:
        break;
    }
}

void TfrmMain::runDone(const WindowMessage& message) {
    // A burn-only run burns whatever the Burn box of the settings says.
    const bool burned = settings().burnEnabled || burnOnly_;
    // A conversion without burning leaves this at the false set by launchConversion, so success
    // here always means a burn that succeeded.
    if (burned)
        lastBurnSucceeded_ = message.succeeded();
    reportLateStop();
    if (!message.succeeded()) {
        failRun(message.text());
        return;
    }
    if (burned) {
        ILBurner drive;
        // The drive is looked up only when ejecting is wanted, and chosenBurner fills it in. If no
        // burner is found, nothing is ejected and the run still ends as a success.
        if (settings().eject && engine_.chosenBurner(drive))
            engine_.cdRecord.ejectDisc(drive);
        appendMessage("Birn finished");
    }
    setWindowTitle(titleAtWork);
    endRunDisplay(terminatedText);
}

void TfrmMain::reportLateStop() {
    if (!stopCameTooLate_)
        return;
    // Cleared at once, because discReady and runDone both call this and one stop should be
    // reported once.
    stopCameTooLate_ = false;
    appendMessage(lateStopMessage);
    engine_.log.write(lateStopMessage);
}

void TfrmMain::failRun(const std::string& reason) {
    // The first cause on the first line, the failures that followed from it after it: one
    // message each.
    for (size_t start = 0; start < reason.size();) {
        // When no newline is left, find returns npos, the largest size_t, and min turns it into
        // the text's length. For "disc full\n\nburn failed" the ends are 9, 10 and 22: two
        // messages, with the empty line between them skipped. An empty reason adds no message, but
        // the run display is still ended.
        const size_t end = std::min(reason.find('\n', start), reason.size());
        if (end > start) {
            appendMessage(reason.substr(start, end - start));
            engine_.log.write(reason.substr(start, end - start));
        }
        start = end + 1;
    }
    setWindowTitle(titleAtWork);
    endRunDisplay(failedText);
}

void TfrmMain::volumeChanged(const std::string& device) {
    const int writer = cb_burnerList->currentIndex();
    // Rules out both an empty selection, which Qt gives as -1, and entries past the writers, since
    // the index goes straight into the burners vector.
    if (writer < 0 || writer >= writerCount())
        return;
    ILBurner drive = engine_.cdRecord.burners[static_cast<size_t>(writer)];
    // An empty device name is refused first, as it would otherwise equal the letter of a drive
    // that has none.
    if (device.empty() || drive.driveLetter != device)
        return;
    engine_.cdRecord.querySpeeds(drive);
    fillSpeeds();
}

// ---- Start-up and close --------------------------------------------------------------

std::string TfrmMain::settingsFile() const {
    // Loading at activation and saving at close both ask here, so a path given at start-up is used
    // for both.
    return startUp.settingsFile.empty() ? settingsFilePath() : startUp.settingsFile;
}

void TfrmMain::ApplicationEventsActivate() {
    if (activated_)
        return;
    // Set before the work below, which opens modal boxes. Those run their own event loop, and the
    // window can be activated again when they close; without the mark the start-up would run a
    // second time.
    activated_ = true;
    bridge_->watchMedia();
    setBurnOnly(false);
    engine_.setToolsFolder(startUp.toolsFolder.empty() ? defaultToolsFolder()
                                                       : startUp.toolsFolder);
    engine_.cdRecord.discover();
    setPage(VideosPage);
    const std::string settingsWarning = engine_.loadSettings(settingsFile());
    applySettings();
    if (!settingsWarning.empty()) {
        engine_.log.write(settingsWarning);
        showMessage({settingsWarning, "Settings.", iconWarning});
    }
    installForwarders(engine_, bridge_->poster());
    showVersionReminder(VersionCheckPoint::firstActivation);
    vst_movie->viewport()->update();
    t_start = new QTimer(this);
    t_start->setSingleShot(true);
    t_start->setInterval(10);
    connect(t_start, &QTimer::timeout, this, &TfrmMain::t_startTimer);
    // The timer can fire only once control is back in the event loop, so the deferred version
    // check runs after this start-up has finished. The window is the timer's parent and deletes
    // it.
    t_start->start();
}

void TfrmMain::t_startTimer() {
    t_start->stop();
    showVersionReminder(VersionCheckPoint::deferredStart);
}

void TfrmMain::showVersionReminder(VersionCheckPoint point) {
    const NewVersionCheck check = checkForNewVersion(settings(), point, startUp.versionServer);
    if (!check.reminderDue)
        return;
    frmNewVersionReminder->applyLook(settings());
    const int answer = frmNewVersionReminder->exec();
    // The home page opens only if the user says Yes and the check allows it; any other answer just
    // closes the reminder.
    if (answer == TFrmNewVersionReminder::resultYes && check.openHomePageOnYes)
        openDocument(homePageUrl(), this);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Refusing the confirmation keeps the window open and the run untouched.
    if (runIsGoing() && !confirmStop()) {
        event->ignore();
        return;
    }
    // Asked again because the run may have ended by itself while the confirmation was open; then
    // there is nothing to stop.
    if (runIsGoing()) {
        cancelRequested_ = true;
        // The conversion's programs are stopped before the window goes; a burn cannot be
        // stopped and ends on its own.
        engine_.cancel();
        // Blocks the window until the conversion has ended, so the cancel has to come first.
        engine_.waitForConversion();
    }
    // Settings that were never loaded are not written over the user's file.
    if (activated_)
        engine_.saveSettings(settingsFile());
    event->accept();
}

} // namespace mavora
