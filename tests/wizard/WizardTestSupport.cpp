/*
 * Drives modal dialogs from timers and builds the engine, window and records that the wizard's
 * tests share. A dialog's event loop blocks the test, so a driver has to be queued before the call
 * that opens the dialog. The helpers for the next modal widget all go through onModal, which lists
 * its timers in one static vector until forgetPendingModals empties it. The fixture makes the
 * engine in SetUp, but the window only when makeWindow is called.
 */
#include "tests/wizard/WizardTestSupport.h"

#include "wizard/VideoListModel.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace mavora::test {

namespace {
// QPointer turns null once a fired timer is destroyed, so stale entries can stay in the list and
// deleting them does nothing.
std::vector<QPointer<QTimer>>& pendingDrivers() {
    static std::vector<QPointer<QTimer>> drivers;
    return drivers;
}
} // namespace

void forgetPendingModals() {
    for (auto& timer : pendingDrivers())
        delete timer.data();
    pendingDrivers().clear();
}

void onModal(std::function<bool(QWidget*)> wanted, std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    pendingDrivers().push_back(timer);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, wanted, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !wanted(modal))
            return;
        // Stopped before the action runs, since an action that enters an event loop would
        // otherwise trigger the driver again 5 ms later. The deletion is deferred because this
        // lambda and its captures belong to the timer's connection.
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

void onNextModal(std::function<void(QWidget*)> action) {
    onModal([](QWidget*) { return true; }, std::move(action));
}

// The title is written when the widget shows, so the pointer must stay valid until then; null
// skips it.
void rejectNextModal(QString* title) {
    onNextModal([title](QWidget* modal) {
        if (title)
            *title = modal->windowTitle();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
}

void acceptNextBox(QString* title, QString* text) {
    onNextModal([title, text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << modal->metaObject()->className();
        if (title)
            *title = box->windowTitle();
        if (text)
            *text = box->text();
        box->accept();
    });
}

void pickInChooser(QFileDialog* chooser, const QString& folder, const QString& typed) {
    // QFileDialog::selectFile leaves the name field alone once that field has the focus, and
    // whether the dialog's activation has given it the focus yet depends on the machine's
    // speed: the name is typed into the field instead.
    auto* nameField = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameField, nullptr);
    chooser->setDirectory(folder);
    nameField->setText(typed);
    static_cast<QDialog*>(chooser)->accept(); // QFileDialog::accept, protected there
}

QString shownText(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the marker and keeps what follows: "Pla&y" gives "Play", "A && B" gives "A & B",
        // and a lone & at the end stays.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

ILDVDAuthorMovie videoRecord(const std::string& path, double duration, int width, int height,
                             float aspect, int rateNum, int rateDen,
                             std::vector<std::string> info) {
    ILDVDAuthorMovie movie;
    movie.setFilePath(path);
    movie.videoDuration = duration;
    movie.videoWidth = width;
    movie.videoHeight = height;
    movie.videoAspectRatio = aspect;
    movie.videoFrameRateNum = rateNum;
    movie.videoFrameRateDen = rateDen;
    movie.info = std::move(info);
    return movie;
}

void WizardFixture::SetUp() {
    engine = std::make_unique<Mavora>();
    engine->settings.workingFolder = temp.file("work");
    engine->settings.vistaTheme = false;
}

void WizardFixture::TearDown() {
    forgetPendingModals();
    // The window works on a reference to the engine, so it is destroyed first.
    window.reset();
    engine.reset();
}

void WizardFixture::addWriter(const std::string& name, const std::vector<int>& speeds,
                              const std::string& address) {
    ILBurner writer(engine->toolsFolder());
    writer.displayName = name;
    writer.address = address;
    for (int speed : speeds)
        writer.speeds.push_back({speed});
    engine->cdRecord.burners.push_back(writer);
}

void WizardFixture::makeWindow() {
    window = std::make_unique<TfrmMain>(*engine);
    window->applySettings();
    window->show();
}

// Needs makeWindow first. The window may answer an unreadable record with a box, so queue a driver
// before adding one.
void WizardFixture::addRecord(const ILDVDAuthorMovie& movie) {
    engine->author.addProbedMovie(movie);
    window->onMovieAdded();
}

// Keeps the engine's index order, so a comparison checks the sequence too.
std::vector<std::string> WizardFixture::enginePaths() const {
    std::vector<std::string> paths;
    for (size_t i = 0; i < engine->movieCount(); ++i)
        paths.push_back(engine->moviePath(i));
    return paths;
}

} // namespace mavora::test
