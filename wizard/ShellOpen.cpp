#include "wizard/ShellOpen.h"

#include "authoring/ILLog.h"

#include <QDesktopServices>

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

void openDocument(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

} // namespace mavora
