// The page state machine of the wizard and the handlers of its controls.

#include "authoring/EncoderParameters.h"
#include "authoring/MovieRowTexts.h"
#include "burning/ImageWriterAddress.h"
#include "engine/Compilation.h"
#include "engine/DiscCheck.h"
#include "engine/Mavora.h"
#include "platform/Paths.h"
#include "wizard/MenuMediaButtons.h"
#include "wizard/MenuPreview.h"
#include "wizard/ShellOpen.h"
#include "wizard/SpeedList.h"
#include "wizard/TfrmMain.h"
#include "wizard/VideoListModel.h"
#include "wizard/VideoListView.h"
#include "wizard/dialogs/TFrmAbout.h"
#include "wizard/dialogs/TFrmInfo.h"
#include "wizard/dialogs/TFrmNewVersionReminder.h"
#include "wizard/dialogs/TFrmProperties.h"
#include "wizard/dialogs/TFrmVideoProperties.h"
#include "wizard/look/TVistaButton.h"
#include "wizard/look/TVistaManifest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>

namespace mavora {

namespace {

// Below this video rate a DVD's picture looks soft and blocky on a TV.
constexpr std::int64_t lowestGoodTvRateKilobits = 3000;

} // namespace

// Needs every control, menu and dialog to exist already, and may run once only: a second call
// would connect each handler twice, so that one click on Add would open the file dialog two times.
void TfrmMain::connectHandlers() {
    connect(bt_next, &QPushButton::clicked, this, &TfrmMain::bt_nextClick);
    connect(bt_prev, &QPushButton::clicked, this, &TfrmMain::bt_prevClick);
    connect(bt_convert, &TVistaButton::clicked, this, &TfrmMain::bt_convertClick);

    // Left column: a press jumps to the page, a click on a small button pops its menu up.
    connect(bt_video, &TVistaButton::mouseDown, this, [this] { setPage(VideosPage); });
    connect(btp_file, &TVistaButton::mouseDown, this, [this] { setPage(VideosPage); });
    connect(bt_output, &TVistaButton::mouseDown, this, [this] { setPage(VideoSettingsPage); });
    connect(btp_video, &TVistaButton::mouseDown, this, [this] { setPage(VideoSettingsPage); });
    connect(bt_burn, &TVistaButton::mouseDown, this, [this] { setPage(BurnPage); });
    connect(btp_burn, &TVistaButton::mouseDown, this, [this] { setPage(BurnPage); });
    // The press has already shown the button's page through mouseDown when the click arrives, so
    // the menu opens over the page it belongs to.
    connect(btp_file, &TVistaButton::clicked, this, [this] { popUnder(pm_videolist, btp_file); });
    // A double-click on a detail row under a video is left alone here; only the video rows open
    // the track list.
    connect(vst_movie, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (videoList->isVideoRow(index))
            it_videopropertiesClick();
    });
    connect(btp_video, &TVistaButton::clicked, this, [this] { popUnder(pm_video, btp_video); });
    connect(btp_burn, &TVistaButton::clicked, this, [this] { popUnder(pm_burn, btp_burn); });
    connect(bt_help, &TVistaButton::clicked, this, [this] { popUnder(pm_help, bt_help); });
    connect(VistaButton3, &TVistaButton::clicked, this, &TfrmMain::VistaButton3Click);

    // The video list.
    connect(bt_add, &TVistaButton::clicked, this, &TfrmMain::bt_addClick);
    connect(bt_delete, &TVistaButton::clicked, this, &TfrmMain::bt_deleteClick);
    connect(bt_up, &TVistaButton::clicked, this, &TfrmMain::bt_upClick);
    connect(bt_down, &TVistaButton::clicked, this, &TfrmMain::bt_downClick);
    connect(vst_movie, &VideoListView::deletePressed, this, &TfrmMain::bt_deleteClick);
    connect(vst_movie, &VideoListView::moveUpPressed, this, &TfrmMain::bt_upClick);
    connect(vst_movie, &VideoListView::moveDownPressed, this, &TfrmMain::bt_downClick);
    // Ctrl+O and Insert add videos from every page but the running one.
    for (const QKeySequence& keys :
         {QKeySequence(QKeySequence::Open), QKeySequence(Qt::Key_Insert)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] {
            // A run is on show here, or has just ended: the list it works from stays as it is.
            if (page_ == ProgressPage)
                return;
            // The list is shown before the dialog opens, so what is added can be seen. Coming from
            // another page this also ends burn-only mode, even if the user then closes the dialog
            // without a choice.
            setPage(VideosPage);
            bt_addClick();
        });
    connect(vst_movie, &VideoListView::emptyListClicked, this, &TfrmMain::bt_addClick);
    connect(vst_movie, &VideoListView::filesDropped, this, &TfrmMain::vst_movieDragDrop);
    // The view reports the position in coordinates of its viewport, not of its frame, so the
    // viewport does the mapping.
    connect(vst_movie, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        pm_videolist->popup(vst_movie->viewport()->mapToGlobal(at));
    });
    // The engine keeps a callback that points at this window, so it must not call it once the
    // window is gone. The argument is ignored: onMovieAdded looks at the last movie of the engine
    // instead.
    engine_.onMovieAdded = [this](void*) { onMovieAdded(); };

    // Settings: `activated` and `clicked` come from the user only, as the handlers expect.
    connect(cb_videoFormat, &QComboBox::activated, this, [this](int index) {
        // The settings hold the position in the combo box, so the order of its entries is part of
        // the stored value. The same goes for the screen format and the quality below.
        settings().videoFormat = static_cast<std::uint8_t>(index);
        updateListSummary(); // a film sped up onto PAL makes the disc shorter
    });
    connect(cb_TVScreen, &QComboBox::activated, this,
            [this](int index) { settings().screenFormat = static_cast<std::uint8_t>(index); });
    connect(cb_quality, &QComboBox::activated, this,
            [this](int index) { settings().quality = static_cast<std::uint8_t>(index); });
    // Unlike the signals around it, valueChanged also fires when updateControls sets the box. It
    // then writes back the value the box took, which is the setting itself as long as that lies
    // within the box's range.
    connect(ed_chapterMinutes, &QSpinBox::valueChanged, this,
            [this](int minutes) { settings().chapterMinutes = minutes; });
    connect(cb_filmSpeedUp, &QCheckBox::clicked, this, [this](bool ticked) {
        settings().filmSpeedUp = ticked;
        updateListSummary(); // the disc's length, and so its rate, follows the choice
    });
    // A new writer brings its own speeds, and fillSpeeds also stores the choice as burnerIndex.
    connect(cb_burnerList, &QComboBox::activated, this, &TfrmMain::fillSpeeds);
    connect(cb_speeds, &QComboBox::activated, this, &TfrmMain::cb_speedsChange);
    connect(cb_burnEnabled, &QCheckBox::clicked, this, &TfrmMain::cb_burnEnabledClick);
    connect(cb_removeAfterBurn, &QCheckBox::clicked, this, [this](bool ticked) {
        settings().removeFiles = ticked;
        updateControls();
    });
    connect(cb_ejectAfterBurn, &QCheckBox::clicked, this, [this](bool ticked) {
        settings().eject = ticked;
        updateControls();
    });
    // A disc label holds at most 32 bytes: the field takes no more (a letter such as 'é'
    // takes two).
    ed_diskLabel->setMaxLength(static_cast<int>(maxDiscLabelBytes));
    // setMaxLength counts characters, not bytes, so the byte limit is enforced here. Twenty 'é'
    // pass the field's limit of 32 but take 40 bytes; they are cut from the end until 16 letters,
    // 32 bytes, are left.
    connect(ed_diskLabel, &QLineEdit::textChanged, this, [this](const QString& text) {
        QString fitting = text;
        while (static_cast<size_t>(fitting.toUtf8().size()) > maxDiscLabelBytes)
            fitting.chop(1);
        if (fitting != text) {
            // setText fires this handler again with the shortened text, and that second pass hands
            // the label to the engine. Without the return the engine would be given the long text
            // afterwards.
            ed_diskLabel->setText(fitting);
            return;
        }
        engine_.setDiscLabel(text.toStdString());
    });
    connect(bt_eject, &TVistaButton::clicked, this, &TfrmMain::bt_ejectClick);
    // The caption of Next on the last page depends on the ticked choice, and updateControls is
    // what sets it.
    for (QRadioButton* choice : {rb_close, rb_new, rb_burn})
        connect(choice, &QRadioButton::toggled, this, [this] { updateControls(); });
}

// Changes page_ first and then brings all else in line with it. Out-of-range numbers are clamped,
// so -1 gives page 0 and 9 gives page 5. Asking for the current page returns before
// updateControls, so a caller that changed something else has to call that itself.
void TfrmMain::setPage(int n) {
    if (n == page_)
        return;
    // Must be read before the stack switches: hiding the old page takes the focus away from its
    // controls, and the answer would be lost.
    const bool focusWasOnPage = pc_main->isAncestorOf(focusWidget());
    page_ = std::clamp(n, 0, pageCount - 1);
    // Comes before updateControls, which reads the burn-only flag for the captions and the greyed
    // controls.
    if (page_ <= VideoSettingsPage)
        setBurnOnly(false); // back on the list or the video settings: the next run converts
    pc_main->setCurrentIndex(page_);
    // On the start, progress and last pages none of the three picture buttons is checked.
    bt_video->SetChecked(page_ == VideosPage);
    bt_output->SetChecked(page_ == VideoSettingsPage);
    bt_burn->SetChecked(page_ == BurnPage);
    updateControls();
    // Focus on the page that left goes to Next, not to the new page's first field, so that
    // Enter goes on through the wizard.
    if (focusWasOnPage || !focusWidget())
        bt_next->setFocus(Qt::OtherFocusReason);
}

// Carries state one way, from the settings and the engine to the controls; the handlers carry it
// back. Most of those listen to signals that only the user triggers, so setting a control here
// does not call them. cb_burnEnabled is not touched: setBurnOnly and applySettings look after it.
void TfrmMain::updateControls() {
    const MavoraSetting& s = settings();
    // A stored number beyond the entries shows an empty choice, index -1, and leaves the setting
    // as it is. With two entries, 0 and 1 are shown and 2 is not.
    cb_videoFormat->setCurrentIndex(s.videoFormat < cb_videoFormat->count() ? s.videoFormat : -1);
    cb_TVScreen->setCurrentIndex(s.screenFormat < cb_TVScreen->count() ? s.screenFormat : -1);
    cb_quality->setCurrentIndex(s.quality < cb_quality->count() ? s.quality : -1);
    ed_chapterMinutes->setValue(s.chapterMinutes);
    cb_filmSpeedUp->setChecked(s.filmSpeedUp);
    menuPreview->update();
    menuMedia->update();

    // Burn-only mode needs the burning controls even when the setting for burning is off.
    const bool on = s.burnEnabled || burnOnly_;
    for (QWidget* control :
         std::initializer_list<QWidget*>{cb_burnerList, bt_eject, lb_target, cb_removeAfterBurn,
                                         cb_ejectAfterBurn, lb_diskLabel, ed_diskLabel})
        control->setEnabled(on);
    // A writer without speeds keeps its speed list greyed, and so does the disc image
    // writer, which has no speed and no tray: the tooltips say why.
    const int writer = cb_burnerList->currentIndex();
    // The position in the combo box is used as index into the engine's writers, which works
    // because applySettings fills the box in their order. An empty box gives -1, hence the range
    // check before the access.
    const bool imageWriter = writer >= 0 && writer < writerCount() &&
                             engine_.cdRecord.burners[writer].address == imageWriterAddress;
    const QString imageFile = QStringLiteral("The disc image writer writes an ISO image file: ");
    cb_speeds->setEnabled(on && cb_speeds->count() > 0 && !imageWriter);
    cb_speeds->setToolTip(imageWriter ? imageFile + QStringLiteral("it has no speed to choose "
                                                                   "(Alt+E)")
                                      : QStringLiteral("Burning speed (Alt+E)"));
    // Narrows what the loop above has just enabled, so it has to stay after it. The same holds for
    // the eject and remove boxes below.
    bt_eject->setEnabled(on && !imageWriter);
    bt_eject->setHint(imageWriter ? imageFile + QStringLiteral("it has no tray to open")
                                  : QStringLiteral("Click here to open and close DVD burner"));
    cb_ejectAfterBurn->setEnabled(on && !imageWriter);
    cb_ejectAfterBurn->setToolTip(imageWriter ? imageFile + QStringLiteral("it has no tray to open")
                                              : QString());
    // The big button says what it will do.
    lb_convert->setText(burnOnly_ ? QStringLiteral("Burn now!") : QStringLiteral("Convert now!"));
    bt_convert->setHint(burnOnly_ ? QStringLiteral("Burn now!!!")
                                  : QStringLiteral("Convert now!!!"));
    // A folder the user picked is never removed: the box shows it, off and greyed.
    const bool removable = !(burnOnly_ && pickedFolder_);
    cb_removeAfterBurn->setEnabled(on && removable);
    // While a picked folder is to be burned the box shows no tick, but s.removeFiles keeps its
    // value, since setChecked does not fire clicked. The user's choice is back as soon as the
    // folder is no longer the picked one.
    cb_removeAfterBurn->setChecked(removable && s.removeFiles);
    cb_removeAfterBurn->setToolTip(removable ? QString()
                                             : QStringLiteral("A folder you picked is never "
                                                              "removed; only what Mavora made."));
    updateListSummary();

    const QString label = QString::fromStdString(engine_.discLabel());
    // Written only when it differs: setText moves the cursor to the end, which would disturb
    // someone typing in the middle of the label.
    if (ed_diskLabel->text() != label)
        ed_diskLabel->setText(label);

    const bool jumpsAllowed = page_ != ProgressPage; // no page jumps while a run is shown
    for (TVistaButton* button : {bt_video, btp_file, bt_output, btp_video, bt_burn, btp_burn})
        button->setEnabled(jumpsAllowed);
    // Stays enabled on the progress page, where Prev cancels a running job just as Next does.
    bt_prev->setEnabled(page_ > 0);

    switch (page_) {
    case StartPage:
        // The letter after '&' is the Alt key of the button. It is N in Next, Convert, Burn, New
        // and Cancel, so Alt+N works through the whole wizard; only Close answers to C.
        bt_next->setText(burnOnly_ ? QStringLiteral("Bur&n") : QStringLiteral("Co&nvert"));
        break;
    case WhatNextPage:
        if (rb_new->isChecked())
            bt_next->setText(QStringLiteral("&New"));
        else if (rb_burn->isChecked())
            bt_next->setText(QStringLiteral("Bur&n"));
        else if (rb_close->isChecked())
            bt_next->setText(QStringLiteral("&Close"));
        break;
    default:
        // This also covers the progress page, and runIsGoing reads this very caption. Calling
        // updateControls there replaces "Cancel" and makes the run look over, so a start has to
        // set cancelCaption after its last call of it.
        bt_next->setText(nextCaption);
        break;
    }
}

void TfrmMain::setPickedFolder(bool picked) {
    // Call it after setBurnOnly(true): the flag has an effect only together with burn-only mode,
    // and setBurnOnly(false) clears it.
    pickedFolder_ = picked;
    updateControls();
}

void TfrmMain::setBurnOnly(bool flag) {
    // Done before the early return, so the picked folder is forgotten even if burn-only mode was
    // off already.
    if (!flag)
        pickedFolder_ = false;
    if (flag == burnOnly_)
        return;
    // The flag changes first, so that the check box's handler leaves the setting alone.
    burnOnly_ = flag;
    if (flag) {
        // The tick is for show: it tells that this run burns, while settings().burnEnabled keeps
        // the user's own choice for the return to normal mode.
        cb_burnEnabled->setChecked(true);
        cb_burnEnabled->setEnabled(false);
    } else {
        cb_burnEnabled->setEnabled(true);
        cb_burnEnabled->setChecked(settings().burnEnabled);
    }
    // Asks for a repaint only. Captions and greyed controls change in updateControls, which
    // setPage, setPickedFolder and finishWhatNext run after this method.
    update();
}

// Runs when the user picks a writer and from applySettings. It stores the writer, rebuilds the
// speed list for it and ends in updateControls, so callers need not refresh the window.
void TfrmMain::fillSpeeds() {
    if (cb_burnerList->currentIndex() < 0 && cb_burnerList->count() > 0)
        cb_burnerList->setCurrentIndex(0);
    const int writer = cb_burnerList->currentIndex();
    // With no writer in the list this stores -1, which applySettings takes as "no writer".
    settings().burnerIndex = writer;
    cb_speeds->clear();
    std::vector<int> speeds;
    if (writer >= 0 && writer < writerCount())
        for (const ILBurnerSpeed& speed : engine_.cdRecord.burners[writer].speeds)
            speeds.push_back(speed.speed);
    // Finds the entry to select from the speeds of the writer and the speed wanted so far. If it
    // returns no entries, the list stays empty and the stored speed is kept.
    const SpeedChoice choice = speedChoice(speeds, settings().burnerSpeed);
    if (!choice.entries.empty()) {
        // The speed itself goes in as item data beside the text, and cb_speedsChange reads it from
        // there.
        for (const SpeedEntry& entry : choice.entries)
            cb_speeds->addItem(QString::fromStdString(entry.text), entry.speed);
        cb_speeds->setCurrentIndex(choice.selected);
        // The list shows what the burn will use, so a speed the medium does not offer is
        // replaced by the one shown.
        settings().burnerSpeed = choice.speed;
    }
    // Whether the list and the eject controls may be used depends on the writer.
    updateControls();
}

void TfrmMain::cb_speedsChange() {
    // With nothing selected the data would convert to 0, so the stored speed is left alone.
    if (cb_speeds->currentIndex() >= 0)
        settings().burnerSpeed = cb_speeds->currentData().toInt();
    updateControls();
}

void TfrmMain::cb_burnEnabledClick() {
    // In burn-only mode the tick was set by setBurnOnly and is no choice of the user, so it must
    // not reach the settings.
    if (!burnOnly_)
        settings().burnEnabled = cb_burnEnabled->isChecked();
    updateControls();
}

// Run this after the settings or the engine's writers have changed. It rebuilds the writer list
// from scratch and hands the look on to the other forms, then leaves the rest to updateControls.
void TfrmMain::applySettings() {
    const MavoraSetting& s = settings();
    VistaTheme->SetEnabled(s.vistaTheme);
    cb_burnerList->clear();
    for (const ILBurner& writer : engine_.cdRecord.burners)
        cb_burnerList->addItem(QString::fromStdString(writer.displayName));
    if (writerCount() == 0 || s.burnerIndex < 0) {
        cb_speeds->clear();
    } else {
        // The stored index can be too high if there are fewer writers now: index 3 with two
        // writers selects 1, the last. fillSpeeds then stores that 1 in the settings.
        cb_burnerList->setCurrentIndex(std::min(s.burnerIndex, writerCount() - 1));
        fillSpeeds();
    }
    cb_burnEnabled->setChecked(burnOnly_ || s.burnEnabled);
    cb_ejectAfterBurn->setChecked(s.eject);
    cb_removeAfterBurn->setChecked(s.removeFiles);
    frmAbout->applyLook(s);
    frmInfo->applyLook(s);
    frmVideoProperties->applyLook(s);
    frmNewVersionReminder->applyLook(s);
    frmProperties->applyLook(s);
    updateControls();
}

void TfrmMain::popUnder(QMenu* menu, QWidget* button) {
    // x() and y() are relative to the button's parent, so the parent maps them to the screen. The
    // button therefore needs a parent.
    const QPoint at(button->x() + 2, button->y() + button->height());
    menu->popup(button->parentWidget()->mapToGlobal(at));
}

int TfrmMain::writerCount() const {
    return static_cast<int>(engine_.cdRecord.burners.size());
}

bool TfrmMain::runIsGoing() const {
    // The caption is itself the record of a running job; there is no separate flag. Code that
    // changes the text of Next on the progress page thereby starts or ends the run for both wizard
    // buttons and for cancelRunOnRequest.
    return bt_next->text() == cancelCaption;
}

// Lets Next leave the video settings and burning pages only when there is something to work on:
// the folder in burn-only mode, otherwise videos with some length. If the folder is missing, the
// page simply stays.
void TfrmMain::goNextIfFolderOrVideos(int next) {
    if (burnOnly_) {
        // Burning an existing folder: go on only while that folder is there.
        if (fileExists(engine_.outputFolder()))
            setPage(next);
        return;
    }
    if (engine_.isTotalDurationZero()) {
        // The user is taken to the list and straight into the file dialog, and stays on the list
        // afterwards instead of going on to the next page.
        setPage(VideosPage);
        bt_addClick();
        return;
    }
    setPage(next);
}

void TfrmMain::bt_nextClick() {
    switch (page_) {
    case VideosPage:
        if (engine_.isTotalDurationZero())
            bt_addClick();
        else
            setPage(VideoSettingsPage);
        break;
    case VideoSettingsPage:
    case BurnPage:
        // Relies on the order of the Page enum: 1 leads to the burning page, 2 to the start page.
        goNextIfFolderOrVideos(page_ + 1);
        break;
    case StartPage:
        // The refusal has already shown the list, so the page must not be changed again here.
        if (refuseInvalidVideos())
            break;
        // The start checks the disc itself, so the erase question comes once.
        if (!(burnOnly_ ? launchBurn() : launchConversion()))
            setPage(BurnPage);
        break;
    case ProgressPage:
        // The button has two meanings on this page, told apart by its caption: cancel during the
        // run, go on once it is over.
        if (runIsGoing())
            cancelRunOnRequest();
        else
            setPage(WhatNextPage);
        break;
    case WhatNextPage:
        finishWhatNext();
        break;
    default:
        break;
    }
}

void TfrmMain::bt_prevClick() {
    if (runIsGoing())
        cancelRunOnRequest();
    else
        setPage(page_ - 1);
}

bool TfrmMain::refuseInvalidVideos() {
    // Burning an existing folder does not use the list, so a bad file in it is no obstacle.
    if (burnOnly_)
        return false;
    const std::string problem = engine_.invalidVideosProblem();
    if (problem.empty())
        return false;
    showMessage({problem, "Invalid video file.", iconError});
    setPage(VideosPage); // where the file can be removed
    return true;
}

// Answers true without asking when no conversion runs, when the clock was not started, or when the
// run is shorter than the limit: at 4999 ms it stops at once, at 5000 ms it asks. The clock is
// checked for validity first because elapsed() has no defined result on one that was not started.
bool TfrmMain::confirmStop() {
    if (!engine_.conversionRunning() || !runClock_.isValid() ||
        runClock_.elapsed() < stopQuestionAfterMs)
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Stop the conversion"),
                    QStringLiteral("Stop the conversion? The work done so far is thrown away."),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("stopQuestion"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Stop"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Go on"));
    // The icons follow what the buttons do, not the Yes and No they are: the red one stops,
    // the green one goes on.
    box.button(QMessageBox::Yes)->setIcon(box.style()->standardIcon(QStyle::SP_DialogNoButton));
    box.button(QMessageBox::No)->setIcon(box.style()->standardIcon(QStyle::SP_DialogYesButton));
    // Enter on the box keeps the conversion going, so a stray key does not throw away the work.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TfrmMain::cancelRunOnRequest() {
    // The run may have ended, or gone on to the burn, while the question was open.
    if (!confirmStop() || !runIsGoing())
        return;
    if (engine_.conversionRunning()) {
        // Set before the call, so that whatever cancel() sets off already finds the request noted.
        cancelRequested_ = true;
        engine_.cancel();
    } else if (settings().burnEnabled || burnOnly_) {
        // The conversion is over and the disc is being written, so the wish is only noted, for the
        // message at the end of the run. Without a burn to come there is nothing left to stop and
        // the request is dropped.
        stopCameTooLate_ = true;
    }
}

void TfrmMain::bt_convertClick() {
    if (refuseInvalidVideos())
        return;
    const bool started = burnOnly_ ? launchBurn() : launchConversion();
    // A start that succeeded is on the progress page by then, so setPage returns at once and the
    // "Cancel" caption survives.
    setPage(started ? ProgressPage : BurnPage);
}

// Carries out the choice of the last page: first the burned folder is removed if that is due, then
// the run is ended, then the window goes where the choice leads.
void TfrmMain::finishWhatNext() {
    const MavoraSetting& s = settings();
    // "Burn" is left out because the next burn needs the same folder again.
    const bool newOrClose = rb_new->isChecked() || rb_close->isChecked();
    // The authored folder goes only once it is safely on a disc.
    const bool madeByThisProgram = !(burnOnly_ && pickedFolder_);
    // All conditions must hold: burning was on, the user wants the data removed, the last burn
    // succeeded and the folder still exists. After a failed burn the folder stays, so it can be
    // burned again.
    if (newOrClose && madeByThisProgram && (s.burnEnabled || burnOnly_) && s.removeFiles &&
        lastBurnSucceeded_ && fileExists(engine_.outputFolder())) {
        // Only a DVD folder that this program made in the working folder goes.
        if (const std::string kept = engine_.removeBurnedFolder(); !kept.empty())
            showMessage({kept, "Remove data after burn.", iconWarning});
    }
    engine_.endRun();
    if (rb_new->isChecked()) {
        videoList->resetVideos();
        // Also leaves burn-only mode, so the new list is converted.
        setPage(VideosPage);
    } else if (rb_burn->isChecked()) {
        setBurnOnly(true); // the authored folder stays the folder to burn
        setPage(BurnPage);
        updateControls();
    } else if (rb_close->isChecked()) {
        // Goes through closeEvent, which saves the settings.
        close();
    }
}

void TfrmMain::mi_burnClick() {
    sd_burn->setWindowTitle(QStringLiteral("Select the DVD folder to burn"));
    sd_burn->setDirectory(QString::fromStdString(settings().workingFolder));
    if (sd_burn->exec() == QDialog::Accepted && !sd_burn->selectedFiles().isEmpty()) {
        const QString folder = sd_burn->selectedFiles().first();
        // From here on the job is the folder, not the videos, so the list is emptied. Closing the
        // dialog without a choice leaves list, folder and mode as they were.
        videoList->resetVideos();
        engine_.setOutputFolder(folder.toStdString());
        setBurnOnly(true);
        // Comes last because its updateControls shows the new mode, folder state and label;
        // setBurnOnly alone does not refresh them.
        setPickedFolder(true);
    }
    update();
}

void TfrmMain::showProperties(int page) {
    frmProperties->showOnPage(page);
    // The form may have changed any setting, so all controls are filled again, whichever way it
    // was closed.
    applySettings();
}

void TfrmMain::mi_TVFormatClick() {
    showProperties(0);
}

void TfrmMain::mi_EncodingClick() {
    showProperties(1);
}

void TfrmMain::mi_AboutClick() {
    frmAbout->exec();
}

void TfrmMain::mi_helpClick() {
    openDocument(helpPageUrl(), this);
}

void TfrmMain::VistaButton3Click() {
    openDocument(homePageUrl(), this);
}

void TfrmMain::Showlog1Click() {
    openDocument(logFileUrl(), this);
}

void TfrmMain::bt_ejectClick() {
    const int writer = cb_burnerList->currentIndex();
    // An empty writer list gives index -1, and then the click does nothing.
    if (writer >= 0 && writer < writerCount())
        engine_.cdRecord.ejectDisc(engine_.cdRecord.burners[writer]);
}

void TfrmMain::bt_addClick() {
    if (od_open->exec() != QDialog::Accepted)
        return;
    // Done only after the dialog was accepted, so closing it keeps burn-only mode. It is needed
    // although setPage does the same, because on the videos page itself setPage returns early.
    setBurnOnly(false); // adding videos means the next run converts
    addMovies(od_open->selectedFiles());
}

void TfrmMain::vst_movieDragDrop(const QStringList& paths) {
    addMovies(paths);
}

void TfrmMain::addMovies(const QStringList& paths) {
    std::vector<std::string> listed;
    // Canonical paths are compared, so a file counts as listed even when it is named by another
    // route. The files are still added under the path that was given.
    for (size_t i = 0; i < engine_.movieCount(); ++i)
        listed.push_back(canonicalPath(engine_.moviePath(i)));
    std::vector<std::string> files;
    QStringList again;
    for (const QString& path : paths) {
        files.push_back(path.toStdString());
        if (std::find(listed.begin(), listed.end(), canonicalPath(files.back())) != listed.end())
            again << path;
    }
    if (!again.isEmpty()) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Video already in the list"),
                        (again.size() == 1 ? QStringLiteral("This video is in the list already. "
                                                            "Add it once more?\n")
                                           : QStringLiteral("These videos are in the list already. "
                                                            "Add them once more?\n")) +
                            again.join(QLatin1Char('\n')),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setObjectName(QStringLiteral("duplicateQuestion"));
        box.setDefaultButton(QMessageBox::No);
        // "No" drops just the repeated files, and the others are still added: with a.avi in the
        // list, dropping a.avi and b.avi adds only b.avi.
        if (box.exec() != QMessageBox::Yes)
            std::erase_if(files, [&](const std::string& file) {
                return again.contains(QString::fromStdString(file));
            });
    }
    // The row count before adding is the row of the first new video: with two videos listed, the
    // new ones start at row 2. The rows themselves come in through onMovieAdded.
    const int first = videoList->rowCount();
    engine_.addMovies(files);
    // The keys of the list act on what was just added.
    if (videoList->rowCount() > first) {
        vst_movie->setCurrentIndex(videoList->index(first, 0));
        vst_movie->setFocus();
    }
    updateListSummary();
}

void TfrmMain::updateListSummary() {
    const double total = engine_.discDuration();
    // Written as a negation so that a length that is not a number clears the line too, as an empty
    // list does.
    if (!(total > 0.0)) {
        lb_listSummary->clear();
        lb_listSummary->setToolTip(QString());
        return;
    }
    // The rate the conversion will give every video: the disc is shared by their total.
    const std::int64_t kilobits = videoBitRate(total, engine_.averageAudioBitRate()) / 1024;
    // The rate was divided by 1024 and cut to a whole number, so the limit lies at 3,072,000
    // bit/s: that gives 3000 and is fine, one bit less gives 2999 and is too low.
    const bool tooLow = kilobits < lowestGoodTvRateKilobits;
    QString text = QStringLiteral("Total %1 \u00b7 picture %2 Mbit/s")
                       .arg(QString::fromStdString(clockText(total)))
                       .arg(static_cast<double>(kilobits) / 1000.0, 0, 'f', 1);
    if (tooLow)
        text += QStringLiteral(", too low: looks soft on a TV");
    lb_listSummary->setText(text);
    QPalette palette = lb_listSummary->palette();
    // The normal colour is set explicitly, otherwise the warning colour would stay after videos
    // were removed.
    palette.setColor(QPalette::WindowText, tooLow ? QColor(0xB0, 0x30, 0x00) : QColor(Qt::black));
    lb_listSummary->setPalette(palette);
    lb_listSummary->setToolTip(
        tooLow
            ? QStringLiteral("All videos share the disc: the longer their total, the lower the "
                             "picture rate. Below %1 Mbit/s the picture looks soft and blocky on "
                             "a TV; fewer videos on this disc look better.")
                  .arg(lowestGoodTvRateKilobits / 1000.0, 0, 'f', 1)
            : QStringLiteral("All videos share the disc: the longer their total, the lower the "
                             "picture rate."));
}

namespace {

// "it could not be read in time: ..." as a sentence of its own.
QString sentence(QString text) {
    // An empty text has no first letter to change.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text + QLatin1Char('.');
}

} // namespace

// Called by the engine for a movie it has just put at the end of its list. A file without a usable
// length is reported but stays in the list, and refuseInvalidVideos later keeps a conversion from
// starting with it.
void TfrmMain::onMovieAdded() {
    // The model learns of the movie before the message box below opens, since the box runs an
    // event loop in which the list can be repainted.
    videoList->videoAppended();
    updateListSummary();
    const size_t count = engine_.movieCount();
    // The count is tested first because count - 1 on an empty list would wrap round to a huge
    // index.
    if (count > 0 && !(engine_.movie(count - 1).videoDuration > 0)) {
        // A reader that ran short of memory says nothing about the file: that is said instead.
        const std::string& failure = engine_.movie(count - 1).probeFailure;
        QMessageBox box(QMessageBox::Critical,
                        failure.empty() ? QString::fromLatin1(invalidVideoCaption)
                                        : QStringLiteral("Video not read."),
                        QString::fromStdString(engine_.moviePath(count - 1)) +
                            QStringLiteral(":\n") +
                            (failure.empty() ? QString::fromLatin1(invalidVideoMessage)
                                             : sentence(QString::fromStdString(failure))),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("invalidVideoBox"));
        // Blocks until the user answers, so the engine's call returns only then.
        box.exec();
    }
}

void TfrmMain::bt_deleteClick() {
    for (;;) {
        // Asked anew in each round, because a removal moves the rows below up and makes earlier
        // indexes stale.
        const QModelIndex first = vst_movie->firstSelected();
        if (!videoList->isVideoRow(first))
            break; // nothing selected, or a detail row: nothing to remove
        videoList->removeVideo(first.row());
    }
    updateListSummary();
}

void TfrmMain::bt_upClick() {
    const QModelIndex first = vst_movie->firstSelected();
    if (!videoList->isVideoRow(first) || first.row() == 0)
        return;
    // The neighbouring row comes first and the selected one second, here as in bt_downClick: row 2
    // goes up with moveVideo(1, 2). With several videos selected only the first moves.
    videoList->moveVideo(first.row() - 1, first.row());
}

void TfrmMain::bt_downClick() {
    const QModelIndex first = vst_movie->firstSelected();
    // The last video cannot go further down: with three rows, row 2 gives 3 >= 3. Detail rows do
    // not count, as rowCount() without a parent gives the top rows.
    if (!videoList->isVideoRow(first) || first.row() + 1 >= videoList->rowCount())
        return;
    videoList->moveVideo(first.row() + 1, first.row());
}

void TfrmMain::it_videopropertiesClick() {
    QModelIndex index = vst_movie->firstSelected();
    // A selected detail row stands for the video above it, which is its parent in the model.
    if (index.isValid() && !videoList->isVideoRow(index))
        index = index.parent();
    if (!videoList->isVideoRow(index))
        return;
    const auto row = static_cast<size_t>(index.row());
    // The row of the model is used as index into the engine's movies, so it is checked against
    // that list before the access.
    if (row >= engine_.author.movies.size())
        return;
    frmVideoProperties->editTracks(engine_.author.movies[row]);
    // The picture rate follows the kept sound.
    updateListSummary();
}

void TfrmMain::it_fileinfoClick() {
    std::vector<std::string> lines;
    std::vector<int> rows;
    for (const QModelIndex& index : vst_movie->selectionModel()->selectedIndexes()) {
        if (!videoList->isVideoRow(index))
            continue;
        const auto row = static_cast<size_t>(index.row());
        rows.push_back(index.row());
        // A line of 51 dashes sets each video's block apart.
        lines.emplace_back(51, '-');
        lines.push_back("filename : " + engine_.moviePath(row));
        for (const std::string& line : engine_.movie(row).info)
            lines.push_back(line);
    }
    if (lines.empty())
        return;
    // The form is filled completely before it opens. With several videos chosen the title is
    // empty, as one title cannot stand for all.
    frmInfo->setLines(lines);
    // One video's properties: its title can be changed there too.
    frmInfo->setTitle(rows.size() == 1 ? QString::fromStdString(
                                             engine_.movie(static_cast<size_t>(rows[0])).title())
                                       : QString());
    // The title is stored only after the form was accepted, and only for a single video; rows[0]
    // is then that video's row.
    if (frmInfo->exec() == QDialog::Accepted && rows.size() == 1)
        videoList->setTitle(rows[0], frmInfo->title());
}

} // namespace mavora
