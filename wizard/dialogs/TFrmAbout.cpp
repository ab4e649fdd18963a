/*
 * Builds the fixed-size About box and fills in the program's version when constructed. The
 * constructor creates the widgets first and calls FormCreate() last, because that writes to
 * lb_version and locks the size through VistaTheme. applyLook() later lifts and renews the
 * window's size lock around a change of look.
 */
#include "wizard/dialogs/TFrmAbout.h"

#include "settings/MavoraSetting.h"
#include "version/ILVersion.h"
#include "wizard/look/Anchors.h"
#include "wizard/look/LookForm.h"
#include "wizard/look/TVistaButton.h"
#include "wizard/look/TVistaFrame.h"
#include "wizard/look/TVistaManifest.h"

#include <QLabel>
#include <QPushButton>

namespace mavora {

namespace {
const QSize designClient(233, 115);
}

QString TFrmAbout::versionLine(unsigned major, unsigned minor, unsigned release, unsigned build) {
    return QStringLiteral("Version %1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

TFrmAbout::TFrmAbout(QWidget* parent) : QDialog(parent) {
    client_ = makeDialogClient(*this, QStringLiteral("About"), designClient);
    makeBackdrop(client_, look::Backdrop::Dialog);

    Label1 = new QLabel(QStringLiteral("Mavora lite"), client_);
    Label1->setFont(formFont(13, true));
    Label1->setGeometry(16, 12, 120, 16);
    lb_version = new QLabel(QStringLiteral("Version"), client_);
    lb_version->setGeometry(16, 34, 200, 13);
    VistaButton1 = makePictureButton(client_, look::Glyph::Maker, QRect(16, 56, 48, 44), 4,
                                     look::Ground::Light);
    bt_OK = new QPushButton(QStringLiteral("OK"), client_);
    bt_OK->setDefault(true);
    placeAnchored(bt_OK, QRect(150, 73, 75, 25), designClient, anchorsRightBottom);
    connect(bt_OK, &QPushButton::clicked, this, &TFrmAbout::bt_OKClick);

    VistaTheme = makeLookHolder(this, client_);
    VistaTheme->setMinimizeAllowed(false);
    VistaTheme->setClientMinimumSize(designClient);
    FormCreate();
}

void TFrmAbout::FormCreate() {
    const ILVersion version; // the program's own
    lb_version->setText(versionLine(version.major, version.minor, version.release, version.build));
    // Resizing is blocked in the look holder as well as in the window itself. setFixedSize()
    // freezes the size the constructor has reached, so it has to stay the last step.
    VistaTheme->setResizeEnabled(false);
    setFixedSize(size());
}

void TFrmAbout::applyLook(const MavoraSetting& settings) {
    // The fixed size set earlier would hold the window to its old dimensions while the look
    // changes, so the limits are opened first and set again at the resulting size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    VistaTheme->SetEnabled(settings.vistaTheme);
    setFixedSize(size());
}

QString TFrmAbout::versionText() const {
    return lb_version->text();
}

void TFrmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    bt_OK->setFocus(Qt::OtherFocusReason);
}

void TFrmAbout::bt_OKClick() {
    done(QDialog::Accepted);
}

} // namespace mavora
