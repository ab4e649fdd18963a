// The video list of the first page: row texts, adding, dropping, removing and moving.

#include "tests/wizard/WizardTestSupport.h"
#include "wizard/TfrmMain.h"
#include "wizard/VideoListModel.h"
#include "wizard/VideoListView.h"
#include "wizard/dialogs/TFrmInfo.h"
#include "wizard/dialogs/TFrmVideoProperties.h"
#include "wizard/look/LookPictures.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace mavora {
namespace {

using test::onNextModal;
using test::videoRecord;

// Runs the list against a real window and engine. The model has two levels, videos at the top and
// their details below them, and row and detail give the indexes the tests read or select. The
// tests compare what the list shows with what the engine holds, since both must agree after each
// action.
class VideoList : public test::WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        makeWindow();
    }
    QModelIndex row(int i) const { return window->videoList->index(i, 0); }
    // Gives an invalid index when the video has no such detail row; text then returns an empty
    // string.
    QModelIndex detail(int i, int d) const { return window->videoList->index(d, 0, row(i)); }
    QString text(const QModelIndex& index) const { return index.data().toString(); }
    // Replaces the selection with the given rows, added one by one in the order given, which one
    // test relies on. It leaves the view's current index alone; tests that need one for the
    // keyboard call setCurrentIndex.
    void select(std::initializer_list<QModelIndex> indexes) {
        auto* selection = window->vst_movie->selectionModel();
        selection->clearSelection();
        for (const QModelIndex& index : indexes)
            selection->select(index, QItemSelectionModel::Select);
    }
    // The lengths differ, so a row's time also tells which video it shows.
    void addThree() {
        addRecord(videoRecord("/videos/A.avi", 10));
        addRecord(videoRecord("/videos/B.mkv", 20));
        addRecord(videoRecord("/videos/C.mp4", 30));
    }
    // A drag that enters the list and drops there, as the desktop sends it.
    void dropOnList(QMimeData& data) {
        // A scroll area receives its drags on the viewport, so the events go there and not to the
        // view itself.
        QWidget* target = window->vst_movie->viewport();
        QDragEnterEvent enter(QPoint(20, 20), Qt::LinkAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        // Without an accepted enter the desktop would send no drop. The check ends only this
        // helper, not the test that calls it.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::LinkAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &drop);
    }
    // Makes a file that exists but cannot be read as a video, for the paths that end in an error
    // box. The full path is returned.
    std::string notAVideo(const std::string& name) {
        const std::string path = temp.file(name);
        test::writeFile(path, "not a video");
        return path;
    }
};

TEST_F(VideoList, RowsShowTheFileAndFourDetails) {
    // 3725.4 seconds are 1 hour, 2 minutes and 5.4 seconds, of which the fraction is not shown.
    // 30000 / 1001 is about 29.97 pictures a second.
    addRecord(videoRecord("/videos/holiday film.avi", 3725.4, 720, 576, 1.78f, 30000, 1001,
                          {"Stream #0"}));
    ASSERT_EQ(window->videoList->rowCount(), 1);
    EXPECT_EQ(text(row(0)), QStringLiteral("holiday film.avi  (1:02:05)"));
    ASSERT_EQ(window->videoList->rowCount(row(0)), 4);
    EXPECT_EQ(text(detail(0, 0)), QStringLiteral("Duration : 1 hour 2 minutes 5 seconds "));
    EXPECT_EQ(text(detail(0, 1)), QStringLiteral("Input video format : 720x576"));
    EXPECT_EQ(text(detail(0, 2)), QStringLiteral("Input aspect ratio : 16:9 (1.78)"));
    EXPECT_EQ(text(detail(0, 3)), QStringLiteral("Frame per second : 29.97"));
    // Details are leaves: the tree ends at the second level.
    EXPECT_EQ(window->videoList->rowCount(detail(0, 0)), 0);
    // The pictures are turned into images because QImage compares by content.
    const auto image = [](const QModelIndex& index) {
        return index.data(Qt::DecorationRole).value<QPixmap>().toImage();
    };
    EXPECT_EQ(image(row(0)), look::rowImage(0).toImage());
    // The video's own row has picture 0, so detail d has picture d + 1.
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(image(detail(0, d)), look::rowImage(d + 1).toImage());
}

// A row for each sound track and subtitle after the four detail rows, subtitle files
// beside the video included.
TEST_F(VideoList, EachTrackOfAVideoHasARowAfterItsDetails) {
    ILDVDAuthorMovie movie = videoRecord("/videos/film.mkv", 60);
    // The two sound tracks cover both forms of the text: 6 channels read "5.1" and 448000 becomes
    // "448 kbit/s", while a bit rate of 0 leaves the rate out and the flag set on the second adds
    // "(default)".
    movie.audioTracks = {{1, "ac3", 6, 48000, 448000, "en", false, false},
                         {2, "aac", 2, 48000, 0, "fr", true, false}};
    movie.subtitleFiles = {{"/videos/film.de.srt", "de"}};
    addRecord(videoRecord("/videos/plain.mkv", 60));
    addRecord(movie);
    EXPECT_EQ(window->videoList->rowCount(row(0)), 4);
    // Four details, two sound tracks and one subtitle file make seven rows. The plain video before
    // it keeps its four, so the extra rows must belong to the right parent.
    ASSERT_EQ(window->videoList->rowCount(row(1)), 7);
    EXPECT_EQ(text(detail(1, 4)), QStringLiteral("Audio 1 : English, AC-3 5.1, 448 kbit/s"));
    EXPECT_EQ(text(detail(1, 5)), QStringLiteral("Audio 2 : French, AAC stereo (default)"));
    EXPECT_EQ(text(detail(1, 6)), QStringLiteral("Subtitle 1 : German, text (film.de.srt)"));
    EXPECT_FALSE(detail(0, 4).isValid());
    EXPECT_EQ(window->videoList->parent(detail(1, 6)), row(1));
}

// A double click on a video opens its properties: a check box for each track, and what the
// user leaves unchecked stays off the disc (the picture rate follows the sound kept).
TEST_F(VideoList, ADoubleClickedVideoShowsItsTracksToChoose) {
    ILDVDAuthorMovie movie = videoRecord("/videos/film.mkv", 7200);
    movie.videoStreamIndex = 0;
    movie.audioTracks = {{1, "ac3", 6, 48000, 448000, "en", false, false},
                         {2, "flac", 6, 48000, 0, "fr", false, false}};
    movie.subtitleFiles = {{"/videos/film.de.srt", "de"}};
    addRecord(movie);
    // Kept to show at the end that the choice of tracks changes the picture rate.
    const QString summary = window->lb_listSummary->text();
    select({row(0)});
    // The answer is arranged before the dialog opens, because the double click does not return
    // until the dialog has been closed.
    onNextModal([this](QWidget* modal) {
        ASSERT_EQ(modal, window->frmVideoProperties);
        const auto& boxes = window->frmVideoProperties->trackBoxes();
        // Two sound tracks and one subtitle file give three boxes, in the order of the list's
        // rows. All start checked, so a video whose choice is left alone keeps everything.
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_EQ(boxes[1]->text(), QStringLiteral("Audio 2 : French, FLAC 5.1"));
        for (QCheckBox* box : boxes)
            EXPECT_TRUE(box->isChecked());
        boxes[1]->setChecked(false);
        boxes[2]->setChecked(false);
        window->frmVideoProperties->okButton()->click();
    });
    // The signal is emitted directly, without a mouse event; when it returns, the dialog has been
    // accepted and the choice is in the engine.
    emit window->vst_movie->doubleClicked(row(0));
    const ILDVDAuthorMovie& chosen = engine->movie(0);
    // Looks at what the choice leaves for the disc: the English track, whose source index is 1,
    // and no subtitle, since the French track and the subtitle file were unchecked.
    const KeptStreams kept = keepStreams(chosen, chosen.choice, true);
    ASSERT_EQ(kept.audio.size(), 1u);
    EXPECT_EQ(kept.audio[0].sourceIndex, 1);
    EXPECT_TRUE(kept.subpictures.empty());
    // One 5.1 track less leaves the picture more of the disc.
    EXPECT_NE(window->lb_listSummary->text(), summary);
}

TEST_F(VideoList, DetailTextsFollowTheProbedValues) {
    // Each case holds probed values and the texts they must give. 1.3333 is close enough to be
    // called 4:3, while 1.34 is shown as a bare number. A rate of 24 over 0 must read 24 and not
    // divide by zero. In the durations 0 and 1 take the singular and 2 the plural, and the
    // trailing space is part of the text.
    struct Case {
        double duration;
        float aspect;
        int rateNum, rateDen;
        const char *durationText, *aspectText, *rateText;
    };
    const Case cases[] = {
        {3725.4, 1.3333f, 30000, 1001, "Duration : 1 hour 2 minutes 5 seconds ",
         "Input aspect ratio : 4:3 (1.33)", "Frame per second : 29.97"},
        {60, 1.34f, 25, 1, "Duration : 0 hour 1 minute 0 second ", "Input aspect ratio : 1.34",
         "Frame per second : 25"},
        {7322, 1.78f, 24, 0, "Duration : 2 hours 2 minutes 2 seconds ",
         "Input aspect ratio : 16:9 (1.78)", "Frame per second : 24"},
    };
    // All three share one path, so the rows are told apart by position alone.
    for (const Case& c : cases)
        addRecord(videoRecord("/v/x.avi", c.duration, 720, 480, c.aspect, c.rateNum, c.rateDen));
    // Detail 1, the picture size, is left out because it is the same in every case.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text(detail(i, 0)), QString::fromLatin1(cases[i].durationText));
        EXPECT_EQ(text(detail(i, 2)), QString::fromLatin1(cases[i].aspectText));
        EXPECT_EQ(text(detail(i, 3)), QString::fromLatin1(cases[i].rateText));
    }
}

TEST_F(VideoList, AnUnreadableFileIsReportedOnceAndStays) {
    QString title, message;
    // One registration answers one box. The texts are copied out while the box is open and
    // compared after it has closed.
    onNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        message = box->text();
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        box->accept();
    });
    const std::string path = notAVideo("notes.avi");
    // Does not return until the box is closed, so title and message are filled in below.
    engine->addMovie(path);
    EXPECT_EQ(title, QStringLiteral("Invalid video file format."));
    EXPECT_EQ(message,
              QString::fromStdString(path) +
                  QStringLiteral(":\nInvalid video file format is not recognized by Mavora lite."));
    // The file keeps its row in spite of the error, with picture 6 in place of the usual picture
    // 0, and adds nothing to the total length.
    ASSERT_EQ(window->videoList->rowCount(), 1);
    EXPECT_EQ(row(0).data(Qt::DecorationRole).value<QPixmap>().toImage(),
              look::rowImage(6).toImage());
    EXPECT_TRUE(engine->isTotalDurationZero());
}

// A reader that ran short of memory: the box says so, and does not call the file invalid.
TEST_F(VideoList, AFileNotReadForWantOfMemoryIsNotCalledInvalid) {
    QString title, message;
    // Closes the box and stores its title and message for the checks below.
    test::acceptNextBox(&title, &message);
    // The record carries a length of 0 and a reason for the failure. The reason decides the
    // wording: the same kind of file without one is called invalid in the test above.
    ILDVDAuthorMovie unread = test::videoRecord(notAVideo("big.mp4"), 0.0);
    unread.probeFailure = "there was not enough memory to read it (Cannot allocate memory)";
    addRecord(unread);
    EXPECT_EQ(title, QStringLiteral("Video not read."));
    EXPECT_TRUE(message.contains(QStringLiteral("not enough memory"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Invalid"))) << message.toStdString();
}

TEST_F(VideoList, DroppedFilesAreAddedInOrderEachWithItsMessage) {
    const std::vector<std::string> files = {notAVideo("one.avi"), notAVideo("two.avi"),
                                            notAVideo("three.avi")};
    int messages = 0;
    // The handler has to be a named std::function so that it can register itself again for the
    // following box. It stops after the third, so none is left waiting when the second drop is
    // made.
    std::function<void(QWidget*)> answer = [&](QWidget* modal) {
        ++messages;
        qobject_cast<QMessageBox*>(modal)->accept();
        if (messages < 3)
            onNextModal(answer);
    };
    onNextModal(answer);
    // Switched on beforehand to show that the drop leaves it alone, unlike the add dialog.
    window->setBurnOnly(true);
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& file : files)
        urls << QUrl::fromLocalFile(QString::fromStdString(file));
    data.setUrls(urls);
    // Returns after all three boxes have been answered, as each one holds up the drop.
    dropOnList(data);
    EXPECT_EQ(messages, 3);
    // Each unreadable file is still added, in the order of the dropped list.
    EXPECT_EQ(enginePaths(), files);
    EXPECT_EQ(window->videoList->rowCount(), 3);
    EXPECT_TRUE(window->burnOnly()); // a drop keeps burn-only mode

    // Drop data that is not a file list adds nothing.
    QMimeData words;
    // dropOnList also expects this drag to be accepted on entering, so it is at the drop that data
    // without files is passed over. The count stays at three.
    words.setText(QStringLiteral("hello"));
    dropOnList(words);
    EXPECT_EQ(engine->movieCount(), 3u);
}

TEST_F(VideoList, ADroppedVideoIsProbedByTheEngine) {
    const std::string video = temp.file("clip.mkv");
    // Makes a real clip of two seconds. Its 160 x 120 pixels alone would mean 4:3, so the 16:9
    // expected below can only come from the aspect stored in the file.
    test::makeVideo(video, "testsrc2=size=160x120:rate=25", 2, false, {"-aspect", "16:9"});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(video))});
    QString unexpected;
    test::rejectNextModal(&unexpected); // so that a wrong verdict cannot block the test
    dropOnList(data);
    EXPECT_TRUE(unexpected.isEmpty()) << "a readable video shows no message";
    ASSERT_EQ(window->videoList->rowCount(), 1);
    // Below one hour the row's time has no hour part: "0:02" here, against "1:02:05" for a longer
    // video.
    EXPECT_EQ(text(row(0)), QStringLiteral("clip.mkv  (0:02)"));
    EXPECT_EQ(text(detail(0, 0)), QStringLiteral("Duration : 0 hour 0 minute 2 seconds "));
    EXPECT_EQ(text(detail(0, 1)), QStringLiteral("Input video format : 160x120"));
    EXPECT_EQ(text(detail(0, 2)), QStringLiteral("Input aspect ratio : 16:9 (1.78)"));
    EXPECT_EQ(text(detail(0, 3)), QStringLiteral("Frame per second : 25"));
    EXPECT_FALSE(engine->isTotalDurationZero());
}

TEST_F(VideoList, TheAddDialogOffersEveryPatternAndLeavesBurnOnly) {
    const QString filter = QStringLiteral(
        "*.avi;*.avs;*.divx;*.flv;*.mpg;*.mpeg;*.m2v;*.mpv;*.mjpg;*.vob;*.ts;*.mp4;*.m4v;*.mkv;"
        "*.nut;*.nsv;*.mov;*.hdmov;*.qt;*.rm;*.rmvb;*.ogm;*.wmv;*.asf;*.3gp;*.2gp");
    const QStringList offered = TfrmMain::openDialogFilters();
    ASSERT_EQ(offered.size(), 17);
    // The first filter must offer all of these together. A pattern is looked for with the space or
    // bracket before it, as Qt writes a filter: a name, then the patterns in brackets with spaces
    // between them.
    for (const QString& pattern : filter.split(QLatin1Char(';')))
        EXPECT_TRUE(offered.first().contains(QStringLiteral(" ") + pattern) ||
                    offered.first().contains(QStringLiteral("(") + pattern))
            << pattern.toStdString();
    EXPECT_TRUE(offered.last().endsWith(QStringLiteral("(*)")));

    // Not in alphabetical order, so the check at the end shows that the order of picking is kept.
    const std::vector<std::string> files = {notAVideo("b.avi"), notAVideo("a.avi")};
    // Closes the error box of each unreadable file and registers itself again for the next one.
    std::function<void(QWidget*)> closeBoxes = [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->accept();
            onNextModal(closeBoxes);
        }
    };
    // The first modal window is the file dialog. The handler for the boxes is registered before
    // the files are picked, because the boxes come up as soon as the dialog has been accepted.
    onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_EQ(dialog, window->od_open);
        onNextModal(closeBoxes);
        test::pickInChooser(dialog, QString::fromStdString(temp.path()),
                            QStringLiteral("\"b.avi\" \"a.avi\""));
    });
    window->setBurnOnly(true);
    // Runs the dialog and the adding to the end before it returns. Adding this way ends burn-only
    // mode, which a drop does not.
    window->bt_addClick();
    EXPECT_FALSE(window->burnOnly());
    EXPECT_EQ(enginePaths(), files);
}

TEST_F(VideoList, MovesAtTheEndsChangeNothing) {
    addThree();
    // The first video cannot go up nor the last one down; both presses must leave the order as it
    // was.
    select({row(0)});
    window->bt_upClick();
    select({row(2)});
    window->bt_downClick();
    EXPECT_EQ(enginePaths(),
              (std::vector<std::string>{"/videos/A.avi", "/videos/B.mkv", "/videos/C.mp4"}));

    // From the middle B changes places with A, giving B, A, C.
    select({row(1)});
    window->bt_upClick();
    EXPECT_EQ(enginePaths(),
              (std::vector<std::string>{"/videos/B.mkv", "/videos/A.avi", "/videos/C.mp4"}));
    EXPECT_EQ(text(row(0)), QStringLiteral("B.mkv  (0:20)"));
    // The selection moves with the video, so a second press moves it on.
    select({row(1)});
    // A stands at row 1 after the first move and goes to row 2, past C.
    window->bt_downClick();
    EXPECT_EQ(enginePaths(),
              (std::vector<std::string>{"/videos/B.mkv", "/videos/C.mp4", "/videos/A.avi"}));
    EXPECT_EQ(text(row(2)), QStringLiteral("A.avi  (0:10)"));
    // The details move along with their video: 10 seconds is the length of A.
    EXPECT_EQ(text(detail(2, 0)), QStringLiteral("Duration : 0 hour 0 minute 10 seconds "));
}

// The keys of the list: Ctrl+Down and Ctrl+Up move the selected video, Delete removes it.
TEST_F(VideoList, TheKeysOfTheListMoveAndRemoveVideos) {
    addThree();
    window->vst_movie->setFocus();
    // Sets the current row as well as the selection, as a click would, since the keys act on the
    // view's own state.
    window->vst_movie->setCurrentIndex(row(0));
    // Two presses without selecting again: A goes from row 0 to 1 and then to 2, so the selection
    // must follow the video.
    QTest::keyClick(window->vst_movie, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(window->vst_movie, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(enginePaths(),
              (std::vector<std::string>{"/videos/B.mkv", "/videos/C.mp4", "/videos/A.avi"}));
    QTest::keyClick(window->vst_movie, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(enginePaths(),
              (std::vector<std::string>{"/videos/B.mkv", "/videos/A.avi", "/videos/C.mp4"}));
    // A is still the selected one after three moves, so it is A that goes and B and C that stay.
    QTest::keyClick(window->vst_movie, Qt::Key_Delete);
    EXPECT_EQ(enginePaths(), (std::vector<std::string>{"/videos/B.mkv", "/videos/C.mp4"}));
}

// Under the list: the total length, the picture rate the disc gives it, and a warning when
// that rate looks soft on a TV.
TEST_F(VideoList, TheLineUnderTheListTellsTheTotalAndThePictureRate) {
    // One length for each form of the line: under an hour, over an hour, and long enough for the
    // warning. The rate falls as the length grows, and the warning is there at 2.7 but not at 4.4.
    const std::pair<double, QString> cases[] = {
        {240, QStringLiteral("Total 4:00 \u00b7 picture 7.9 Mbit/s")},
        {7200, QStringLiteral("Total 2:00:00 \u00b7 picture 4.4 Mbit/s")},
        {10800,
         QStringLiteral("Total 3:00:00 \u00b7 picture 2.7 Mbit/s, too low: looks soft on a TV")},
    };
    EXPECT_TRUE(window->lb_listSummary->text().isEmpty());
    for (const auto& [seconds, text] : cases) {
        addRecord(videoRecord("/videos/A.avi", seconds));
        EXPECT_EQ(window->lb_listSummary->text(), text) << seconds;
        // Empties the list for the next case. Otherwise the 240 seconds would be added to the 7200
        // and the total would read 2:04:00.
        window->videoList->resetVideos();
    }
    // 200 and 40 seconds make the 240 of the first case, so the line must be the same: it depends
    // on the sum and not on the number of videos.
    addRecord(videoRecord("/videos/A.avi", 200));
    addRecord(videoRecord("/videos/B.avi", 40));
    EXPECT_EQ(window->lb_listSummary->text(), std::get<1>(cases[0]));
    // With the last videos gone the line is empty again, as it was before the first was added.
    select({row(0), row(1)});
    window->bt_deleteClick();
    EXPECT_TRUE(window->lb_listSummary->text().isEmpty());
}

// A file that is in the list already is added again only when the user says so; Enter
// says no.
TEST_F(VideoList, AddingAFileTwiceAsksFirst) {
    const std::string path = notAVideo("twice.avi");
    const auto acceptAll = [](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->accept(); };
    // The file is not a video, so even the first adding brings up an error box that has to be
    // closed.
    onNextModal(acceptAll);
    window->addMovies({QString::fromStdString(path)});
    ASSERT_EQ(engine->movieCount(), 1u);
    // No comes first and must leave the count at one; Yes then brings it to two. If No added the
    // file as well, the count at the end would be three.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString question;
        onNextModal([&, answer](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            question = box->text();
            EXPECT_EQ(box->defaultButton(),
                      static_cast<QPushButton*>(box->button(QMessageBox::No)));
            // After Yes the file is added and reported as unreadable once more. The handler for
            // that box must be registered before the click lets the adding go on. After No there
            // is no further box.
            if (answer == QMessageBox::Yes)
                onNextModal([](QWidget* next) { qobject_cast<QMessageBox*>(next)->accept(); });
            box->button(answer)->click();
        });
        // The same file by another spelling of its path.
        window->addMovies({QString::fromStdString(temp.path() + "/./twice.avi")});
        // The question shows the path as it was given, "/./" included, although the comparison saw
        // that it is the same file.
        EXPECT_EQ(question,
                  QStringLiteral("This video is in the list already. Add it once more?\n") +
                      QString::fromStdString(temp.path() + "/./twice.avi"));
    }
    EXPECT_EQ(engine->movieCount(), 2u);
}

TEST_F(VideoList, ADetailRowStopsDeleteMovesAndFileInformations) {
    addThree();
    window->vst_movie->expand(row(1));
    // The third detail of B is selected but not B itself, so none of the four actions below has a
    // video to work on.
    select({detail(1, 2)});
    window->bt_deleteClick();
    window->bt_upClick();
    window->bt_downClick();
    window->it_fileinfoClick(); // would block in its dialog if it opened one
    EXPECT_EQ(engine->movieCount(), 3u);
    EXPECT_EQ(enginePaths()[1], "/videos/B.mkv");
    // The entry's state is read while the menu is open, so the menu is opened once for each
    // selection. A selected detail row is enough to enable the entry; with nothing selected it is
    // disabled.
    window->pm_videolist->popup(QPoint(0, 0));
    EXPECT_TRUE(window->it_fileinfo->isEnabled());
    window->pm_videolist->hide();
    window->vst_movie->selectionModel()->clearSelection();
    window->pm_videolist->popup(QPoint(0, 0));
    EXPECT_FALSE(window->it_fileinfo->isEnabled());
    window->pm_videolist->hide();
}

TEST_F(VideoList, DeleteRemovesTheSelectedVideos) {
    addThree();
    // Two rows that are not neighbours: removing one must not make the other removal hit B, which
    // moves up in between or afterwards.
    select({row(0), row(2)});
    window->bt_deleteClick();
    EXPECT_EQ(enginePaths(), (std::vector<std::string>{"/videos/B.mkv"}));
    select({row(0)});
    window->vst_movie->setFocus();
    QTest::keyClick(window->vst_movie, Qt::Key_Delete);
    // Engine and model are both asked, as the list could be empty on one side only.
    EXPECT_EQ(engine->movieCount(), 0u);
    EXPECT_EQ(window->videoList->rowCount(), 0);
}

TEST_F(VideoList, FileInformationsShowsOneBlockPerSelectedVideo) {
    addRecord(videoRecord("/videos/A.avi", 10, 320, 240, 1.3333f, 25, 1, {"a1", "a2"}));
    addRecord(videoRecord("/videos/B.avi", 10, 320, 240, 1.3333f, 25, 1, {"b1"}));
    addRecord(videoRecord("/videos/C.avi", 10, 320, 240, 1.3333f, 25, 1, {}));
    // Selected in the order C, A, B; the text below has its blocks in that order and not in the
    // order of the list.
    select({row(2), row(0), row(1)});
    QString shown;
    onNextModal([&](QWidget* modal) {
        ASSERT_EQ(modal, window->frmInfo);
        shown = window->frmInfo->text();
        window->frmInfo->accept();
    });
    window->it_fileinfoClick();
    // A block is a line of 51 dashes, the file's name and then its information lines, if it has
    // any: C has none, so the next dashes follow its name directly. No line break comes after the
    // last block.
    const QString dashes(51, QLatin1Char('-'));
    EXPECT_EQ(shown, dashes + "\nfilename : /videos/C.avi\n" + dashes +
                         "\nfilename : /videos/A.avi\na1\na2\n" + dashes +
                         "\nfilename : /videos/B.avi\nb1");
}

TEST_F(VideoList, AVideosTitleIsEditedInTheListAndInItsProperties) {
    addThree();
    ILDVDAuthorMovie tagged = videoRecord("/videos/D.mkv", 40);
    // The title is UTF-8 written as escapes, so the test does not depend on the source file's
    // encoding. A title tag in the file takes the place of the file's name as the title.
    tagged.titleTag = "Le Voyage d'H\xc3\xa9l\xc3\xa8ne";
    addRecord(tagged);
    EXPECT_EQ(engine->movie(3).title(), tagged.titleTag);
    EXPECT_TRUE(text(row(3)).startsWith(QString::fromStdString(tagged.titleTag)));
    // F2 on the selected name, a new title typed, Enter: the menu's name, nothing else.
    window->vst_movie->setFocus();
    // F2 edits the current row, so selecting it would not be enough.
    window->vst_movie->setCurrentIndex(row(1));
    QTest::keyClick(window->vst_movie, Qt::Key_F2);
    // The view creates its editor as a child when editing begins, so it can be found only after
    // the key press.
    auto* editor = window->vst_movie->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The editor holds the title alone, without the extension and the time that the row shows.
    EXPECT_EQ(editor->text(), QStringLiteral("B"));
    editor->setText(QStringLiteral("No\u00ebl 1998"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view takes the edit in a queued call
    EXPECT_EQ(engine->movie(1).title(), "No\xc3\xabl 1998");
    // Only the title changes: the path must stay, and the row goes on showing the file's name
    // after the new title.
    EXPECT_EQ(engine->moviePath(1), "/videos/B.mkv");
    EXPECT_TRUE(text(row(1)).startsWith(QStringLiteral("No\u00ebl 1998")));
    EXPECT_TRUE(text(row(1)).contains(QStringLiteral("B.mkv")));
    // The properties of one video show its title; an empty one gives the file's name back.
    select({row(1)});
    onNextModal([&](QWidget* modal) {
        ASSERT_EQ(modal, window->frmInfo);
        EXPECT_EQ(window->frmInfo->title(), QStringLiteral("No\u00ebl 1998"));
        // Accepting an empty title drops the one typed before, and the title falls back to "B"
        // from the file's name.
        window->frmInfo->titleEdit()->clear();
        window->frmInfo->accept();
    });
    window->it_fileinfoClick();
    EXPECT_EQ(engine->movie(1).title(), "B");
    // Compares the first five characters only, which leaves out the time that follows the name.
    EXPECT_EQ(text(row(1)).left(5), QStringLiteral("B.mkv"));
    // Two videos' informations have no title to edit.
    select({row(0), row(2)});
    // Accepting the dialog for two videos must also leave their titles as they were, which the
    // check on A confirms.
    onNextModal([&](QWidget*) {
        EXPECT_TRUE(window->frmInfo->titleEdit()->isHidden());
        window->frmInfo->accept();
    });
    window->it_fileinfoClick();
    EXPECT_EQ(engine->movie(0).title(), "A");
}

TEST_F(VideoList, TheEmptyListInvitesAndOpensTheAddDialogOnAClick) {
    // A fixed size puts the points used below inside the view.
    window->vst_movie->resize(335, 213);
    QTest::mouseMove(window->vst_movie->viewport(), QPoint(50, 50));
    EXPECT_EQ(window->vst_movie->viewport()->cursor().shape(), Qt::PointingHandCursor);
    const QImage empty = window->vst_movie->viewport()->grab().toImage();
    // A point 20 pixels above the centre must not be white, the colour of an empty background.
    EXPECT_NE(empty.pixelColor(empty.width() / 2, empty.height() / 2 - 20), QColor(Qt::white))
        << "the picture is drawn in the middle";

    QString title;
    // Registered before the click, because the click opens the dialog and does not return until it
    // is closed. The title caught here shows that it was the add dialog.
    test::rejectNextModal(&title);
    QTest::mouseClick(window->vst_movie->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(title, window->od_open->windowTitle());

    addRecord(videoRecord("/videos/A.avi", 10));
    // The mouse is moved to a new point so that the view gets a move event with a video in the
    // list; the hand must then be gone.
    QTest::mouseMove(window->vst_movie->viewport(), QPoint(60, 60));
    EXPECT_NE(window->vst_movie->viewport()->cursor().shape(), Qt::PointingHandCursor);
}

} // namespace
} // namespace mavora
