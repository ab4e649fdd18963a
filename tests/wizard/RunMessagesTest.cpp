// The events of a running job on the progress page, raised through the engine's slots from
// worker threads as the runs raise them.

#include "wizard/RunMessages.h"
#include "tests/wizard/WizardTestSupport.h"
#include "wizard/TfrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace mavora {
namespace {

// Puts the window on the progress page as in the middle of a run, but starts no job. The tests
// call the engine's slots themselves and then look at the window, the log file and the notes of
// the disc writer's calls.
class RunMessages : public test::WizardFixture {
protected:
    void SetUp() override {
        // The base comes first: the temporary folder and the engine are used right below.
        WizardFixture::SetUp();
        // The disc writer program, with each of its calls noted.
        const std::string tools = temp.file("tools");
        std::filesystem::create_directories(tools);
        // These three are the test tools as they are. The disc writer is left out, since a script
        // takes its place.
        for (const char* tool : {"ffmpeg", "dvdauthor", "mkisofs"})
            std::filesystem::create_symlink(test::toolsFolder() + "/" + tool, tools + "/" + tool);
        // The script adds its arguments as one line to the notes and then becomes the real test
        // tool, so output and exit status reach the program unchanged.
        test::writeFile(tools + "/cdrecord", "#!/bin/sh\necho \"$*\" >> '" + calls() + "'\nexec '" +
                                                 test::toolsFolder() + "/cdrecord' \"$@\"\n");
        chmod((tools + "/cdrecord").c_str(), 0755);
        engine->setToolsFolder(tools);
        // Drive 0 is the one chosen in the settings; the second is there for events that concern
        // another drive.
        addDrive("[sr0] image writer", "1000,0,0", "sr0");
        addDrive("[sr1] elsewhere", "9,9,9", "sr1");
        engine->settings.burnEnabled = false;
        // Eject is on while burning is off, so a test that finds no eject call proves that the
        // program held it back.
        engine->settings.eject = true;
        engine->settings.burnerIndex = 0;
        // The window is built after the drives and settings are in place, so its lists start out
        // filled from them.
        makeWindow();
        poster = std::make_shared<WindowPoster>(window.get());
        // From here on, a call of one of the engine's slots travels to the window as a posted
        // message.
        installForwarders(*engine, poster);
        window->setPage(TfrmMain::ProgressPage);
        // The button starts as Cancel, so that its change to "Next >" at the end of a run can be
        // seen.
        window->bt_next->setText(TfrmMain::cancelCaption);
        // The encoding bar counts seconds of the film, 600 in all, while the burning bar counts
        // percent.
        window->pb_encode->setRange(0, 600);
        window->pb_burn->setRange(0, 100);
        window->setTotalSeconds(600.0f);
    }
    void TearDown() override {
        // Closed before the base takes the window down, because the poster holds a plain pointer
        // to it and a late message must not follow that.
        poster->close();
        WizardFixture::TearDown();
    }
    void addDrive(const std::string& name, const std::string& address, const std::string& device) {
        ILBurner drive(engine->toolsFolder());
        drive.displayName = name;
        drive.address = address;
        drive.driveLetter = device;
        // One speed, 2x. With the "Max" entry the speed list therefore shows two lines.
        drive.speeds = {{2}};
        engine->cdRecord.burners.push_back(drive);
    }
    std::string calls() const { return temp.file("cdrecord-calls"); }
    std::string callText() const {
        // The file appears with the first call, so a missing one means that the writer was not
        // called, and an empty text stands for that.
        return std::filesystem::exists(calls()) ? test::readFile(calls()) : std::string();
    }
    // Runs `raise` on a worker thread, as the runs do, then handles what it posted.
    void fromWorker(const std::function<void()>& raise) {
        std::thread worker(raise);
        // After the join all that the worker posted is in the queue, and the window is touched by
        // the main thread alone.
        worker.join();
        QApplication::processEvents();
        // The second pass takes up what handling the first messages may have queued in turn.
        QApplication::processEvents();
    }
    std::string logText() const { return test::readFile(engine->log.path()); }
    bool listed(const std::string& text) const {
        const auto& list = window->messages();
        // The whole line must match; a part of it is not enough.
        return std::find(list.begin(), list.end(), text) != list.end();
    }
    QString action() const { return window->lb_action->text(); }

    std::shared_ptr<WindowPoster> poster;
};

TEST_F(RunMessages, ProgressMovesTheBarTitleAndRemainingTime) {
    fromWorker([&] { engine->onEncodeProgress(60.0); });
    // The first report only starts the estimate.
    EXPECT_EQ(window->lb_time->text(), QString());
    // 60 of 600 seconds moves the bar to 60 and puts 10% in the title.
    EXPECT_EQ(window->pb_encode->value(), 60);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mavora Zere 10%"));
    // Some real time has to pass between two reports, since the remaining time is worked out from
    // the pace.
    QTest::qWait(50);
    fromWorker([&] { engine->onEncodeProgress(150.9); });
    // The fraction is cut off, not rounded: 150.9 gives 150, which is 25% of 600.
    EXPECT_EQ(window->pb_encode->value(), 150);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mavora Zere 25%"));
    // The figure depends on the speed of the machine, so only the words before it are compared.
    EXPECT_TRUE(window->lb_time->text().startsWith(QStringLiteral("Remaining time : ")))
        << window->lb_time->text().toStdString();
}

TEST_F(RunMessages, EncoderLinesAreFilteredForTheListAndTheLog) {
    fromWorker([&] {
        engine->onEncoderLine("Encoder : Output #0, dvd, to 'pipe':");
        engine->onEncoderLine("Encoder : ffmpeg version 5.1 Copyright (c) 2000-2022");
        engine->onEncoderLine("Encoder : [mpeg2video] something worth telling");
    });
    EXPECT_EQ(window->messages(),
              (std::vector<std::string>{"[Enc] Output, dvd",
                                        "Encoder : [mpeg2video] something worth telling"}));
    // The visible list must hold as many lines as the window's own record of messages.
    EXPECT_EQ(window->st_message->count(), 2);
    const std::string log = logText();
    EXPECT_NE(log.find("Output, dvd\n"), std::string::npos);
    // The log gets the shortened form too, so the raw text must not be found there.
    EXPECT_EQ(log.find("Output #0"), std::string::npos);
    EXPECT_EQ(log.find("Copyright"), std::string::npos);
    EXPECT_NE(log.find("something worth telling"), std::string::npos);
}

TEST_F(RunMessages, AConversionWithoutBurningEndsTerminatedWithoutEject) {
    // With burning off, the end of the conversion is the end of the run, so the button and the
    // title go back to rest.
    fromWorker([&] { engine->onConversionFinished(true, "Success"); });
    // The spelling is the program's own, here and in "Birn finished"; correct it in the program
    // and these texts must change with it.
    EXPECT_TRUE(listed("Convertion terminated"));
    EXPECT_EQ(action(), QStringLiteral("Operations terminated. Click Next to continue."));
    EXPECT_EQ(test::shownText(window->bt_next->text()), QStringLiteral("Next >"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mavora Zere"));
    // Nothing was burned, so the tray stays shut although eject is set.
    EXPECT_EQ(callText().find("-eject"), std::string::npos);
    EXPECT_FALSE(listed("Birn finished"));
}

TEST_F(RunMessages, AFailedConversionSaysWhyAndDoesNotGoOnToTheDisc) {
    // Burning is on, so a program that ignored the failure would have a next step to go to.
    engine->settings.burnEnabled = true;
    fromWorker([&] { engine->onConversionFinished(false, "The encoder failed on a.avi"); });
    EXPECT_EQ(action(), QStringLiteral("Operations failed. Click Next to continue."));
    EXPECT_TRUE(listed("The encoder failed on a.avi"));
    EXPECT_FALSE(listed("Convertion terminated"));
    // The reason has to be in the log as well as in the list.
    EXPECT_NE(logText().find("The encoder failed on a.avi"), std::string::npos);
    EXPECT_EQ(test::shownText(window->bt_next->text()), QStringLiteral("Next >"));
}

TEST_F(RunMessages, ACancelledConversionSaysSo) {
    // The text handed over says "Success", but the cancellation decides what the page reports.
    fromWorker([&] { engine->onConversionCancelled("Success"); });
    EXPECT_EQ(action(), QStringLiteral("Operations cancelled. Click Next to continue."));
    EXPECT_EQ(test::shownText(window->bt_next->text()), QStringLiteral("Next >"));
}

TEST_F(RunMessages, BurnLinesMoveTheBarOrBecomeMessages) {
    struct Case {
        std::string line;
        int bar;     // -1: unchanged
        bool listed; // shown and logged
    };
    const Case cases[] = {
        {"[cdr] Track 01:   12 of 4400 MB written (fifo 100%) [buf  99%]  16.0x.", 0, false},
        {"[cdr] Track 01: 2200 of 4400 MB written (fifo 100%) [buf  99%]  16.0x.", 50, false},
        {"[cdr] Track 01: 2200 MB written", 0, false},
        {"[cdr] Track 01:    1 of    0 MB written", 0, false},
        {"[mkfs] see [cdr] Track 01: 1 of 2 MB", -1, true},
        {"[mkfs]  45.10% done, estimate finish Tue Dec 15 08:00:00 2026", -1, false},
        {"[cdr] Cdrecord for Mavora lite Copyright (C) the makers", -1, false},
        {"[cdr] Starting to write CD/DVD at speed 16.0", -1, true},
    };
    for (const Case& c : cases) {
        // No case leads to 33, so a bar that was left alone can be told from one that was set to
        // 0.
        window->pb_burn->setValue(33);
        fromWorker([&] { engine->onBurnLine(c.line); });
        EXPECT_EQ(window->pb_burn->value(), c.bar < 0 ? 33 : c.bar) << c.line;
        EXPECT_EQ(listed(c.line), c.listed) << c.line;
        // The list and the log must agree: a line is in both or in neither.
        EXPECT_EQ(logText().find(c.line) != std::string::npos, c.listed) << c.line;
    }
    // Fixating comes after the last track line. It fills the bar and appears as the current action
    // without its "[cdr]" mark.
    fromWorker([&] { engine->onBurnLine("[cdr] Fixating..."); });
    EXPECT_EQ(window->pb_burn->value(), 100);
    EXPECT_EQ(action(), QStringLiteral("Fixating..."));
}

TEST_F(RunMessages, ABurnThatSucceededEjectsWhenSetAndFinishes) {
    engine->settings.burnEnabled = true;
    // 1 reports success and 0 failure, with the reason as the second argument.
    fromWorker([&] { engine->onBurnFinished(1, ""); });
    // The eject call must go to the address of the chosen drive, which is drive 0 here.
    EXPECT_NE(callText().find("-dev 1000,0,0 -eject"), std::string::npos) << callText();
    EXPECT_TRUE(listed("Birn finished"));
    EXPECT_EQ(action(), QStringLiteral("Operations terminated. Click Next to continue."));
    EXPECT_TRUE(window->lastBurnSucceeded());
}

TEST_F(RunMessages, ABurnThatFailedIsReportedAsFailedAndKeepsTheDisc) {
    engine->settings.burnEnabled = true;
    fromWorker([&] { engine->onBurnFinished(0, "The writer stopped: medium error"); });
    EXPECT_EQ(action(), QStringLiteral("Operations failed. Click Next to continue."));
    EXPECT_TRUE(listed("The writer stopped: medium error"));
    EXPECT_FALSE(listed("Birn finished"));
    // Eject is set in the fixture, yet a failed burn must not open the tray.
    EXPECT_EQ(callText().find("-eject"), std::string::npos);
    EXPECT_FALSE(window->lastBurnSucceeded());
}

TEST_F(RunMessages, ADiscThatCouldNotBePreparedIsNotBurned) {
    engine->settings.burnEnabled = true;
    fromWorker([&] {
        engine->onDiscLine("Blanking PMA, TOC, pregap");
        engine->onDiscLine("[cdr] Cdrecord Copyright (C) 1995");
        engine->onDiscReady(0, "Cannot blank disk, aborting.");
    });
    EXPECT_TRUE(listed("Blanking PMA, TOC, pregap"));
    EXPECT_FALSE(listed("[cdr] Cdrecord Copyright (C) 1995"));
    EXPECT_EQ(action(), QStringLiteral("Operations failed. Click Next to continue."));
    EXPECT_TRUE(listed("Cannot blank disk, aborting."));
}

TEST_F(RunMessages, AMediumChangeInTheChosenWriterRefillsItsSpeeds) {
    // Fatal, as the rest relies on drive 0, with device sr0, being the chosen one.
    ASSERT_EQ(window->cb_burnerList->currentIndex(), 0);
    ASSERT_EQ(window->cb_speeds->count(), 2); // Max, 2x
    // postEvent() takes ownership of the event, so it must be made with new and not deleted here.
    QApplication::postEvent(window.get(), new WindowMessage(WM_VOLUME_REMOVAL, "sr1"));
    QApplication::processEvents();
    EXPECT_EQ(callText(), ""); // another drive: nothing asked
    EXPECT_EQ(window->cb_speeds->count(), 2);
    QApplication::postEvent(window.get(), new WindowMessage(WM_VOLUME_ARRIVAL, "sr0"));
    QApplication::processEvents();
    // The arrival in the chosen drive makes the program ask the writer for its abilities, and the
    // speeds are filled from the answer.
    EXPECT_NE(callText().find("-prcap"), std::string::npos) << callText();
    // The image writer's blank DVD-R: Max, 4x, 8x, 16x.
    EXPECT_EQ(window->cb_speeds->count(), 4);
}

TEST_F(RunMessages, OnlyTheTenCodesAreHandled) {
    // The range runs past both ends. From 1124 to 1136 there are 13 numbers, and the three gaps at
    // 1128, 1131 and 1134 leave ten. A code let in by mistake would be handled as a run message.
    for (int code = 1120; code <= 1140; ++code) {
        const bool ours =
            code >= 1124 && code <= 1136 && code != 1128 && code != 1131 && code != 1134;
        EXPECT_EQ(isRunMessage(code), ours) << code;
    }
}

TEST_F(RunMessages, AClosedMailboxDropsLatePosts) {
    // After close() a post is dropped without an error, so a worker that is still running can
    // finish normally. TearDown() closes the poster again, so a second close() has to be harmless.
    poster->close();
    fromWorker([&] { engine->onEncoderLine("Encoder : late line"); });
    EXPECT_TRUE(window->messages().empty());
}

} // namespace
} // namespace mavora
