// The wizard program: one main window on the engine.

#include "app/Mavora.h"
#include "app/ui/TfrmMain.h"
#include "app/ui/VideoListModel.h"
#include "app/ui/VideoListView.h"
#include "look/LookForm.h"
#include "look/LookPictures.h"
#include "settings/MavoraSetting.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <csignal>

namespace {

// With MAVORA_SCREENSHOT=<file.png> the window saves a picture of itself and quits;
// MAVORA_SCREENSHOT_PAGE=<n> shows page n first, MAVORA_SCREENSHOT_VIDEOS=<a:b:...> lists
// these videos (the first one opened) first.
void scheduleScreenshot(mavora::TfrmMain& window) {
    const QString path = qEnvironmentVariable("MAVORA_SCREENSHOT");
    if (path.isEmpty())
        return;
    const QStringList videos = qEnvironmentVariable("MAVORA_SCREENSHOT_VIDEOS")
                                   .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Videos are added before a row is expanded, since index(0, 0) needs a first row to point at.
    for (const QString& video : videos)
        window.engine().addMovie(video.toStdString());
    if (!videos.isEmpty())
        window.vst_movie->expand(window.videoList->index(0, 0));
    bool pageGiven = false;
    // pageGiven stays false when the variable is unset or not a number, so page 0 can still be
    // asked for.
    const int page = qEnvironmentVariableIntValue("MAVORA_SCREENSHOT_PAGE", &pageGiven);
    if (pageGiven)
        window.setPage(page);
    // The timer fires only once the event loop runs, which leaves the window time to be laid out
    // and painted. The path is captured by value because this function has returned by then.
    QTimer::singleShot(700, &window, [&window, path] {
        // Saving a picture does not create missing folders.
        QDir().mkpath(QFileInfo(path).absolutePath());
        window.grab().save(path);
        QApplication::quit();
    });
}

} // namespace

int main(int argc, char* argv[]) {
    // Writing to a pipe whose reader has gone now fails with an error instead of ending the whole
    // program.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mavora"));
    QApplication::setApplicationDisplayName(QStringLiteral("mavora"));
    QApplication::setWindowIcon(mavora::look::programIcon());
    QApplication::setFont(mavora::formFont());

    // Declared before the window, so it is destroyed after it and the window's use of the engine
    // stays valid to the end.
    mavora::Mavora engine;
    const std::string settingsFile = mavora::settingsFilePath();
    engine.loadSettings(settingsFile);

    engine.cdRecord.discover();
    mavora::TfrmMain window(engine);
    window.applySettings();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    scheduleScreenshot(window);
    const int status = application.exec();
    // Reached after a screenshot run as well, because quit only ends the event loop; the settings
    // are saved then too.
    engine.cancel();
    engine.saveSettings(settingsFile);
    return status;
}
