#include "wizard/ShellOpen.h"

#include "authoring/ILLog.h"

#include <QDesktopServices>
#include <QMessageBox>

namespace mavora {

QUrl logFileUrl() {
    return QUrl::fromLocalFile(QString::fromStdString(logFilePath("pellund/Mavora")));
}

QUrl homePageUrl() {
    return QUrl(QStringLiteral(MAVORA_HOME_URL));
}

QUrl helpPageUrl() {
    return QUrl(QStringLiteral(MAVORA_HELP_URL));
}

QString documentNotOpenedText(const QUrl& url) {
    const QString where = url.isLocalFile() ? url.toLocalFile() : url.toString();
    return QStringLiteral("No program of this desktop opens it. It is here:\n%1").arg(where);
}

void openDocument(const QUrl& url, QWidget* parent) {
    if (QDesktopServices::openUrl(url))
        return;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Where the file is"),
                    documentNotOpenedText(url), QMessageBox::Ok, parent);
    // The path can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

} // namespace mavora
