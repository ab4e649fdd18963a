/*
 * Edits the program's settings on a private copy. prepare() copies shared_ into setting_ and fills
 * the controls; the control handlers change setting_ and refill the controls from it; OK copies
 * setting_ back and Cancel leaves shared_ as it was. filling_ keeps the refill from being taken
 * for user input. prepare() must run before the dialog is shown, which showOnPage() sees to, or OK
 * would write back a copy that was not taken from the current settings.
 */
#include "wizard/dialogs/TFrmProperties.h"

#include "wizard/look/Anchors.h"
#include "wizard/look/LookForm.h"
#include "wizard/look/TVistaManifest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace mavora {

namespace {
const QSize designClient(346, 263);
const QSize designPage(338, 193);

QLabel* label(const QString& text, QWidget* parent, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    // No layout sizes a label placed by hand, so it is fitted to its text here.
    l->adjustSize();
    return l;
}
} // namespace

TFrmProperties::TFrmProperties(MavoraSetting& shared, QWidget* parent)
    : QDialog(parent), shared_(shared) {
    client_ = makeDialogClient(*this, QStringLiteral("Properties"), designClient);
    // A plain child widget does not fill its own background, so the white palette colour would not
    // show without this.
    client_->setAutoFillBackground(true);
    QPalette white = client_->palette();
    white.setColor(QPalette::Window, Qt::white);
    client_->setPalette(white);

    pc_properties = new QTabWidget(client_);
    placeAnchored(pc_properties, QRect(0, 0, 346, 219), designClient, anchorsAll);

    // Created without a parent; addTab() below hands the page to the tab widget, which then owns
    // it.
    auto* ts_tvformat = new QWidget;
    label(QStringLiteral("Video standard"), ts_tvformat, 3, 3);
    cb_videoformat = new QComboBox(ts_tvformat);
    // The item order is the stored value: index 0, 1 or 2 goes into videoFormat as it is, so
    // inserting or reordering entries would change what existing settings mean.
    cb_videoformat->addItems({QStringLiteral("Automatic"), QStringLiteral("Pal (Europe)"),
                              QStringLiteral("NTSC (USA-Asia)")});
    cb_videoformat->setGeometry(3, 22, 145, 21);
    label(QStringLiteral("TV screen"), ts_tvformat, 3, 49);
    cb_screenformat = new QComboBox(ts_tvformat);
    cb_screenformat->addItems({QStringLiteral("Automatic"), QStringLiteral("4:3 (Fullscreen)"),
                               QStringLiteral("16:9 (widescreen)")});
    cb_screenformat->setGeometry(3, 68, 145, 21);
    pc_properties->addTab(ts_tvformat, QStringLiteral("TV System"));

    auto* ts_encoding = new QWidget;
    ts_encoding->resize(designPage);
    label(QStringLiteral("Working folder"), ts_encoding, 3, 3);
    ed_workingfolder = new QLineEdit(ts_encoding);
    ed_workingfolder->setReadOnly(true); // the folder changes through "..." only
    placeAnchored(ed_workingfolder, QRect(3, 22, 301, 21), designPage, anchorsLeftTopRight);
    Button3 = new QPushButton(QStringLiteral("..."), ts_encoding);
    placeAnchored(Button3, QRect(310, 20, 25, 25), designPage, anchorsTopRight);
    pc_properties->addTab(ts_encoding, QStringLiteral("Encoding"));

    auto* ts_window = new QWidget;
    cb_vistatheme = new QCheckBox(QStringLiteral("Vista theme simulation"), ts_window);
    cb_vistatheme->setGeometry(3, 3, 332, 17);
    pc_properties->addTab(ts_window, QStringLiteral("Window"));

    bt_ok = new QPushButton(QStringLiteral("OK"), client_);
    bt_ok->setDefault(true);
    placeAnchored(bt_ok, QRect(183, 230, 75, 25), designClient, anchorsRightBottom);
    bt_cancel = new QPushButton(QStringLiteral("Cancel"), client_);
    placeAnchored(bt_cancel, QRect(264, 230, 74, 25), designClient, anchorsRightBottom);

    jsd_selectfolder = new QFileDialog(this);
    jsd_selectfolder->setFileMode(QFileDialog::Directory);
    jsd_selectfolder->setOption(QFileDialog::ShowDirsOnly);
    jsd_selectfolder->setOption(QFileDialog::DontUseNativeDialog);

    // currentIndexChanged fires for changes made by code too, so the two combo box handlers check
    // filling_; clicked, used for the check box, does not.
    connect(cb_videoformat, &QComboBox::currentIndexChanged, this,
            &TFrmProperties::cb_videoformatChange);
    connect(cb_screenformat, &QComboBox::currentIndexChanged, this,
            &TFrmProperties::cb_screenformatChange);
    connect(cb_vistatheme, &QCheckBox::clicked, this, &TFrmProperties::cb_vistathemeClick);
    connect(Button3, &QPushButton::clicked, this, &TFrmProperties::Button3Click);
    connect(bt_ok, &QPushButton::clicked, this, &TFrmProperties::bt_okClick);
    connect(bt_cancel, &QPushButton::clicked, this, &TFrmProperties::bt_cancelClick);

    VistaTheme = makeLookHolder(this, client_);
    VistaTheme->setMinimizeAllowed(false);
    VistaTheme->setResizeEnabled(true);
    VistaTheme->setClientMinimumSize(designClient);
}

void TFrmProperties::prepare(int page) {
    setting_ = shared_;
    fillControls();
    // Out-of-range pages land on the nearest one: with three tabs, 7 opens page 2 and -1 opens
    // page 0.
    pc_properties->setCurrentIndex(std::clamp(page, 0, pc_properties->count() - 1));
}

int TFrmProperties::showOnPage(int page) {
    prepare(page);
    return exec();
}

// Takes the look from the given settings. Ticking the theme box alters setting_ alone, so the
// window's look stays as it is until this is called.
void TFrmProperties::applyLook(const MavoraSetting& settings) {
    VistaTheme->SetEnabled(settings.vistaTheme);
}

void TFrmProperties::fillControls() {
    filling_ = true;
    ed_workingfolder->setText(QString::fromStdString(setting_.workingFolder));
    // A stored value of 3 or more selects nothing (-1). The handler ignores -1, so the unknown
    // value stays in setting_ and OK keeps it unless the user picks an entry.
    cb_videoformat->setCurrentIndex(setting_.videoFormat < 3 ? setting_.videoFormat : -1);
    cb_screenformat->setCurrentIndex(setting_.screenFormat < 3 ? setting_.screenFormat : -1);
    cb_vistatheme->setChecked(setting_.vistaTheme);
    filling_ = false;
}

void TFrmProperties::cb_videoformatChange() {
    if (filling_ || cb_videoformat->currentIndex() < 0)
        return;
    setting_.videoFormat = static_cast<std::uint8_t>(cb_videoformat->currentIndex());
    fillControls();
}

void TFrmProperties::cb_screenformatChange() {
    if (filling_ || cb_screenformat->currentIndex() < 0)
        return;
    setting_.screenFormat = static_cast<std::uint8_t>(cb_screenformat->currentIndex());
    fillControls();
}

void TFrmProperties::cb_vistathemeClick() {
    setting_.vistaTheme = cb_vistatheme->isChecked();
    fillControls();
}

void TFrmProperties::Button3Click() {
    jsd_selectfolder->setWindowTitle(QStringLiteral("Working folder"));
    jsd_selectfolder->setDirectory(QString::fromStdString(setting_.workingFolder));
    if (jsd_selectfolder->exec() == QDialog::Accepted) {
        const QStringList picked = jsd_selectfolder->selectedFiles();
        // An empty selection leaves the old folder in place, as cancelling does.
        if (!picked.isEmpty() && !picked.first().isEmpty())
            setting_.workingFolder = picked.first().toStdString();
    }
    fillControls();
}

void TFrmProperties::bt_okClick() {
    // Copies the whole object, so changes made to shared_ by other code since prepare() are
    // replaced too.
    shared_ = setting_;
    done(QDialog::Accepted);
}

void TFrmProperties::bt_cancelClick() {
    done(QDialog::Rejected);
}

} // namespace mavora
