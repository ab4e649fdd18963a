// The wizard program: one main window on the engine.

#include "engine/Mavora.h"
#include "process/ILCommandLineProcess.h"
#include "wizard/StopSignals.h"
#include "wizard/TfrmMain.h"
#include "wizard/look/LookForm.h"
#include "wizard/look/LookPictures.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <limits>

namespace {

// Qt's own settings (the file dialog's last folder, sizes and history) go to a folder of
// this run that goes with it: nothing but the program's settings file lands in the user's
// configuration folder.
void keepQtSettingsOutOfTheConfigFolder(const QTemporaryDir& folder) {
    if (!folder.isValid())
        return;
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder.path());
}

} // namespace

int main(int argc, char* argv[]) {
    std::signal(SIGPIPE, SIG_IGN);
    mavora::catchStopSignals();
    QApplication application(argc, argv);
    // No display name: Qt would append it to every window title the system shows.
    QApplication::setApplicationName(QStringLiteral("mavora"));
    const QTemporaryDir qtSettings(QDir::tempPath() + QStringLiteral("/mavora-qt-XXXXXX"));
    keepQtSettingsOutOfTheConfigFolder(qtSettings);
    QApplication::setWindowIcon(mavora::look::programIcon());
    QApplication::setFont(mavora::formFont());

    mavora::Mavora engine;
    mavora::TfrmMain window(engine);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    // A logout or a closed terminal does not wait for an answer.
    mavora::closeOnStopSignals(window, [&window] {
        window.stopQuestionAfterMs = std::numeric_limits<int>::max();
        window.close();
    });
    // The start-up work runs once the window is up, as on its first activation; closing
    // the window saves the settings.
    QTimer::singleShot(0, &window, [&window] { window.ApplicationEventsActivate(); });
    const int status = application.exec();
    // A burn cannot be stopped: the program ends once its writer is done with the disc.
    mavora::ILCommandLineProcess::waitForThreadedRuns();
    return status;
}
