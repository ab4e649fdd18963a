/*
 * Shows text lines about videos in a read-only box, with an optional title field. A caller fills
 * it with setLines() and setTitle(), shows it, and reads title() back afterwards; the dialog
 * itself stores the edited title nowhere else. The first showing sets the client size, and later
 * ones leave it alone.
 */
#include "wizard/dialogs/TFrmInfo.h"

#include "settings/MavoraSetting.h"
#include "wizard/look/Anchors.h"
#include "wizard/look/LookForm.h"
#include "wizard/look/TVistaFrame.h"
#include "wizard/look/TVistaManifest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace mavora {

namespace {
const QSize designClient(400, 200);
}

TFrmInfo::TFrmInfo(QWidget* parent) : QDialog(parent) {
    client_ = makeDialogClient(*this, QStringLiteral("Files infos"), designClient);
    setSizeGripEnabled(false);
    makeBackdrop(client_, look::Backdrop::Dialog);

    m_fileinfo = new QPlainTextEdit(client_);
    m_fileinfo->setObjectName(QStringLiteral("m_fileinfo"));
    m_fileinfo->setReadOnly(true);
    m_fileinfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_fileinfo->setFrameShape(QFrame::NoFrame);
    m_fileinfo->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; }"));
    placeAnchored(m_fileinfo, QRect(8, 8, 384, 147), designClient, anchorsAll);
    lb_title = new QLabel(QStringLiteral("Menu title"), client_);
    placeAnchored(lb_title, QRect(8, 165, 62, 16), designClient, anchorsLeftBottom);
    ed_title = new QLineEdit(client_);
    ed_title->setObjectName(QStringLiteral("ed_title"));
    ed_title->setToolTip(QStringLiteral("The video's name on the disc menu; empty: its file's"));
    placeAnchored(ed_title, QRect(72, 163, 238, 21), designClient,
                  anchorsLeftBottom | Anchor::Right);
    bt_OK = new QPushButton(QStringLiteral("OK"), client_);
    bt_OK->setDefault(true);
    placeAnchored(bt_OK, QRect(317, 161, 75, 25), designClient, anchorsRightBottom);
    connect(bt_OK, &QPushButton::clicked, this, &TFrmInfo::bt_OKClick);

    VistaTheme = makeLookHolder(this, client_);
    VistaTheme->setMinimizeAllowed(false);
    // Half the design size in both directions, so the window can be made smaller than it opens.
    VistaTheme->setClientMinimumSize(QSize(200, 100));
}

void TFrmInfo::showEvent(QShowEvent* event) {
    if (!activated_)
        ApplicationEventsActivate();
    QDialog::showEvent(event);
}

// activated_ is set here, so a size the user has chosen survives closing and reopening the same
// dialog.
void TFrmInfo::ApplicationEventsActivate() {
    activated_ = true;
    VistaTheme->setResizeEnabled(true);
    VistaTheme->SetClientHeight(200);
    VistaTheme->SetClientWidth(400);
}

void TFrmInfo::applyLook(const MavoraSetting& settings) {
    VistaTheme->SetEnabled(settings.vistaTheme);
}

void TFrmInfo::setLines(const std::vector<std::string>& lines) {
    QStringList text;
    for (const auto& line : lines)
        text << QString::fromStdString(line);
    // Setting the joined text in one call drops the earlier text; an empty vector leaves the box
    // empty.
    m_fileinfo->setPlainText(text.join(QLatin1Char('\n')));
}

QString TFrmInfo::text() const {
    return m_fileinfo->toPlainText();
}

void TFrmInfo::setTitle(const QString& title) {
    // Null and empty differ: QString() hides label and field, while an empty non-null string shows
    // an empty field ready for typing.
    const bool shown = !title.isNull();
    lb_title->setVisible(shown);
    ed_title->setVisible(shown);
    ed_title->setText(title);
}

QString TFrmInfo::title() const {
    // isHidden() reports a hide of the field itself, whereas isVisible() would also be false once
    // the dialog has closed, and the typed title would be lost.
    return ed_title->isHidden() ? QString() : ed_title->text();
}

void TFrmInfo::bt_OKClick() {
    done(QDialog::Accepted);
}

} // namespace mavora
