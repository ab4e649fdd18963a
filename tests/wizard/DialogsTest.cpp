// The small dialogs: About, Files infos, Properties and the new-version reminder.

#include "platform/Paths.h"
#include "settings/MavoraSetting.h"
#include "tests/wizard/WizardTestSupport.h"
#include "wizard/ShellOpen.h"
#include "wizard/TfrmMain.h"
#include "wizard/dialogs/TFrmAbout.h"
#include "wizard/dialogs/TFrmInfo.h"
#include "wizard/dialogs/TFrmNewVersionReminder.h"
#include "wizard/dialogs/TFrmProperties.h"
#include "wizard/look/TVistaManifest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace mavora {
namespace {

using test::onNextModal;

// The version is checked twice: as the box shows it, and through the static versionLine(), which
// joins four numbers with dots. Each number is printed in full and without padding, so 1, 12, 0,
// 65535 gives "Version 1.12.0.65535".
TEST(AboutDialog, ShowsTheProgramsOwnVersion) {
    TFrmAbout about;
    EXPECT_EQ(about.versionText(), QStringLiteral("Version 0.6.0.0"));
    EXPECT_EQ(TFrmAbout::versionLine(1, 12, 0, 65535), QStringLiteral("Version 1.12.0.65535"));
    // With resizing off in its look holder, the box keeps its size: its drawn borders cannot be
    // dragged.
    EXPECT_FALSE(about.lookHolder()->ResizeEnabled());
    // Opened, twice, the box has the focus on OK, and Enter closes it.
    for (int opened = 0; opened < 2; ++opened) {
        // show() returns at once, unlike exec(), so the test itself can send the key. The second
        // round proves that closing the box leaves nothing behind that moves the focus or blocks a
        // new opening.
        about.show();
        // Fatal on purpose: the key goes to whatever widget has the focus, so a wrong or null one
        // must stop the test first.
        ASSERT_EQ(about.focusWidget(), about.okButton());
        QTest::keyClick(about.focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), QDialog::Accepted);
    }
}

TEST(InfoDialog, KeepsLongLinesWholeAndGrowsWithItsMemo) {
    TFrmInfo info;
    // 500 characters are far wider than the memo, so any wrapping or cutting would show up in
    // text(). The lines are joined by a line feed, with none after the last.
    const std::string longLine(500, 'x');
    info.setLines({"---", "filename : /v/a b.avi", longLine});
    EXPECT_EQ(info.text(), QString::fromStdString("---\nfilename : /v/a b.avi\n" + longLine));
    EXPECT_EQ(info.memo()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(info.memo()->isReadOnly());
    info.show();
    // The sizes are read through the look holder, which reports the client area and not the frame
    // around it.
    EXPECT_EQ(info.lookHolder()->GetClientWidth(), 400);
    EXPECT_EQ(info.lookHolder()->GetClientHeight(), 200);
    const int memoWidth = info.memo()->width();
    // From 400 to 500 the client area gains 100 pixels, and the memo must take all of them.
    info.lookHolder()->SetClientWidth(500);
    EXPECT_EQ(info.memo()->width(), memoWidth + 100);
    info.hide();
}

// The dialog edits a private copy of the settings. prepare() fills that copy from the shared ones,
// OK writes it back and Cancel drops it; these tests check both directions.
class PropertiesDialog : public ::testing::Test {
protected:
    // The members are initialised in declaration order, so the shared settings exist before the
    // dialog that refers to them. Their values are set after the dialog is built, so it can pick
    // them up only in prepare().
    PropertiesDialog() : dialog(shared) {
        shared.workingFolder = "/old/folder";
        shared.videoFormat = 0;
        shared.quality = 1;
    }
    MavoraSetting shared;
    TFrmProperties dialog;
};

TEST_F(PropertiesDialog, CancelForgetsAFolderPickedWithTheButton) {
    test::TempDir picked;
    // The argument is the index of the page to open on.
    dialog.prepare(1);
    EXPECT_EQ(dialog.pages()->currentIndex(), 1);
    EXPECT_EQ(dialog.workingFolderEdit()->text(), QStringLiteral("/old/folder"));
    // The handler must be in place before the click: the click runs the chooser modally and comes
    // back only when it is closed.
    onNextModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        // An ASSERT inside a lambda leaves just the lambda; the test body goes on after the click.
        ASSERT_EQ(chooser, dialog.folderChooser());
        const QString folder = QString::fromStdString(picked.path());
        test::pickInChooser(chooser, folder, folder);
    });
    dialog.folderButton()->click();
    // The edit shows the absolute form of the path as QDir writes it, and the private copy must
    // already hold the folder although OK was not pressed.
    EXPECT_EQ(dialog.workingFolderEdit()->text(),
              QDir(QString::fromStdString(picked.path())).absolutePath());
    EXPECT_EQ(dialog.privateCopy().workingFolder, picked.path());
    dialog.cancelButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The picked folder lived in the private copy alone, so the shared settings still hold the
    // value from the fixture.
    EXPECT_EQ(shared.workingFolder, "/old/folder");

    // The next opening starts again from the shared settings.
    dialog.prepare(0);
    EXPECT_EQ(dialog.workingFolderEdit()->text(), QStringLiteral("/old/folder"));
}

TEST_F(PropertiesDialog, CancelledChooserKeepsTheFolder) {
    dialog.prepare(1);
    // Set before the click for the same reason as a handler: the chooser blocks until something
    // closes it.
    test::rejectNextModal();
    dialog.folderButton()->click();
    EXPECT_EQ(dialog.privateCopy().workingFolder, "/old/folder");
}

TEST_F(PropertiesDialog, OkHandsBackTheWholeCopyAsItWasOpened) {
    dialog.prepare(0);
    // The list index is itself the stored value: choosing entry 2 here is what makes videoFormat 2
    // after OK.
    dialog.videoFormatList()->setCurrentIndex(2);
    dialog.screenFormatList()->setCurrentIndex(1);
    // The click is aimed 5 pixels from the left edge, at half height. A check box reacts only on
    // its mark and label, so a click in the middle of a wide one could miss. The single click
    // turns the setting off, so it has to start out on.
    QTest::mouseClick(dialog.vistaThemeBox(), Qt::LeftButton, {},
                      QPoint(5, dialog.vistaThemeBox()->height() / 2));
    // Changed elsewhere while the dialog is open: OK puts back the value of the opening.
    shared.quality = 2;
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(shared.videoFormat, 2);
    EXPECT_EQ(shared.screenFormat, 1);
    EXPECT_FALSE(shared.vistaTheme);
    // Quality was 1 when prepare() copied it and 2 in the shared settings just before OK. Getting
    // 1 back shows that the whole copy is written, not just the fields the user touched.
    EXPECT_EQ(shared.quality, 1);
    EXPECT_EQ(shared.workingFolder, "/old/folder");
}

TEST_F(PropertiesDialog, TheWindowPageStaysReachable) {
    // Fatal, because the tab at index 2 is read next.
    ASSERT_EQ(dialog.pages()->count(), 3);
    EXPECT_EQ(dialog.pages()->tabText(2), QStringLiteral("Window"));
    dialog.prepare(2);
    EXPECT_EQ(dialog.pages()->currentIndex(), 2);
}

// The box has the opposite sense of checkVersionRemind: checked means that no reminder is wanted.
// Both buttons set checkVersion and differ only in the result they close with.
TEST(NewVersionReminder, BoxFollowsTheReminderSettingAndButtonsConfirmTheCheck) {
    MavoraSetting shared;
    TFrmNewVersionReminder reminder(shared);
    shared.checkVersionRemind = false;
    // applyLook() carries the setting to the box, so it is called again after the setting changes.
    reminder.applyLook(shared);
    EXPECT_TRUE(reminder.reminderBox()->isChecked());
    shared.checkVersionRemind = true;
    reminder.applyLook(shared);
    EXPECT_FALSE(reminder.reminderBox()->isChecked());

    // A click on the box writes to the shared settings at once, without waiting for Yes or No.
    reminder.reminderBox()->click();
    EXPECT_FALSE(shared.checkVersionRemind);
    reminder.reminderBox()->click();
    EXPECT_TRUE(shared.checkVersionRemind);

    shared.checkVersion = false;
    reminder.yesButton()->click();
    EXPECT_EQ(reminder.result(), TFrmNewVersionReminder::resultYes);
    EXPECT_TRUE(shared.checkVersion);
    // Reset so that the true found after No comes from that button and not from the earlier Yes.
    shared.checkVersion = false;
    reminder.noButton()->click();
    EXPECT_EQ(reminder.result(), TFrmNewVersionReminder::resultNo);
    EXPECT_TRUE(shared.checkVersion);
}

class WizardForms : public test::WizardFixture {};

TEST_F(WizardForms, EveryFormFollowsTheLookSetting) {
    makeWindow();
    // One holder per form: the main window and its four dialogs. Adding a form with a look holder
    // means adding it here, or its look goes unchecked.
    const auto holders = [this] {
        return std::vector<TVistaManifest*>{
            window->VistaTheme, window->frmAbout->lookHolder(), window->frmInfo->lookHolder(),
            window->frmProperties->lookHolder(), window->frmNewVersionReminder->lookHolder()};
    };
    for (TVistaManifest* holder : holders())
        EXPECT_FALSE(holder->Enabled());
    // Writing the field is not the whole step: applySettings() is what passes the new look on to
    // the forms.
    engine->settings.vistaTheme = true;
    window->applySettings();
    for (TVistaManifest* holder : holders())
        EXPECT_TRUE(holder->Enabled());
    // The main window's panel keeps the designed client size inside the frame.
    EXPECT_EQ(window->VistaTheme->GetClientWidth(), 412);
    EXPECT_EQ(window->VistaTheme->GetClientHeight(), 251);
    engine->settings.vistaTheme = false;
    window->applySettings();
    for (TVistaManifest* holder : holders())
        EXPECT_FALSE(holder->Enabled());
    // With the drawn frame gone the window shrinks back to the client size. If the borders were
    // not taken off again, each switch would leave it larger.
    EXPECT_EQ(window->size(), QSize(412, 251));
}

TEST_F(WizardForms, ShowLogOpensTheEnginesLogFile) {
    // The path goes through a URL and back, so a character lost or changed by the URL encoding
    // would show here.
    EXPECT_EQ(logFileUrl().toLocalFile().toStdString(), engine->log.path());
    EXPECT_TRUE(logFileUrl().isLocalFile());
    EXPECT_EQ(homePageUrl().toString(), QStringLiteral(MAVORA_HOME_URL));
    EXPECT_EQ(helpPageUrl().toString(), QStringLiteral(MAVORA_HELP_URL));
}

// Where the desktop has no program to open a document (no xdg-open on the path, or one that
// starts and then finds no browser or text viewer), Help and "Show log" say where the
// document is instead of doing nothing.
TEST_F(WizardForms, WithoutADesktopOpenerHelpAndShowLogSayWhereTheDocumentIs) {
    makeWindow();
    // The environment belongs to the whole process, so the values are kept to be put back for the
    // tests that follow.
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    // A browser named in these variables could open the document without xdg-open, and then no box
    // would appear.
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    const std::string failingOpener = temp.file("failing");
    createDirectoryTree(failingOpener);
    // xdg-open's own status for "no program for it".
    test::writeFile(failingOpener + "/xdg-open", "#!/bin/sh\nexit 3\n");
    // Without the execute bit the script would not be run as a program, and this case would merely
    // repeat the one with the empty folder.
    chmod((failingOpener + "/xdg-open").c_str(), 0755);
    // A handler of the main window, and the place that its message has to name.
    struct Case {
        void (TfrmMain::*click)();
        QString where;
    };
    const Case cases[] = {
        {&TfrmMain::Showlog1Click, QString::fromStdString(engine->log.path())},
        {&TfrmMain::mi_helpClick, QStringLiteral(MAVORA_HELP_URL)},
    };
    // The empty folder stands for a desktop with no opener at all; the other has one that starts
    // and then reports failure.
    for (const std::string& searched : {temp.file("empty"), failingOpener}) {
        createDirectoryTree(searched);
        // PATH holds this one folder, which hides the real xdg-open of the machine. The stub still
        // runs, since its first line gives the shell by absolute path.
        qputenv("PATH", searched.c_str());
        for (const Case& c : cases) {
            QString text;
            test::acceptNextBox(nullptr, &text);
            (window.get()->*c.click)();
            // A failing opener is known to have failed only after it ends, so the box may come
            // after the handler has returned. The loop allows up to 1000 waits of 10 ms, about ten
            // seconds, and stops as soon as the text is there.
            for (int wait = 0; wait < 1000 && text.isEmpty(); ++wait)
                QTest::qWait(10);
            // Just the ending is compared: the wording before it is free, but the place must stand
            // on a last line of its own.
            EXPECT_TRUE(text.endsWith(QStringLiteral("\n") + c.where))
                << searched << ": " << text.toStdString();
        }
    }
    qputenv("PATH", path);
    // An empty value also means the variable was not set, and it then stays unset.
    if (!browser.isEmpty())
        qputenv("BROWSER", browser);
}

// Each window fits the screen it opens on, with its frame, even when it asks for more room
// than the screen has (as the open dialog does at scale 2 on 1024x768).
TEST_F(WizardForms, EveryWindowFitsItsScreen) {
    makeWindow();
    QScreen* screen = window->screen();
    ASSERT_NE(screen, nullptr);
    // The available area leaves out what the desktop reserves, such as a task bar.
    const QRect room = screen->availableGeometry();
    // Three times the room, for example 3072x2304 on 1024x768, forces the oversized case on any
    // screen.
    window->od_open->resize(room.size() * 3);
    const std::vector<std::pair<const char*, QWidget*>> windows = {
        {"main window", window.get()},
        {"about", window->frmAbout},
        {"infos", window->frmInfo},
        {"properties", window->frmProperties},
        {"new version", window->frmNewVersionReminder},
        {"open", window->od_open},
        {"folder to burn", window->sd_burn},
        {"working folder", window->frmProperties->folderChooser()},
    };
    for (const auto& [name, shown] : windows) {
        shown->show();
        // The frame's size and position are dependable only once the window system has shown the
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown)) << name;
        // Testing the whole rectangle catches a window that is small enough but partly off the
        // screen.
        EXPECT_TRUE(room.contains(shown->frameGeometry()))
            << name << ": " << shown->frameGeometry().width() << "x"
            << shown->frameGeometry().height() << " at " << shown->frameGeometry().x() << ","
            << shown->frameGeometry().y() << " on " << room.width() << "x" << room.height();
        // The main window stays open, since the rest of the list are dialogs that belong to it.
        if (shown != window.get())
            shown->hide();
    }
}

TEST_F(WizardForms, PropertiesOkReachesTheVideoSettingsPage) {
    makeWindow();
    // Registered first, because the menu handler runs the dialog modally. The TV format entry must
    // open it on page 0.
    onNextModal([this](QWidget* modal) {
        ASSERT_EQ(modal, window->frmProperties);
        EXPECT_EQ(window->frmProperties->pages()->currentIndex(), 0);
        window->frmProperties->videoFormatList()->setCurrentIndex(1);
        window->frmProperties->okButton()->click();
    });
    window->mi_TVFormatClick();
    EXPECT_EQ(engine->settings.videoFormat, 1);
    // OK has to reach the combo box on the main window as well as the engine's settings.
    EXPECT_EQ(window->cb_videoFormat->currentIndex(), 1);

    // The second round opens on page 1 from the Encoding entry, picks 2 and cancels, so the 1
    // confirmed before must remain.
    onNextModal([this](QWidget* modal) {
        ASSERT_EQ(modal, window->frmProperties);
        EXPECT_EQ(window->frmProperties->pages()->currentIndex(), 1);
        window->frmProperties->videoFormatList()->setCurrentIndex(2);
        window->frmProperties->cancelButton()->click();
    });
    window->mi_EncodingClick();
    EXPECT_EQ(engine->settings.videoFormat, 1);
}

} // namespace
} // namespace mavora
