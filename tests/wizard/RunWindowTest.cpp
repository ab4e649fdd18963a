// Whole runs from the wizard: start-up, the pages walked with Next, conversion with real
// programs and a burn onto the disc image writer, refusals, failures and a close mid-run.

#include "engine/Mavora.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "settings/MavoraSetting.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/wizard/TextFit.h"
#include "tests/wizard/WizardTestSupport.h"
#include "wizard/TfrmMain.h"
#include "wizard/VideoListModel.h"
#include "wizard/VideoListView.h"
#include "wizard/dialogs/TFrmNewVersionReminder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace mavora {
namespace {

const QString terminated = QStringLiteral("Operations terminated. Click Next to continue.");
const QString failed = QStringLiteral("Operations failed. Click Next to continue.");
const QString cancelled = QStringLiteral("Operations cancelled. Click Next to continue.");

// The button that Enter presses in each box answered, in order.
std::vector<QMessageBox::StandardButton> boxDefaults;

// Answers the next message boxes in order (OK or Cancel) and notes their titles and texts
// (and their default buttons in boxDefaults). Each answer waits for a box other than the one
// answered before, for as long as it takes to come.
void answerBoxes(std::vector<QMessageBox::StandardButton> answers, QStringList* texts,
                 QPointer<QWidget> answered = nullptr) {
    if (answers.empty())
        return;
    test::onModal(
        [answered](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            return box && box != answered.data() && box->isVisible();
        },
        [answers, texts](QWidget* modal) mutable {
            auto* box = static_cast<QMessageBox*>(modal);
            texts->append(box->windowTitle() + QStringLiteral(" | ") + box->text());
            boxDefaults.push_back(box->defaultButton() ? box->standardButton(box->defaultButton())
                                                       : QMessageBox::NoButton);
            const QMessageBox::StandardButton answer = answers.front();
            answers.erase(answers.begin());
            answerBoxes(answers, texts, box);
            box->button(answer)->click();
        });
}

class RunWindow : public ::testing::Test {
protected:
    void SetUp() override {
        environment.set("HOME", temp.file("home"));
        environment.set("XDG_CONFIG_HOME", temp.file("config"));
        environment.set("XDG_STATE_HOME", temp.file("state"));
        // The engine names the image itself; one set around it must not be used.
        environment.set("MAVORA_IMAGE", temp.file("ambient.iso"));
        environment.unset("MAVORA_VIRTUAL_MEDIUM");
        environment.unset("MAVORA_VIRTUAL_CAPACITY");
        std::filesystem::create_directories(temp.file("home"));
    }
    void TearDown() override {
        test::forgetPendingModals();
        if (window)
            window->close();
        window.reset();
        engine.reset();
    }
    // The program's start: a window on a fresh engine, first activation with the build's
    // tools, the disc image writer chosen, a private working folder. A program already
    // started is closed first (which saves its settings).
    void startProgram(const std::string& toolsFolder = test::toolsFolder()) {
        if (window)
            window->close();
        window.reset();
        engine = std::make_unique<Mavora>();
        window = std::make_unique<TfrmMain>(*engine);
        window->startUp.toolsFolder = toolsFolder;
        window->startUp.versionServer.host = refusing.hostAndPort();
        window->show();
        window->ApplicationEventsActivate();
        MavoraSetting& s = engine->settings;
        s.workingFolder = temp.file("work");
        for (size_t i = 0; i < engine->cdRecord.burners.size(); ++i)
            if (engine->cdRecord.burners[i].address == "1000,0,0")
                s.burnerIndex = static_cast<int>(i);
        window->applySettings();
    }
    std::string video(const std::string& name, double seconds = 1.0) {
        const std::string path = temp.file(name);
        test::makeVideo(path, "testsrc2=size=160x120:rate=25", seconds);
        return path;
    }
    void addTwoVideos() {
        window->vst_movieDragDrop({QString::fromStdString(video("first.mp4")),
                                   QString::fromStdString(video("second.mkv"))});
        ASSERT_EQ(engine->movieCount(), 2u);
    }
    void next() { window->bt_next->click(); }
    // Next from the video list to the start page.
    void walkToStart() {
        for (int page = 0; page < 3; ++page)
            next();
        ASSERT_EQ(window->page(), TfrmMain::StartPage);
    }
    // Waits until the progress page tells that the run is over.
    QString waitForRunEnd(int seconds = 300) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < seconds * 1000) {
            const QString text = window->lb_action->text();
            if (text == terminated || text == failed || text == cancelled)
                return text;
            QTest::qWait(20);
        }
        return window->lb_action->text();
    }
    bool listed(const std::string& text) const {
        const auto& list = window->messages();
        return std::find(list.begin(), list.end(), text) != list.end();
    }
    std::string messageDump() const {
        std::string all;
        for (const std::string& line : window->messages())
            all += line + "\n";
        return all;
    }
    std::string outputFolder() const { return temp.file("work") + "/first"; }
    // The image of the disc image writer: in the working folder, after the compilation.
    std::string image(const std::string& name = "first.iso") const {
        return temp.file("work/" + name);
    }
    // Lists libburn's pseudo-drive on `file` and chooses it by its address.
    void chooseStdioWriter(const std::string& file) {
        const std::string address = "stdio:" + file;
        ASSERT_TRUE(engine->cdRecord.addStdioDrive(address));
        for (size_t i = 0; i < engine->cdRecord.burners.size(); ++i)
            if (engine->cdRecord.burners[i].address == address)
                engine->settings.burnerIndex = static_cast<int>(i);
        window->applySettings();
    }
    // From the last page of a finished run: "Burn another copy", on to the progress page.
    void burnAnotherCopy(std::vector<QMessageBox::StandardButton> answers, QStringList* boxes) {
        next();
        ASSERT_EQ(window->page(), TfrmMain::WhatNextPage);
        window->rb_burn->click();
        next();
        ASSERT_EQ(window->page(), TfrmMain::BurnPage);
        next();
        ASSERT_EQ(window->page(), TfrmMain::StartPage);
        answerBoxes(answers, boxes);
        next();
        ASSERT_EQ(window->page(), TfrmMain::ProgressPage) << boxes->join('\n').toStdString();
    }

    test::TempDir temp;
    test::ScopedEnvironment environment;
    test::RefusingPort refusing;
    std::unique_ptr<Mavora> engine;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(RunWindow, ConvertsTwoVideosAndBurnsThemOntoABlankDvd) {
    startProgram();
    addTwoVideos();
    walkToStart();
    next();
    ASSERT_EQ(window->page(), TfrmMain::ProgressPage);
    EXPECT_EQ(test::shownText(window->bt_next->text()), QStringLiteral("Cancel"));
    ASSERT_EQ(waitForRunEnd(), terminated) << messageDump();
    EXPECT_TRUE(listed("Convertion terminated"));
    EXPECT_TRUE(listed("[Enc] Output, dvd"));
    EXPECT_TRUE(listed("Birn finished")) << messageDump();
    EXPECT_EQ(window->pb_burn->value(), 100);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mavora Zere"));
    EXPECT_TRUE(window->lastBurnSucceeded());
    EXPECT_EQ(test::clippedTexts(window.get()).join('\n').toStdString(), "");
    EXPECT_EQ(test::overlappingTexts(window.get()).join('\n').toStdString(), "");
    // No program of the run was stopped: none says it received a signal.
    EXPECT_EQ(messageDump().find("signal"), std::string::npos) << messageDump();
    // A first start shows "Max"; the writer ran at the fastest speed of the medium (16x),
    // and "Max" stays what is stored, for the next medium and the next start.
    EXPECT_EQ(window->cb_speeds->currentText(), QStringLiteral("Max"));
    EXPECT_NE(messageDump().find("at speed 16.0 "), std::string::npos) << messageDump();
    EXPECT_EQ(engine->settings.burnerSpeed, maxBurnerSpeed);

    const test::DvdInfo disc = test::readDvd(image());
    ASSERT_TRUE(disc.readable) << disc.report;
    // With the menu each video is a title of its own.
    EXPECT_EQ(disc.titles, 2);
    ASSERT_EQ(disc.titleLengths.size(), 2u);
    EXPECT_NEAR(disc.titleLengths[0] + disc.titleLengths[1], 2.0, 0.6);

    const std::string log = test::readFile(engine->log.path());
    EXPECT_NE(log.find("Start new compilation"), std::string::npos);
    EXPECT_NE(log.find("Output, dvd"), std::string::npos);

    // On to the last page; "Convert a new video" removes the burned compilation.
    next();
    ASSERT_EQ(window->page(), TfrmMain::WhatNextPage);
    ASSERT_TRUE(fileExists(outputFolder()));
    window->rb_new->click();
    next();
    EXPECT_EQ(window->page(), TfrmMain::VideosPage);
    EXPECT_FALSE(fileExists(outputFolder()));
    EXPECT_TRUE(isDirectory(temp.file("work")));
    EXPECT_EQ(engine->movieCount(), 0u);
}

TEST_F(RunWindow, BlanksAUsedDvdRwBeforeBurningAndBurnsAnotherCopyOnADvdPlusRw) {
    environment.set("MAVORA_VIRTUAL_MEDIUM", "dvd-rw-used");
    startProgram();
    addTwoVideos();
    walkToStart();
    QStringList boxes;
    // The start checks the disc once: one question before erasing.
    answerBoxes({QMessageBox::Ok}, &boxes);
    next();
    ASSERT_EQ(window->page(), TfrmMain::ProgressPage) << boxes.join('\n').toStdString();
    ASSERT_EQ(waitForRunEnd(), terminated) << messageDump();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Erase DVD disk. | ")));
    EXPECT_EQ(boxDefaults.back(), QMessageBox::Cancel);
    const auto& list = window->messages();
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const std::string& m) {
        return m.rfind("Blanking", 0) == 0;
    })) << messageDump();
    EXPECT_TRUE(listed("Birn finished"));
    ASSERT_TRUE(test::readDvd(image()).readable);

    // "Burn another copy" burns the same folder, here onto a used DVD+RW.
    environment.set("MAVORA_VIRTUAL_MEDIUM", "dvd+rw-used");
    next();
    window->rb_burn->click();
    next();
    ASSERT_EQ(window->page(), TfrmMain::BurnPage);
    EXPECT_TRUE(window->burnOnly());
    next();
    ASSERT_EQ(window->page(), TfrmMain::StartPage);
    EXPECT_EQ(test::shownText(window->bt_next->text()), QStringLiteral("Burn"));
    boxes.clear();
    answerBoxes({QMessageBox::Ok}, &boxes);
    next();
    ASSERT_EQ(window->page(), TfrmMain::ProgressPage) << boxes.join('\n').toStdString();
    ASSERT_EQ(waitForRunEnd(), terminated) << messageDump();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_FALSE(window->pb_encode->isEnabled());
    EXPECT_TRUE(listed("Birn finished"));
    const test::DvdInfo copy = test::readDvd(image("first (2).iso"));
    ASSERT_TRUE(copy.readable) << copy.report;
    EXPECT_EQ(copy.titles, 2);
    EXPECT_NE(test::readFile(engine->log.path()).find("Start new burn"), std::string::npos);
}

TEST_F(RunWindow, EveryCopyIsANewImageAndAWriterChosenByAddressBurnsThroughLibburn) {
    startProgram();
    addTwoVideos();
    walkToStart();
    next();
    ASSERT_EQ(waitForRunEnd(), terminated) << messageDump();
    EXPECT_TRUE(listed("Image file: " + image())) << messageDump();

    // "Burn another copy" onto the same disc image writer: a new blank disc, a new file.
    QStringList boxes;
    burnAnotherCopy({}, &boxes);
    ASSERT_EQ(waitForRunEnd(), terminated) << messageDump();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_TRUE(listed("Image file: " + image("first (2).iso"))) << messageDump();
    EXPECT_EQ(test::readDvd(image("first (2).iso")).titles, 2);
    EXPECT_TRUE(test::readDvd(image()).readable) << "the first image is kept";

    // Another copy through libburn, onto its pseudo-drive on a file.
    const std::string file = temp.file("copy.img");
    chooseStdioWriter(file);
    burnAnotherCopy({}, &boxes);
    ASSERT_EQ(waitForRunEnd(), terminated) << messageDump();
    EXPECT_TRUE(listed("Birn finished"));
    EXPECT_EQ(window->pb_burn->value(), 100);
    const test::DvdInfo copy = test::readDvd(file);
    ASSERT_TRUE(copy.readable) << copy.report;
    EXPECT_EQ(copy.titles, 2);
    EXPECT_FALSE(fileExists(temp.file("ambient.iso")));
    EXPECT_EQ(test::clippedTexts(window.get()).join('\n').toStdString(), "");
}

TEST_F(RunWindow, ACdIsRefusedAndTheWizardGoesBackToTheBurningPage) {
    environment.set("MAVORA_VIRTUAL_MEDIUM", "cd-r");
    startProgram();
    addTwoVideos();
    walkToStart();
    QStringList boxes;
    answerBoxes({QMessageBox::Ok}, &boxes);
    next();
    EXPECT_EQ(window->page(), TfrmMain::BurnPage);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(
        boxes[0],
        QStringLiteral("Insert DVD disk. | You must insert a DVD Disk. You have inserted a CD-R"));
    EXPECT_FALSE(fileExists(image()));
    EXPECT_FALSE(engine->conversionRunning());
}

TEST_F(RunWindow, AnEncoderThatFailsEndsTheRunWithItsReasonAndNoBurn) {
    // A tools folder whose encoder probes as usual but fails when asked to encode.
    const std::string tools = temp.file("tools");
    std::filesystem::create_directories(tools);
    for (const char* tool : {"dvdauthor", "mkisofs", "cdrecord"})
        std::filesystem::create_symlink(test::toolsFolder() + "/" + tool, tools + "/" + tool);
    test::writeFile(tools + "/ffmpeg",
                    "#!/bin/sh\n"
                    "if [ $# -eq 2 ] && [ \"$1\" = -i ]; then exec '" +
                        test::toolsFolder() +
                        "/ffmpeg' \"$@\"; fi\n"
                        "echo 'Error while opening encoder for output stream #0:0' >&2\n"
                        "exit 1\n");
    chmod((tools + "/ffmpeg").c_str(), 0755);
    startProgram(tools);
    addTwoVideos();
    walkToStart();
    next();
    ASSERT_EQ(window->page(), TfrmMain::ProgressPage);
    ASSERT_EQ(waitForRunEnd(), failed) << messageDump();
    EXPECT_FALSE(listed("Convertion terminated"));
    EXPECT_FALSE(listed("Birn finished"));
    EXPECT_NE(messageDump().find("Error while opening encoder"), std::string::npos)
        << messageDump();
    EXPECT_FALSE(fileExists(image()));
    EXPECT_EQ(test::shownText(window->bt_next->text()), QStringLiteral("Next >"));
    // The failed run took away the folder it had made; the working folder stays.
    EXPECT_FALSE(fileExists(outputFolder()));
    EXPECT_TRUE(isDirectory(temp.file("work")));
}

TEST_F(RunWindow, AnExistingCompilationIsDeletedOnlyWhenTheUserAgrees) {
    startProgram();
    engine->settings.burnEnabled = false;
    window->applySettings();
    addTwoVideos();
    std::filesystem::create_directories(outputFolder() + "/VIDEO_TS");
    test::writeFile(outputFolder() + "/VIDEO_TS/VIDEO_TS.IFO", "old");
    walkToStart();
    QStringList boxes;
    answerBoxes({QMessageBox::Cancel}, &boxes);
    next();
    EXPECT_EQ(window->page(), TfrmMain::BurnPage);
    ASSERT_EQ(boxes.size(), 1);
    // The question names the folder it replaces, and Enter keeps it.
    EXPECT_EQ(boxes[0], QStringLiteral("Replace DVD folder. | The folder ") +
                            QString::fromStdString(outputFolder()) +
                            QStringLiteral(" already holds a video DVD. If you continue, that DVD "
                                           "folder will be deleted and replaced by the new one."));
    EXPECT_EQ(boxDefaults.back(), QMessageBox::Cancel);
    EXPECT_EQ(test::readFile(outputFolder() + "/VIDEO_TS/VIDEO_TS.IFO"), "old");

    next();
    boxes.clear();
    answerBoxes({QMessageBox::Ok}, &boxes);
    next();
    ASSERT_EQ(window->page(), TfrmMain::ProgressPage) << boxes.join(u'\n').toStdString();
    ASSERT_EQ(waitForRunEnd(), terminated) << messageDump();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_NE(test::readFile(outputFolder() + "/VIDEO_TS/VIDEO_TS.IFO"), "old");
    EXPECT_TRUE(test::readDvd(outputFolder()).readable);
    // Burning off: no disc was looked at or written.
    EXPECT_FALSE(fileExists(image()));
    EXPECT_FALSE(listed("Birn finished"));
}

// The folder named after the first video holds the user's own files: the question is not
// even asked, and nothing goes.
TEST_F(RunWindow, AFolderThatIsNotADvdFolderIsNeverReplaced) {
    startProgram();
    engine->settings.burnEnabled = false;
    window->applySettings();
    addTwoVideos();
    std::filesystem::create_directories(outputFolder());
    test::writeFile(outputFolder() + "/letter.txt", "dear");
    walkToStart();
    QStringList boxes;
    answerBoxes({QMessageBox::Ok}, &boxes);
    next();
    EXPECT_EQ(window->page(), TfrmMain::BurnPage);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("letter.txt"))) << boxes[0].toStdString();
    EXPECT_EQ(test::readFile(outputFolder() + "/letter.txt"), "dear");
    EXPECT_FALSE(engine->conversionRunning());
}

// "Burn an existing compilation" onto a used DVD-RW: one question, the disc is blanked, then
// written. The folder the user picked stays, with "Remove data after burn" ticked in the
// settings, wherever it lies: outside or inside the working folder. The box shows it greyed
// and off, and no question or message comes at the end.
TEST_F(RunWindow, BurnsAPickedCompilationOntoAUsedDvdRwAndKeepsTheFolder) {
    const std::pair<std::string, std::string> places[] = {{"picked/My disc", "MY_DISC"},
                                                          {"work/Holiday 2024", "HOLIDAY_2024"}};
    for (const auto& [place, label] : places) {
        SCOPED_TRACE(place);
        const std::string folder = temp.file(place);
        const test::RunResult made = test::runProgram(
            {test::binFolder() + "/mavora-cli", "convert", "--output", folder, video("old.mp4")});
        ASSERT_EQ(made.status, 0) << made.output;
        test::writeFile(folder + "/../photo.jpg", "p");
        environment.set("MAVORA_VIRTUAL_MEDIUM", "dvd-rw-used");
        startProgram();
        engine->settings.removeFiles = true;
        window->applySettings();
        // The folder is picked through the menu's folder dialog.
        test::onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_EQ(dialog, window->sd_burn);
            test::pickInChooser(dialog, QString::fromStdString(temp.file(place + "/..")),
                                QString::fromStdString(folder));
        });
        window->mi_burnClick();
        ASSERT_TRUE(window->burnOnly());
        ASSERT_TRUE(window->pickedFolder());
        ASSERT_EQ(engine->outputFolder(), folder);
        window->setPage(TfrmMain::BurnPage);
        EXPECT_FALSE(window->cb_removeAfterBurn->isChecked());
        EXPECT_FALSE(window->cb_removeAfterBurn->isEnabled());
        QStringList boxes;
        answerBoxes({QMessageBox::Ok}, &boxes);
        ASSERT_TRUE(window->launchBurn()) << boxes.join('\n').toStdString();
        ASSERT_EQ(waitForRunEnd(), terminated) << messageDump();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Erase DVD disk. | ")));
        EXPECT_EQ(boxDefaults.back(), QMessageBox::Cancel);
        const auto& list = window->messages();
        EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const std::string& m) {
            return m.rfind("Blanking", 0) == 0;
        })) << messageDump();
        EXPECT_TRUE(listed("Birn finished")) << messageDump();
        EXPECT_TRUE(window->lastBurnSucceeded());
        // The label was left empty: the disc is named after the compilation.
        const std::string name = place.substr(place.find('/') + 1);
        const test::RunResult iso = test::runProgram({"isoinfo", "-d", "-i", image(name + ".iso")});
        EXPECT_NE(iso.output.find("Volume id: " + label + "\n"), std::string::npos) << iso.output;

        next();
        ASSERT_EQ(window->page(), TfrmMain::WhatNextPage);
        window->rb_new->click();
        QString unexpected;
        test::rejectNextModal(&unexpected); // so that a box cannot block the test
        next();
        EXPECT_TRUE(unexpected.isEmpty()) << unexpected.toStdString();
        test::forgetPendingModals();
        EXPECT_TRUE(test::readDvd(folder).readable);
        EXPECT_EQ(test::readFile(folder + "/../photo.jpg"), "p");
        EXPECT_TRUE(engine->settings.removeFiles) << "the user's setting stays as it was";
    }
}

// A list holding a file that is no video is refused before anything runs, naming the file;
// the wizard shows the list, where it can be removed, and then the run starts.
TEST_F(RunWindow, AListWithAnUnreadableFileIsRefusedBeforeAnythingRuns) {
    startProgram();
    const std::string broken = temp.file("broken.avi");
    test::writeFile(broken, "not a video");
    QStringList boxes;
    answerBoxes({QMessageBox::Ok}, &boxes);
    window->vst_movieDragDrop(
        {QString::fromStdString(video("first.mp4")), QString::fromStdString(broken)});
    ASSERT_EQ(engine->movieCount(), 2u);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QString::fromStdString(broken))) << boxes[0].toStdString();

    // Both starts: Next on the start page and the big button.
    for (const bool bigButton : {false, true}) {
        walkToStart();
        boxes.clear();
        answerBoxes({QMessageBox::Ok}, &boxes);
        if (bigButton)
            window->bt_convertClick();
        else
            next();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0], QStringLiteral("Invalid video file. | This file is not a video that "
                                           "Mavora lite can read; remove it from the list to "
                                           "convert the others:\n") +
                                QString::fromStdString(broken));
        EXPECT_EQ(window->page(), TfrmMain::VideosPage);
        EXPECT_FALSE(engine->conversionRunning());
        EXPECT_FALSE(fileExists(outputFolder()));
        EXPECT_EQ(test::readFile(engine->log.path()).find("Start new compilation"),
                  std::string::npos);
    }

    window->vst_movie->selectionModel()->select(window->videoList->index(1, 0),
                                                QItemSelectionModel::ClearAndSelect);
    window->bt_deleteClick();
    walkToStart();
    next();
    ASSERT_EQ(waitForRunEnd(), terminated) << messageDump();
    EXPECT_TRUE(test::readDvd(image()).readable);
}

// A first start shows Automatic for the standard and the shape, and "Max" for the speed;
// "Max" stays "Max" from one medium to the next and across a restart.
TEST_F(RunWindow, AFirstStartShowsAutomaticAndMaxStaysMax) {
    environment.set("MAVORA_VIRTUAL_MEDIUM", "dvd-rw-used");
    ASSERT_FALSE(fileExists(settingsFilePath()));
    startProgram();
    EXPECT_EQ(window->cb_videoFormat->currentText(), QStringLiteral("Automatic"));
    EXPECT_EQ(window->cb_TVScreen->currentText(), QStringLiteral("Automatic"));
    EXPECT_EQ(window->cb_speeds->currentText(), QStringLiteral("Max"));
    const int rewritableTop = window->cb_speeds->itemData(window->cb_speeds->count() - 1).toInt();
    window->close();
    EXPECT_EQ(MavoraSetting().burnerSpeed, 706) << "a fresh object keeps its value";
    MavoraSetting saved;
    saved.load(settingsFilePath());
    EXPECT_EQ(saved.burnerSpeed, maxBurnerSpeed);
    EXPECT_EQ(saved.videoFormat, 0);
    EXPECT_EQ(saved.screenFormat, 0);

    // Another medium with other speeds, after a restart.
    environment.unset("MAVORA_VIRTUAL_MEDIUM");
    startProgram();
    EXPECT_EQ(window->cb_speeds->currentText(), QStringLiteral("Max"));
    EXPECT_NE(window->cb_speeds->itemData(window->cb_speeds->count() - 1).toInt(), rewritableTop);
    EXPECT_EQ(engine->settings.burnerSpeed, maxBurnerSpeed);
}

TEST_F(RunWindow, TheLabelFieldTakesNoMoreThanADiscLabelHolds) {
    startProgram();
    window->ed_diskLabel->setText(QString(40, QLatin1Char('a')));
    EXPECT_EQ(engine->discLabel(), std::string(32, 'a'));
    window->ed_diskLabel->setText(QString(20, QChar(0xE9))); // two bytes each
    EXPECT_EQ(window->ed_diskLabel->text(), QString(16, QChar(0xE9)));
    EXPECT_EQ(engine->discLabel().size(), 32u);
}

// The program itself, as a closed terminal or a logout stops it: the window closes as its
// close button does and saves the settings.
TEST(WizardProgram, StopSignalsCloseTheWindowAndSaveTheSettings) {
    for (const int signal : {SIGHUP, SIGTERM}) {
        test::TempDir home;
        createDirectoryTree(home.file("config/pellund/Mavora"));
        test::writeFile(home.file("config/pellund/Mavora/settings.ini"),
                        "[Window]\r\ncheckVersion=0\r\n");
        auto program = ChildProcess::start(
            {{test::binFolder() + "/mavora"},
             {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.file("config"),
              "XDG_STATE_HOME=" + home.file("state"), "QT_QPA_PLATFORM=offscreen",
              "ASAN_OPTIONS=detect_leaks=0"}, // Qt's font caches outlive main on purpose
             true});
        ASSERT_TRUE(program);
        // Once started, the program has written its log's folder.
        QElapsedTimer clock;
        clock.start();
        while (!fileExists(home.file("state/pellund/Mavora")) && clock.elapsed() < 30000)
            QTest::qWait(50);
        QTest::qWait(500);
        kill(program->pid(), signal);
        const auto status = program->waitFor(std::chrono::seconds(30));
        ASSERT_TRUE(status.has_value()) << strsignal(signal);
        EXPECT_EQ(*status, 0) << strsignal(signal);
        EXPECT_NE(
            test::readFile(home.file("config/pellund/Mavora/settings.ini")).find("workingFolder"),
            std::string::npos)
            << strsignal(signal);
    }
}

TEST_F(RunWindow, BurningAFolderTooBigForTheDiscIsRefused) {
    environment.set("MAVORA_VIRTUAL_CAPACITY", "1"); // one sector
    startProgram();
    std::filesystem::create_directories(temp.file("old/VIDEO_TS"));
    test::writeFile(temp.file("old/VIDEO_TS/VIDEO_TS.IFO"), "ifo");
    test::writeFile(temp.file("old/VIDEO_TS/VTS_01_1.VOB"), std::string(4096, 'v'));
    engine->setOutputFolder(temp.file("old"));
    window->setBurnOnly(true);
    QStringList boxes;
    answerBoxes({QMessageBox::Ok}, &boxes);
    EXPECT_FALSE(window->launchBurn());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Movie to big to burn. | The compiled movie")));

    engine->setOutputFolder(temp.file("missing"));
    boxes.clear();
    answerBoxes({QMessageBox::Cancel}, &boxes);
    EXPECT_FALSE(window->launchBurn());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Invalid compilation. | The folder does not exist. Burn is "
                                       "not possible."));
}

TEST_F(RunWindow, ClosingDuringAConversionCancelsItAndSavesTheSettings) {
    startProgram();
    engine->settings.burnEnabled = false;
    engine->settings.quality = 2;
    window->applySettings();
    window->vst_movieDragDrop({QString::fromStdString(video("long.mp4", 30.0))});
    walkToStart();
    next();
    ASSERT_EQ(window->page(), TfrmMain::ProgressPage);
    QElapsedTimer clock;
    clock.start();
    while (!window->windowTitle().startsWith(QStringLiteral("Mavora Zere ")) &&
           clock.elapsed() < 120000)
        QTest::qWait(10);
    ASSERT_TRUE(engine->conversionRunning());
    window->stopQuestionAfterMs = 600000; // no question: see the test below
    window->close();
    EXPECT_FALSE(engine->conversionRunning());
    MavoraSetting saved;
    saved.load(settingsFilePath());
    EXPECT_EQ(saved.quality, 2);
    EXPECT_FALSE(saved.burnEnabled);
    EXPECT_EQ(saved.workingFolder, temp.file("work"));
    window.reset();
}

// A conversion that has run a while is stopped only when the user says so, whichever way
// they ask: "< Prev", Cancel, or closing the window (its close button, Alt+F4). Enter keeps
// it going. After the stop, the list says it in words, without the programs' stop lines.
TEST_F(RunWindow, StoppingAConversionThatRunsAWhileAsksFirst) {
    startProgram();
    engine->settings.burnEnabled = false;
    engine->settings.quality = 2;
    window->applySettings();
    window->vst_movieDragDrop({QString::fromStdString(video("long.mp4", 60.0))});
    walkToStart();
    window->stopQuestionAfterMs = 0;
    next();
    ASSERT_EQ(window->page(), TfrmMain::ProgressPage);
    QElapsedTimer clock;
    clock.start();
    while (!window->windowTitle().startsWith(QStringLiteral("Mavora Zere ")) &&
           clock.elapsed() < 120000)
        QTest::qWait(10);
    ASSERT_TRUE(engine->conversionRunning());

    // The red icon on "Stop", the green one on "Go on": the colour most of each icon has.
    bool iconsChecked = false;
    test::onNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        const auto redOverGreen = [](QAbstractButton* button) {
            const QImage image =
                button->icon().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
            long red = 0, green = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor colour = image.pixelColor(x, y);
                    red += colour.red() * colour.alpha();
                    green += colour.green() * colour.alpha();
                }
            return red - green;
        };
        EXPECT_EQ(test::shownText(box->button(QMessageBox::Yes)->text()), QStringLiteral("Stop"));
        EXPECT_GT(redOverGreen(box->button(QMessageBox::Yes)), 0);
        EXPECT_LT(redOverGreen(box->button(QMessageBox::No)), 0);
        iconsChecked = true;
        box->button(QMessageBox::No)->click();
    });
    window->bt_prev->click();
    EXPECT_TRUE(iconsChecked);

    const std::pair<const char*, std::function<void()>> ways[] = {
        {"< Prev", [&] { window->bt_prev->click(); }},
        {"Cancel", [&] { next(); }},
        {"close", [&] { window->close(); }},
    };
    for (const auto& [way, ask] : ways) {
        QStringList boxes;
        answerBoxes({QMessageBox::No}, &boxes);
        ask();
        ASSERT_EQ(boxes.size(), 1) << way;
        EXPECT_EQ(boxes[0], QStringLiteral("Stop the conversion | Stop the conversion? The work "
                                           "done so far is thrown away."))
            << way;
        EXPECT_EQ(boxDefaults.back(), QMessageBox::No) << way;
        EXPECT_TRUE(engine->conversionRunning()) << way;
        EXPECT_TRUE(window->isVisible()) << way;
        EXPECT_EQ(test::shownText(window->bt_next->text()), QStringLiteral("Cancel")) << way;
    }

    QStringList boxes;
    answerBoxes({QMessageBox::Yes}, &boxes);
    next();
    ASSERT_EQ(waitForRunEnd(), cancelled) << messageDump();
    EXPECT_TRUE(listed("You cancelled the conversion.")) << messageDump();
    EXPECT_EQ(messageDump().find("signal"), std::string::npos) << messageDump();
    EXPECT_EQ(messageDump().find("Immediate exit"), std::string::npos) << messageDump();
    EXPECT_TRUE(window->lb_time->text().isEmpty());
    // The bar shows what was encoded, not the whole video.
    EXPECT_LT(window->pb_encode->value(), window->pb_encode->maximum() / 2);
    EXPECT_EQ(test::overlappingTexts(window.get()).join('\n').toStdString(), "");
    EXPECT_FALSE(fileExists(outputFolder()));
}

// The conversion ends, and the disc is written, while the question is open: Stop can stop
// nothing any more, and the list says so.
TEST_F(RunWindow, AStopThatComesWhenTheDiscIsBeingWrittenSaysSo) {
    startProgram();
    ASSERT_TRUE(engine->settings.burnEnabled);
    window->vst_movieDragDrop({QString::fromStdString(video("first.mp4", 2.0))});
    walkToStart();
    window->stopQuestionAfterMs = 0;
    next();
    ASSERT_EQ(window->page(), TfrmMain::ProgressPage);
    ASSERT_TRUE(engine->conversionRunning());

    QString question;
    test::onModal([](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; },
                  [&](QWidget* modal) {
                      auto* box = static_cast<QMessageBox*>(modal);
                      question = box->text();
                      QElapsedTimer clock;
                      clock.start();
                      while (engine->conversionRunning() && clock.elapsed() < 120000)
                          QTest::qWait(5);
                      box->button(QMessageBox::Yes)->click();
                  });
    next();
    EXPECT_TRUE(question.startsWith(QStringLiteral("Stop the conversion?")));
    ASSERT_EQ(waitForRunEnd(), terminated) << messageDump();
    EXPECT_TRUE(listed("The disc was already being written; it was finished.")) << messageDump();
    EXPECT_TRUE(listed("Birn finished")) << messageDump();
    EXPECT_FALSE(listed("You cancelled the conversion.")) << messageDump();
    EXPECT_EQ(window->pb_encode->value(), window->pb_encode->maximum());
    EXPECT_TRUE(test::readDvd(image()).readable);
}

TEST_F(RunWindow, StartUpLoadsTheSettingsAndShowsTheReminderForANewerVersion) {
    MavoraSetting stored;
    stored.quality = 1;
    stored.burnEnabled = false;
    stored.workingFolder = temp.file("stored");
    createDirectoryTree(directoryPart(settingsFilePath()));
    ASSERT_TRUE(stored.save(settingsFilePath()));
    test::HttpTestServer server({"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n9.0.0.0\r\n"});

    engine = std::make_unique<Mavora>();
    window = std::make_unique<TfrmMain>(*engine);
    window->startUp.toolsFolder = test::toolsFolder();
    window->startUp.versionServer.host = server.hostAndPort();
    window->show();
    int reminders = 0;
    // First activation, then the start timer: the reminder shows at both.
    const auto answerNo = [&](QWidget* modal) {
        if (auto* reminder = qobject_cast<TFrmNewVersionReminder*>(modal)) {
            ++reminders;
            reminder->noButton()->click();
        } else {
            modal->close();
        }
    };
    test::onNextModal(answerNo);
    window->ApplicationEventsActivate();
    EXPECT_EQ(reminders, 1);
    test::onNextModal(answerNo);
    QElapsedTimer clock;
    clock.start();
    while (reminders < 2 && clock.elapsed() < 120000)
        QTest::qWait(10);
    EXPECT_EQ(reminders, 2);

    EXPECT_TRUE(window->activated());
    EXPECT_EQ(engine->toolsFolder(), test::toolsFolder());
    EXPECT_EQ(engine->settings.quality, 1);
    EXPECT_EQ(engine->settings.workingFolder, temp.file("stored"));
    EXPECT_FALSE(window->cb_burnEnabled->isChecked());
    EXPECT_FALSE(engine->cdRecord.burners.empty()); // the disc image writer at least
    EXPECT_EQ(window->page(), TfrmMain::VideosPage);
    // The forwarding functions are in place.
    EXPECT_TRUE(engine->onEncodeProgress && engine->onBurnFinished && engine->onDiscReady);
    window->ApplicationEventsActivate(); // once only: no further reminder
    QTest::qWait(50);
    EXPECT_EQ(reminders, 2);
}

} // namespace
} // namespace mavora
