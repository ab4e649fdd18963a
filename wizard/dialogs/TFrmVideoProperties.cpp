/*
 * Builds a resizable dialog once and refills its list of check boxes for each video it is asked to
 * edit. The list shows the audio tracks first and the subtitles after them, and audioCount_ marks
 * where one group ends, so the same split serves for filling the boxes and for reading them back.
 * The video is written to after the dialog ends as accepted; any other result leaves its choice
 * and kept streams as they were.
 */
#include "wizard/dialogs/TFrmVideoProperties.h"

#include "authoring/ILDVDAuthorMovie.h"
#include "authoring/StreamChoice.h"
#include "platform/Paths.h"
#include "settings/MavoraSetting.h"
#include "wizard/look/Anchors.h"
#include "wizard/look/LookForm.h"
#include "wizard/look/TVistaManifest.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mavora {

namespace {
// The rectangles below are measured against this size. Cancel, for example, ends at 317 + 75 =
// 392, so its right anchor holds a gap of 8 to the edge.
const QSize designClient(400, 260);
}

TFrmVideoProperties::TFrmVideoProperties(QWidget* parent) : QDialog(parent) {
    client_ = makeDialogClient(*this, QStringLiteral("Video properties"), designClient);
    setSizeGripEnabled(false);
    makeBackdrop(client_, look::Backdrop::Dialog);

    lb_name = new QLabel(client_);
    lb_name->setObjectName(QStringLiteral("lb_name"));
    placeAnchored(lb_name, QRect(8, 8, 384, 17), designClient, anchorsLeftTopRight);
    auto* scroll = new QScrollArea(client_);
    scroll->setObjectName(QStringLiteral("sb_tracks"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    tracks_ = new QWidget;
    tracks_->setStyleSheet(QStringLiteral("background: white;"));
    trackLayout_ = new QVBoxLayout(tracks_);
    lb_none = new QLabel(QStringLiteral("This video has no sound tracks and no subtitles."));
    trackLayout_->addWidget(lb_none);
    trackLayout_->addStretch(1);
    scroll->setWidget(tracks_);
    placeAnchored(scroll, QRect(8, 30, 384, 190), designClient, anchorsAll);

    bt_ok = new QPushButton(QStringLiteral("OK"), client_);
    bt_ok->setObjectName(QStringLiteral("bt_ok"));
    bt_ok->setDefault(true);
    placeAnchored(bt_ok, QRect(236, 228, 75, 25), designClient, anchorsRightBottom);
    bt_cancel = new QPushButton(QStringLiteral("Cancel"), client_);
    bt_cancel->setObjectName(QStringLiteral("bt_cancel"));
    placeAnchored(bt_cancel, QRect(317, 228, 75, 25), designClient, anchorsRightBottom);
    connect(bt_ok, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(bt_cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    VistaTheme = makeLookHolder(this, client_);
    VistaTheme->setMinimizeAllowed(false);
    VistaTheme->setClientMinimumSize(QSize(260, 160));
}

void TFrmVideoProperties::applyLook(const MavoraSetting& settings) {
    VistaTheme->SetEnabled(settings.vistaTheme);
}

void TFrmVideoProperties::showTracks(const ILDVDAuthorMovie& movie) {
    // Deleting a box also takes it out of the layout, so a second video does not add its rows
    // below those of the first.
    for (QCheckBox* box : boxes_)
        delete box;
    boxes_.clear();
    lb_name->setText(QString::fromStdString(fileNamePart(movie.filePath())));
    const std::vector<std::string> rows = trackRowTexts(movie);
    const TrackChecks checks = checkedTracks(movie);
    audioCount_ = checks.audio.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* box = new QCheckBox(QString::fromStdString(rows[i]), tracks_);
        box->setObjectName(QStringLiteral("cb_track%1").arg(i + 1));
        // With two audio tracks, row 1 reads audio[1] and row 2 reads subtitles[0]. A subtitle row
        // beyond the end of the checks stays unchecked instead of reading past the vector.
        box->setChecked(i < audioCount_ ? checks.audio[i]
                                        : i - audioCount_ < checks.subtitles.size() &&
                                              checks.subtitles[i - audioCount_]);
        // Inserting at the row number keeps the boxes in order and ahead of lb_none and the
        // stretch.
        trackLayout_->insertWidget(static_cast<int>(i), box);
        boxes_.push_back(box);
    }
    lb_none->setVisible(rows.empty());
}

int TFrmVideoProperties::editTracks(ILDVDAuthorMovie& movie) {
    showTracks(movie);
    const int result = exec();
    if (result != QDialog::Accepted)
        return result;
    TrackChecks checks;
    for (size_t i = 0; i < boxes_.size(); ++i)
        (i < audioCount_ ? checks.audio : checks.subtitles).push_back(boxes_[i]->isChecked());
    // The choice has to be stored first, since keepStreams works from it.
    movie.choice = choiceOfChecks(movie, checks);
    movie.kept = keepStreams(movie, movie.choice, true);
    return result;
}

} // namespace mavora
