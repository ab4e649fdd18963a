/*
 * Asks whether to update and writes the answers straight into the shared settings. Yes and No both
 * set checkVersion and differ just in the result code; the tick box updates checkVersionRemind at
 * the moment of the click, so the choice holds even if the dialog is then closed with the close
 * box. The MavoraSetting passed in must outlive the dialog.
 */
#include "wizard/dialogs/TFrmNewVersionReminder.h"

#include "settings/MavoraSetting.h"
#include "wizard/look/LookForm.h"
#include "wizard/look/TVistaFrame.h"
#include "wizard/look/TVistaManifest.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace mavora {

namespace {
const QSize designClient(408, 113);
}

TFrmNewVersionReminder::TFrmNewVersionReminder(MavoraSetting& shared, QWidget* parent)
    : QDialog(parent), shared_(shared) {
    client_ = makeDialogClient(*this, QStringLiteral("New version"), designClient);
    makeBackdrop(client_, look::Backdrop::Dialog);

    // MAVORA_VERSION_HOST has to be a string literal, since QStringLiteral builds its string at
    // compile time.
    lb_version = new QLabel(QStringLiteral("A new version of Mavora lite is available on %1. "
                                           "Do you want to update the software now?")
                                .arg(QStringLiteral(MAVORA_VERSION_HOST)),
                            client_);
    lb_version->setWordWrap(true);
    lb_version->setGeometry(8, 8, 398, 30);
    bt_yes = new QPushButton(QStringLiteral("YES"), client_);
    bt_yes->setGeometry(104, 57, 75, 25);
    bt_yes->setDefault(true);
    bt_no = new QPushButton(QStringLiteral("NO"), client_);
    bt_no->setGeometry(229, 57, 75, 25);
    cb_reminder = new QCheckBox(QStringLiteral("Do not see this message anymore"), client_);
    cb_reminder->setGeometry(8, 88, 392, 17);

    connect(bt_yes, &QPushButton::clicked, this, &TFrmNewVersionReminder::bt_yesClick);
    connect(bt_no, &QPushButton::clicked, this, &TFrmNewVersionReminder::bt_noClick);
    // clicked is not emitted by setChecked(), so applyLook() can set the box without writing to
    // shared_.
    connect(cb_reminder, &QCheckBox::clicked, this, &TFrmNewVersionReminder::cb_reminderClick);

    VistaTheme = makeLookHolder(this, client_);
    VistaTheme->setMinimizeAllowed(false);
    VistaTheme->setClientMinimumSize(designClient);
}

void TFrmNewVersionReminder::applyLook(const MavoraSetting& settings) {
    VistaTheme->SetEnabled(settings.vistaTheme);
    cb_reminder->setChecked(!settings.checkVersionRemind);
}

void TFrmNewVersionReminder::bt_yesClick() {
    shared_.checkVersion = true;
    done(resultYes);
}

void TFrmNewVersionReminder::bt_noClick() {
    shared_.checkVersion = true;
    done(resultNo);
}

void TFrmNewVersionReminder::cb_reminderClick() {
    // The setting is the reverse of the box: ticked stores false.
    shared_.checkVersionRemind = !cb_reminder->isChecked();
}

} // namespace mavora
