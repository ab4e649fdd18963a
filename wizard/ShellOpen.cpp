#include "wizard/ShellOpen.h"

#include "authoring/ILLog.h"

#include <QMessageBox>
#include <QPointer>
#include <QProcess>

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

namespace {

void showWhereTheDocumentIs(const QUrl& url, QWidget* parent) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Where the file is"),
                    documentNotOpenedText(url), QMessageBox::Ok, parent);
    // The path can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

} // namespace

void openDocument(const QUrl& url, QWidget* parent) {
    // xdg-open itself, not QDesktopServices: that reports success once xdg-open has started,
    // and xdg-open fails only after it, on a desktop without a browser or text viewer. Its
    // end is awaited without blocking the window (a browser it runs may stay open).
    auto* opener = new QProcess();
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    const QPointer<QWidget> owner(parent);
    const auto failed = [opener, url, owner] {
        opener->deleteLater();
        showWhereTheDocumentIs(url, owner.data());
    };
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int exitCode, QProcess::ExitStatus status) {
                         if (status == QProcess::NormalExit && exitCode == 0)
                             opener->deleteLater();
                         else
                             failed();
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [failed](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             failed();
                     });
    opener->start(QStringLiteral("xdg-open"),
                  {url.isLocalFile() ? url.toLocalFile() : url.toString()});
}

} // namespace mavora
