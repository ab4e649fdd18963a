// The wizard window: pages, the caption of Next, burn-only mode, speeds and enabling.

#include "burning/ImageWriterAddress.h"
#include "platform/Paths.h"
#include "tests/wizard/WizardTestSupport.h"
#include "wizard/MenuPreview.h"
#include "wizard/SpeedList.h"
#include "wizard/TfrmMain.h"
#include "wizard/VideoListModel.h"
#include "wizard/VideoListView.h"
#include "wizard/look/TVistaButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace mavora {
namespace {

using test::onNextModal;
using test::videoRecord;

class WizardWindow : public test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        engine->settings.burnerSpeed = 8;
        addWriter("[sr0] HL-DT-ST DVDRAM", {16, 8, 4});
        addWriter("[sr1] no speeds", {});
        makeWindow();
    }
    QString next() const { return test::shownText(window->bt_next->text()); }
    QStringList speedTexts() const {
        QStringList texts;
        for (int i = 0; i < window->cb_speeds->count(); ++i)
            texts << window->cb_speeds->itemText(i);
        return texts;
    }
    // A listed video whose file exists (the start checks that its videos can be read).
    void addVideo() {
        test::writeFile(temp.file("a.avi"), "avi");
        addRecord(videoRecord(temp.file("a.avi"), 90));
    }
    // Makes a folder with a file in it, as an authored compilation would be.
    std::string makeFolder(const std::string& name) {
        const std::string folder = temp.file(name);
        std::filesystem::create_directories(folder + "/VIDEO_TS");
        test::writeFile(folder + "/VIDEO_TS/VIDEO_TS.IFO", "ifo");
        return folder;
    }
};

TEST_F(WizardWindow, StartsOnTheVideoListInItsDesignedPlace) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("mavora lite"));
    EXPECT_EQ(window->page(), 0);
    EXPECT_EQ(window->pc_main->currentIndex(), 0);
    EXPECT_EQ(next(), QStringLiteral("Next >"));
    EXPECT_EQ(window->size(), QSize(412, 251));
    EXPECT_EQ(window->minimumSize(), QSize(412, 251));
    EXPECT_EQ(window->bt_next->geometry(), QRect(326, 219, 80, 26));
    EXPECT_EQ(window->bt_video->geometry(), QRect(7, 8, 48, 48));
    EXPECT_EQ(window->pc_main->geometry(), QRect(72, 0, 340, 251));
    EXPECT_TRUE(window->bt_video->Checked());
    EXPECT_FALSE(window->bt_prev->isEnabled());
}

TEST_F(WizardWindow, GrowsWithItsAnchors) {
    window->resize(512, 301);
    EXPECT_EQ(window->pc_main->geometry(), QRect(72, 0, 440, 301));
    EXPECT_EQ(window->bt_next->geometry(), QRect(426, 269, 80, 26));
    EXPECT_EQ(window->bt_help->geometry(), QRect(7, 270, 24, 24));
    EXPECT_EQ(window->bt_video->geometry(), QRect(7, 8, 48, 48));
    window->setPage(1); // a hidden page follows the size once it shows
    EXPECT_EQ(window->cb_videoFormat->width(), 344);
    // The start button stays in the middle of the page.
    window->setPage(3);
    const QRect button = window->bt_convert->geometry();
    EXPECT_EQ(button.topLeft(), QPoint((440 - 255) / 2, (301 - 128) / 2));
    EXPECT_LE(std::abs(window->lb_convert->geometry().center().y() - button.center().y()), 1);
}

TEST_F(WizardWindow, SetPageClampsAndDoesNothingForTheCurrentPage) {
    window->setPage(7);
    EXPECT_EQ(window->page(), 5);
    EXPECT_EQ(window->pc_main->currentIndex(), 5);
    window->setPage(-1);
    EXPECT_EQ(window->page(), 0);
    EXPECT_EQ(window->pc_main->currentIndex(), 0);

    // The same page again: not even the controls are brought in line.
    engine->settings.videoFormat = 2;
    window->setPage(0);
    EXPECT_EQ(window->cb_videoFormat->currentIndex(), 0);
    window->setPage(1);
    EXPECT_EQ(window->cb_videoFormat->currentIndex(), 2);
}

TEST_F(WizardWindow, NextCaptionOnEveryPage) {
    window->setBurnOnly(false);
    const char* expected[] = {"Next >", "Next >", "Next >", "Convert", "Next >", "Close"};
    for (int page = 5; page >= 0; --page) {
        window->setPage(page);
        EXPECT_EQ(next(), QString::fromLatin1(expected[page])) << "page " << page;
    }
    window->setPage(5);
    window->rb_new->setChecked(true);
    EXPECT_EQ(next(), QStringLiteral("New"));
    window->rb_burn->setChecked(true);
    EXPECT_EQ(next(), QStringLiteral("Burn"));
    window->rb_close->setChecked(true);
    EXPECT_EQ(next(), QStringLiteral("Close"));
}

TEST_F(WizardWindow, LeftButtonsMarkTheirPageAndRestWhileARunIsShown) {
    const auto marks = [this] {
        return std::vector<bool>{window->bt_video->Checked(), window->bt_output->Checked(),
                                 window->bt_burn->Checked()};
    };
    window->setPage(1);
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
    QTest::mousePress(window->bt_burn, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(window->bt_burn, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(window->page(), 2);
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, true}));
    QTest::mousePress(window->btp_file, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(window->page(), 0);
    QTest::mouseRelease(window->btp_file, Qt::LeftButton, {}, QPoint(5, 5));
    window->pm_videolist->hide();

    window->setPage(4);
    for (TVistaButton* button : {window->bt_video, window->btp_file, window->bt_output,
                                 window->btp_video, window->bt_burn, window->btp_burn})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, false}));
    window->setPage(3);
    EXPECT_TRUE(window->bt_output->isEnabled());
}

TEST_F(WizardWindow, WalkingWithNextAndPrev) {
    // Without a video, Next on the list opens the add dialog and stays.
    QString title;
    test::rejectNextModal(&title);
    window->bt_nextClick();
    EXPECT_EQ(title, window->od_open->windowTitle());
    EXPECT_EQ(window->page(), 0);

    addVideo();
    window->bt_nextClick();
    EXPECT_EQ(window->page(), 1);
    window->bt_nextClick();
    EXPECT_EQ(window->page(), 2);
    window->bt_nextClick();
    EXPECT_EQ(window->page(), 3);
    // No disc to burn on: the start refuses with a message and goes back to the burning
    // options.
    QString refusal;
    test::rejectNextModal(&refusal);
    window->bt_nextClick();
    EXPECT_EQ(refusal, QStringLiteral("Insert DVD disk."));
    EXPECT_EQ(window->page(), 2);
    window->setPage(3);
    test::rejectNextModal();
    window->bt_convertClick();
    EXPECT_EQ(window->page(), 2);
    window->bt_prevClick();
    EXPECT_EQ(window->page(), 1);
    EXPECT_TRUE(window->bt_prev->isEnabled());

    // While Next reads "Cancel" both buttons cancel and the page stays.
    window->setPage(4);
    window->bt_next->setText(TfrmMain::cancelCaption);
    window->bt_prevClick();
    window->bt_nextClick();
    EXPECT_EQ(window->page(), 4);
    window->bt_next->setText(TfrmMain::nextCaption);
    window->bt_nextClick();
    EXPECT_EQ(window->page(), 5);
}

TEST_F(WizardWindow, NextOnTheSettingsPagesWithoutVideosGoesBackToTheList) {
    window->setPage(2);
    test::rejectNextModal();
    window->bt_nextClick();
    EXPECT_EQ(window->page(), 0);
}

TEST_F(WizardWindow, SpeedsListTheSlowestFirstAndSelectTheStoredSpeed) {
    EXPECT_EQ(window->cb_burnerList->count(), 2);
    EXPECT_EQ(window->cb_burnerList->currentIndex(), 0);
    EXPECT_EQ(speedTexts(), (QStringList{"Max", "4x", "8x", "16x"}));
    EXPECT_EQ(window->cb_speeds->currentText(), QStringLiteral("8x"));
    EXPECT_EQ(engine->settings.burnerSpeed, 8);

    // Choosing "Max" stores "Max", not the speed this medium offers: it stays "Max" for the
    // next medium and the next start.
    window->cb_speeds->setCurrentIndex(0);
    window->cb_speeds->activated(0);
    EXPECT_EQ(engine->settings.burnerSpeed, maxBurnerSpeed);
    window->fillSpeeds();
    EXPECT_EQ(window->cb_speeds->currentText(), QStringLiteral("Max"));

    // A writer without speeds leaves the list empty and greyed.
    window->cb_burnerList->setCurrentIndex(1);
    window->cb_burnerList->activated(1);
    EXPECT_EQ(engine->settings.burnerIndex, 1);
    EXPECT_EQ(window->cb_speeds->count(), 0);
    EXPECT_FALSE(window->cb_speeds->isEnabled());
}

TEST_F(WizardWindow, AStoredSpeedTheMediumLacksBecomesTheNearestShownAndStored) {
    struct Case {
        int stored;
        QString shown;
        int used;
    };
    const Case cases[] = {
        {5644, "16x", 16}, // far above every speed
        {2, "4x", 4},      // below every speed
        {11, "8x", 8},     // between two speeds, nearer the slower
        {13, "16x", 16},   // nearer the faster
        {6, "4x", 4},      // a tie goes to the slower
        {maxBurnerSpeed, "Max", maxBurnerSpeed},
        {-1, "4x", 4},
    };
    for (const Case& c : cases) {
        engine->settings.burnerSpeed = c.stored;
        window->fillSpeeds();
        EXPECT_EQ(window->cb_speeds->currentText(), c.shown) << c.stored;
        EXPECT_EQ(window->cb_speeds->currentData().toInt(), c.used) << c.stored;
        EXPECT_EQ(engine->settings.burnerSpeed, c.used) << c.stored;
    }
}

TEST_F(WizardWindow, StoredWriterIndexIsKeptInRange) {
    engine->settings.burnerIndex = 5;
    window->applySettings();
    EXPECT_EQ(window->cb_burnerList->currentIndex(), 1);
    EXPECT_EQ(engine->settings.burnerIndex, 1);
}

TEST_F(WizardWindow, UncheckingBurnGreysTheBurningOptionsUnlessBurnOnly) {
    window->setPage(2);
    const std::vector<QWidget*> options = {window->cb_burnerList,      window->cb_speeds,
                                           window->bt_eject,           window->lb_target,
                                           window->cb_removeAfterBurn, window->cb_ejectAfterBurn,
                                           window->lb_diskLabel,       window->ed_diskLabel};
    ASSERT_TRUE(window->cb_burnEnabled->isChecked());
    for (QWidget* option : options)
        EXPECT_TRUE(option->isEnabled());
    window->cb_burnEnabled->click();
    EXPECT_FALSE(engine->settings.burnEnabled);
    for (QWidget* option : options)
        EXPECT_FALSE(option->isEnabled()) << option->metaObject()->className();

    window->setBurnOnly(true);
    window->updateControls();
    EXPECT_TRUE(window->cb_burnEnabled->isChecked());
    EXPECT_FALSE(window->cb_burnEnabled->isEnabled());
    EXPECT_FALSE(engine->settings.burnEnabled) << "burn-only leaves the setting alone";
    for (QWidget* option : options)
        EXPECT_TRUE(option->isEnabled());

    // Back on the list, burn-only ends and the box shows the setting again.
    window->setPage(0);
    EXPECT_FALSE(window->burnOnly());
    EXPECT_FALSE(window->cb_burnEnabled->isChecked());
    EXPECT_TRUE(window->cb_burnEnabled->isEnabled());
}

TEST_F(WizardWindow, SettingsPagesStoreWhatTheUserPicks) {
    window->setPage(1);
    window->cb_quality->setCurrentIndex(2);
    window->cb_quality->activated(2);
    window->cb_TVScreen->setCurrentIndex(2);
    window->cb_TVScreen->activated(2);
    EXPECT_EQ(engine->settings.quality, 2);
    EXPECT_EQ(engine->settings.screenFormat, 2);
    EXPECT_EQ(window->ed_chapterMinutes->value(), 5);
    EXPECT_EQ(window->ed_chapterMinutes->minimum(), 0);
    EXPECT_EQ(window->ed_chapterMinutes->maximum(), 30);
    window->ed_chapterMinutes->setValue(12);
    EXPECT_EQ(engine->settings.chapterMinutes, 12);
    window->ed_chapterMinutes->setValue(0);
    EXPECT_EQ(engine->settings.chapterMinutes, 0);
    EXPECT_EQ(window->cb_filmSpeedUp->text().simplified(),
              QStringLiteral("Pla&y 24-frame films at the PAL speed (4 % faster, no repeated "
                             "pictures)"));
    EXPECT_TRUE(window->cb_filmSpeedUp->isChecked());
    window->cb_filmSpeedUp->click();
    EXPECT_FALSE(engine->settings.filmSpeedUp);
    window->setPage(2);
    window->cb_ejectAfterBurn->click();
    window->cb_removeAfterBurn->click();
    EXPECT_FALSE(engine->settings.eject);
    EXPECT_FALSE(engine->settings.removeFiles);
    QTest::keyClicks(window->ed_diskLabel, QStringLiteral("HOLIDAY"));
    EXPECT_EQ(engine->discLabel(), "HOLIDAY");
}

TEST_F(WizardWindow, DiscMenuBoxPreviewsTheFirstPageAndTheListShowsThePictures) {
    for (const char* name : {"a.avi", "b.avi"}) {
        test::writeFile(temp.file(name), "avi");
        ILDVDAuthorMovie movie = videoRecord(temp.file(name), 90);
        // A red picture of the video's shape, as the probe would have taken.
        movie.picture = {32, 18, {}};
        for (int i = 0; i < 32 * 18; ++i)
            movie.picture.rgb.insert(movie.picture.rgb.end(), {220, 30, 30});
        addRecord(movie);
    }
    const QPixmap icon = window->videoList->data(window->videoList->index(0, 0), Qt::DecorationRole)
                             .value<QPixmap>();
    EXPECT_EQ(icon.toImage().pixelColor(8, 8).red(), 220);
    window->setPage(1);
    QLabel* preview = window->menuPreview->img_menu;
    EXPECT_TRUE(window->menuPreview->cb_menu->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!preview->pixmap().isNull(), 60000);
    EXPECT_GE(preview->pixmap().width(), 120);
    EXPECT_LE(preview->pixmap().width(), preview->width());
    // Its tooltip shows it large enough to read its names.
    const QString tip = preview->toolTip();
    ASSERT_TRUE(tip.startsWith(QStringLiteral("<img src=\""))) << tip.toStdString();
    const QString file = tip.section(QLatin1Char('"'), 1, 1);
    EXPECT_EQ(QImage(file).width(), 384);
    // A click opens the menu at the size it has on the screen it is made for.
    QTimer::singleShot(0, [this] {
        QDialog* dialog = window->menuPreview->fullSize;
        ASSERT_NE(dialog, nullptr);
        auto* page = dialog->findChild<QLabel*>(QStringLiteral("img_page"));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->pixmap().width(), 768);
        dialog->accept();
    });
    QTest::mouseClick(preview, Qt::LeftButton);
    EXPECT_EQ(window->menuPreview->fullSize, nullptr);
    // A larger window, a larger preview.
    const int small = preview->pixmap().width();
    window->resize(window->width() * 2, window->height() * 2);
    QTRY_VERIFY_WITH_TIMEOUT(preview->pixmap().width() > 3 * small / 2, 60000);
    window->menuPreview->cb_menu->click();
    EXPECT_FALSE(engine->settings.menu);
    EXPECT_TRUE(preview->pixmap().isNull());
}

TEST_F(WizardWindow, BurnAnExistingCompilation) {
    addVideo();
    engine->setDiscLabel("OLD");
    const std::string folder = makeFolder("compilation");
    onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_EQ(dialog, window->sd_burn);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select the DVD folder to burn"));
        test::pickInChooser(dialog, QString::fromStdString(folder), QString::fromStdString(folder));
    });
    window->setPage(2);
    window->mi_burnClick();
    EXPECT_TRUE(window->burnOnly());
    EXPECT_EQ(window->page(), 2);
    EXPECT_EQ(engine->movieCount(), 0u);
    EXPECT_EQ(window->videoList->rowCount(), 0);
    EXPECT_EQ(engine->discLabel(), "");
    EXPECT_EQ(engine->outputFolder(), folder);

    window->bt_nextClick();
    EXPECT_EQ(window->page(), 3);
    EXPECT_EQ(next(), QStringLiteral("Burn"));

    // Without the folder, Next on the settings pages stays without a word.
    std::filesystem::remove_all(folder);
    window->setPage(2);
    window->bt_nextClick();
    EXPECT_EQ(window->page(), 2);
}

TEST_F(WizardWindow, LastPageChoices) {
    addVideo();
    const std::string folder = makeFolder("authored");
    engine->setOutputFolder(folder);

    window->setPage(5);
    window->rb_burn->setChecked(true);
    window->bt_nextClick();
    EXPECT_TRUE(window->burnOnly());
    EXPECT_EQ(window->page(), 2);
    EXPECT_TRUE(fileExists(folder));
    window->setPage(3);
    EXPECT_EQ(next(), QStringLiteral("Burn"));
    // The big button says what it will do.
    EXPECT_EQ(window->lb_convert->text(), QStringLiteral("Burn now!"));
    EXPECT_TRUE(window->bt_convert->toolTip().startsWith(QStringLiteral("Burn now!!! (")));

    window->setPage(5);
    window->rb_new->setChecked(true);
    window->bt_nextClick();
    EXPECT_EQ(window->page(), 0);
    EXPECT_EQ(engine->movieCount(), 0u);
    EXPECT_EQ(window->videoList->rowCount(), 0);
    EXPECT_TRUE(fileExists(folder)) << "no burn succeeded, so the folder stays";
    window->setPage(3);
    EXPECT_EQ(next(), QStringLiteral("Convert"));
    EXPECT_EQ(window->lb_convert->text(), QStringLiteral("Convert now!"));
}

// The disc image writer writes a file: its speeds and the eject controls are greyed, and
// their tooltips say why; a drive gets them back.
TEST_F(WizardWindow, TheDiscImageWriterOffersNoSpeedAndNoTray) {
    addWriter("Disc image writer", {16}, imageWriterAddress);
    window->applySettings();
    window->setPage(2);
    const std::vector<QWidget*> driveOnly = {window->cb_speeds, window->bt_eject,
                                             window->cb_ejectAfterBurn};
    for (const int writer : {2, 0}) {
        window->cb_burnerList->setCurrentIndex(writer);
        emit window->cb_burnerList->activated(writer);
        const bool image = writer == 2;
        for (QWidget* control : driveOnly) {
            EXPECT_EQ(control->isEnabled(), !image) << control->metaObject()->className();
            EXPECT_EQ(control->toolTip().contains(QStringLiteral("disc image writer")), image)
                << control->toolTip().toStdString();
        }
    }
    EXPECT_TRUE(window->bt_eject->toolTip().endsWith(QStringLiteral("(Alt+J)")));
}

TEST_F(WizardWindow, CloseAfterASuccessfulBurnRemovesTheAuthoredFolder) {
    // Made by this window's run where the program makes it: only such a folder is removed.
    const std::string folder = temp.file("work/authored");
    addVideo();
    const DiscDialogs dialogs{[](const DiscMessage&) {}, [](const DiscMessage&) { return true; }};
    ASSERT_TRUE(engine->prepareConversion(dialogs, false, folder));
    makeFolder("work/authored");
    engine->settings.removeFiles = true;
    window->setLastBurnSucceeded(true);
    window->setPage(5);
    window->rb_close->setChecked(true);
    window->bt_nextClick();
    EXPECT_FALSE(fileExists(folder));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WizardWindow, AFailedBurnKeepsTheAuthoredFolder) {
    const std::string folder = makeFolder("authored");
    engine->setOutputFolder(folder);
    engine->settings.removeFiles = true;
    window->setLastBurnSucceeded(false);
    window->setPage(5);
    window->bt_nextClick();
    EXPECT_TRUE(fileExists(folder));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WizardWindow, TheWorkingFolderItselfIsNeverRemoved) {
    std::filesystem::create_directories(engine->settings.workingFolder);
    engine->setOutputFolder(engine->settings.workingFolder);
    window->setLastBurnSucceeded(true);
    window->setPage(5);
    window->rb_new->setChecked(true);
    // The user is told why the folder stays.
    QString title;
    test::rejectNextModal(&title);
    window->bt_nextClick();
    EXPECT_EQ(title, QStringLiteral("Remove data after burn."));
    EXPECT_TRUE(fileExists(engine->settings.workingFolder));
}

// What the keyboard reaches on the shown page: the buttons, lists and fields that are shown
// and enabled, and the lists of videos and messages (Tab reaches them; they have no key).
std::vector<QWidget*> keyboardWidgets(QWidget* window) {
    std::vector<QWidget*> found;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const bool control =
            qobject_cast<QAbstractButton*>(widget) || qobject_cast<TVistaButton*>(widget) ||
            qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
            qobject_cast<QAbstractItemView*>(widget) ||
            (qobject_cast<QLineEdit*>(widget) &&
             !qobject_cast<QAbstractSpinBox*>(widget->parentWidget()));
        if (control && widget->window() == window && widget->isVisible() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus))
            found.push_back(widget);
    }
    return found;
}

// The Alt+letter key of a control: the marked letter of its caption or of the label before
// it, or the key it was given.
QKeySequence keyOf(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return QKeySequence::mnemonic(button->text());
    if (auto* picture = qobject_cast<TVistaButton*>(widget))
        return picture->key();
    for (QLabel* label : widget->window()->findChildren<QLabel*>())
        if (label->buddy() == widget)
            return QKeySequence::mnemonic(label->text());
    for (QShortcut* shortcut : widget->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
        return shortcut->key();
    return {};
}

QString nameOf(const QWidget* widget) {
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        if (!button->text().isEmpty())
            return button->text();
    return widget->toolTip().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                       : widget->toolTip();
}

// A list of many unreadable files: the refusal names the first ten, so that its box fits.
TEST_F(WizardWindow, ARefusalNamesTheFirstTenUnreadableFiles) {
    // Added behind the window's back: each add would show its own box.
    for (int i = 1; i <= 12; ++i)
        engine->author.addProbedMovie(
            videoRecord(temp.file("broken" + std::to_string(i) + ".avi"), 0.0));
    window->setPage(TfrmMain::StartPage);
    QString text;
    test::acceptNextBox(nullptr, &text);
    window->bt_convertClick();
    EXPECT_TRUE(text.contains(QString::fromStdString(temp.file("broken10.avi"))))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromStdString(temp.file("broken11.avi"))));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\u2026 and 2 more"))) << text.toStdString();
}

// Keys pressed as a user does: Alt+N from the list goes on and leaves the focus on Next, so
// that Enter goes on too; Alt+Q reaches the quality list through its label.
TEST_F(WizardWindow, AltKeysAndEnterWalkThePages) {
    addVideo();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    window->vst_movie->setFocus();
    QTest::keyClick(window.get(), Qt::Key_N, Qt::AltModifier);
    // A key clicks a push button as the mouse does, pressed a moment before it is released.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->page() == TfrmMain::VideoSettingsPage; }));
    EXPECT_TRUE(window->bt_next->hasFocus());
    QTest::keyClick(window->bt_next, Qt::Key_Return);
    EXPECT_EQ(window->page(), TfrmMain::BurnPage);
    QTest::keyClick(window.get(), Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->page() == TfrmMain::VideoSettingsPage; }));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::AltModifier);
    EXPECT_TRUE(window->cb_quality->hasFocus());
}

// Every page, in the states that show other controls: each shown button and choice has an
// Alt+letter key no other control of the page has, and Tab goes from the left column's top
// down, then through the page from its top left in reading order, then to Prev and Next.
TEST_F(WizardWindow, EveryPageHasUniqueKeysAndTabsInReadingOrder) {
    struct Case {
        const char* name;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"videos", [&] { window->setPage(TfrmMain::VideosPage); }},
        {"video settings", [&] { window->setPage(TfrmMain::VideoSettingsPage); }},
        {"burn, off", [&] { window->setPage(TfrmMain::BurnPage); }},
        {"burn, on",
         [&] {
             window->cb_burnEnabled->setChecked(true);
             window->setPage(TfrmMain::BurnPage);
         }},
        {"start", [&] { window->setPage(TfrmMain::StartPage); }},
        {"progress", [&] { window->setPage(TfrmMain::ProgressPage); }},
        {"what next, new",
         [&] {
             window->setPage(TfrmMain::WhatNextPage);
             window->rb_new->click();
         }},
        {"what next, close",
         [&] {
             window->setPage(TfrmMain::WhatNextPage);
             window->rb_close->click();
         }},
    };
    const int pageLeft = window->pc_main->mapTo(window.get(), QPoint(0, 0)).x();
    for (const Case& c : cases) {
        c.show();
        const std::vector<QWidget*> shown = keyboardWidgets(window.get());
        std::map<QKeySequence, QString> keys;
        for (QWidget* widget : shown) {
            if (qobject_cast<QAbstractItemView*>(widget))
                continue;
            const QKeySequence key = keyOf(widget);
            EXPECT_FALSE(key.isEmpty()) << c.name << ": " << nameOf(widget).toStdString();
            if (key.isEmpty())
                continue;
            const auto [at, fresh] = keys.emplace(key, nameOf(widget));
            EXPECT_TRUE(fresh) << c.name << ": " << key.toString().toStdString() << " on both "
                               << at->second.toStdString() << " and "
                               << nameOf(widget).toStdString();
        }

        // The chain Tab follows, from the window round to the window.
        std::vector<QWidget*> chain;
        for (QWidget* w = window->nextInFocusChain(); w != window.get(); w = w->nextInFocusChain())
            if (std::find(shown.begin(), shown.end(), w) != shown.end())
                chain.push_back(w);
        EXPECT_EQ(chain.size(), shown.size()) << c.name;
        const auto group = [&](QWidget* w) {
            if (w == window->bt_prev || w == window->bt_next)
                return 2;
            return w->mapTo(window.get(), QPoint(0, 0)).x() < pageLeft ? 0 : 1;
        };
        for (std::size_t i = 1; i < chain.size(); ++i) {
            QWidget* before = chain[i - 1];
            QWidget* after = chain[i];
            const std::string pair = std::string(c.name) + ": " + nameOf(before).toStdString() +
                                     " then " + nameOf(after).toStdString();
            ASSERT_LE(group(before), group(after)) << pair;
            if (group(before) != group(after))
                continue;
            const QRect a(before->mapTo(window.get(), QPoint(0, 0)), before->size());
            const QRect b(after->mapTo(window.get(), QPoint(0, 0)), after->size());
            const bool sameRow = b.top() <= a.bottom() && a.top() <= b.bottom();
            EXPECT_TRUE(sameRow ? a.left() < b.left() : a.top() < b.top()) << pair;
        }
    }
}

} // namespace
} // namespace mavora
