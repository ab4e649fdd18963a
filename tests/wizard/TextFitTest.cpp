// No text of the wizard is cut or drawn over another: every page in each of its states, and
// every dialog, with the fonts the package depends on, the window's own frame on and off.

#include "tests/wizard/TextFit.h"
#include "tests/wizard/WizardTestSupport.h"
#include "wizard/RunMessages.h"
#include "wizard/TfrmMain.h"
#include "wizard/dialogs/TFrmAbout.h"
#include "wizard/dialogs/TFrmInfo.h"
#include "wizard/dialogs/TFrmNewVersionReminder.h"
#include "wizard/dialogs/TFrmProperties.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace mavora {
namespace {

// Takes the window through its states and collects every misfit in two lists instead of stopping
// at the first. The measure functions only append; the test looks at the lists once at the end, so
// one run names all the texts to be corrected.
class TextFit : public test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        addWriter("Disc image writer", {16, 8, 4});
        addWriter("[sr0] HL-DT-ST DVDRAM GH24NSD1", {24, 16, 12, 8, 6, 4});
        makeWindow();
        // Ten hours: the line under the list shows its longest text, the low-rate warning.
        addRecord(test::videoRecord("/videos/a holiday film with a rather long name.mkv", 36000));
    }
    // Notes what does not fit in the window in the state just set up.
    void measure(const QWidget* form, const QString& state) {
        // Changing a text or a page posts layout requests. They must be handled before the
        // geometry is read, or the old positions would be measured.
        QApplication::processEvents();
        for (const QString& text : test::clippedTexts(form))
            clipped << state + QStringLiteral(": ") + text;
        for (const QString& pair : test::overlappingTexts(form))
            overlapping << state + QStringLiteral(": ") + pair;
    }
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the window has handled it when this returns.
    void send(RunMessageCode code, const std::string& text, bool succeeded = true) {
        WindowMessage event(code, text, succeeded);
        QApplication::sendEvent(window.get(), &event);
    }
    void measureMainWindow(const QString& look) {
        window->setBurnOnly(false);
        for (int page = 0; page < TfrmMain::pageCount; ++page) {
            window->setPage(page);
            measure(window.get(), look + QStringLiteral(" page %1").arg(page));
        }
        // Burn-only mode changes what the pages show, so the burning and start pages are measured
        // again in it. The mode is switched off afterwards, before the progress page.
        window->setPage(TfrmMain::BurnPage);
        window->setBurnOnly(true);
        measure(window.get(), look + QStringLiteral(" burning page, burning a folder"));
        window->setPickedFolder(true);
        measure(window.get(), look + QStringLiteral(" burning page, burning a picked folder"));
        window->setPage(TfrmMain::StartPage);
        measure(window.get(), look + QStringLiteral(" start page, burning a folder"));
        window->setBurnOnly(false);

        // The progress page through a run: what the starts show, then the run's own events.
        window->setPage(TfrmMain::ProgressPage);
        // The captions are set straight on the label, which shows each stage without running an
        // encoder or a burner.
        for (const char* action : {"Encoding...", "Formating...", "Burning..."}) {
            window->lb_action->setText(QString::fromLatin1(action));
            measure(window.get(), look + QStringLiteral(" progress, ") + action);
        }
        window->bt_next->setText(TfrmMain::cancelCaption);
        window->lb_time->setText(QStringLiteral("Remaining time : 10 hours 59 min 59 seconds"));
        // The label is resized to its new text, so it fits itself; what remains to be found is
        // whether its parents cut it or it runs into a neighbour.
        window->lb_time->adjustSize();
        measure(window.get(), look + QStringLiteral(" progress, remaining time"));
        // The run's events follow each other without a reset between them, so each one is measured
        // on top of what the earlier ones left on the page.
        send(WM_BURN_LINE, "[cdr] Fixating...");
        measure(window.get(), look + QStringLiteral(" progress, fixating"));
        send(WM_ENCODE_CANCELLED, "");
        measure(window.get(), look + QStringLiteral(" progress, cancelled"));
        send(WM_RUN_DONE, "Operation successfull!");
        measure(window.get(), look + QStringLiteral(" progress, terminated"));
        send(WM_RUN_DONE, "mkisofs failed (exit status 1)", false);
        measure(window.get(), look + QStringLiteral(" progress, failed"));

        window->setPage(TfrmMain::WhatNextPage);
        // Clicking checks the button as a user would, and its caption goes into the state's name.
        // Afterwards the first choice is clicked again, so both looks leave this page with the
        // same choice.
        for (QRadioButton* choice : {window->rb_close, window->rb_new, window->rb_burn}) {
            choice->click();
            measure(window.get(), look + QStringLiteral(" last page, ") + choice->text());
        }
        window->rb_close->click();
    }
    void measureDialogs(const QString& look) {
        const std::vector<std::pair<QDialog*, QString>> dialogs = {
            {window->frmAbout, QStringLiteral("About")},
            {window->frmInfo, QStringLiteral("Files infos")},
            {window->frmNewVersionReminder, QStringLiteral("New version")},
        };
        for (const auto& [dialog, name] : dialogs) {
            // Each dialog is measured while it is shown, so that its layout has been carried out,
            // and hidden before the next one opens.
            dialog->show();
            measure(dialog, look + QStringLiteral(" ") + name);
            dialog->hide();
        }
        TFrmProperties* properties = window->frmProperties;
        properties->prepare(0);
        properties->show();
        auto* tabs = properties->findChild<QTabWidget*>();
        // A failed ASSERT leaves this function only; the calling test goes on to its next look.
        ASSERT_NE(tabs, nullptr);
        // Only the current tab's page is visible to the dialog, so each tab must be brought
        // forward to have its texts measured.
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            measure(properties, look + QStringLiteral(" Properties, ") + tabs->tabText(tab));
        }
        properties->hide();
    }

    QStringList clipped;
    QStringList overlapping;
};

TEST_F(TextFit, TheFormsUseAFontThePackageDependsOn) {
    // QFontInfo tells the font really in use, not the one asked for, so a family replaced because
    // it is not installed shows up here. The prefix also admits relatives such as "DejaVu Sans
    // Condensed".
    const QFontInfo used(window->font());
    EXPECT_TRUE(used.family() == QStringLiteral("Tahoma") ||
                used.family().startsWith(QStringLiteral("DejaVu Sans")))
        << used.family().toStdString();
}

TEST_F(TextFit, EveryTextOfEveryPageStateAndDialogFits) {
    for (const bool frame : {true, false}) {
        // The setting takes effect through applySettings, so that call must come before measuring.
        // The look's name starts every reported line and tells the two rounds apart.
        engine->settings.vistaTheme = frame;
        window->applySettings();
        const QString look = frame ? QStringLiteral("own frame") : QStringLiteral("system frame");
        measureMainWindow(look);
        measureDialogs(look);
    }
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(overlapping.isEmpty()) << overlapping.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace mavora
