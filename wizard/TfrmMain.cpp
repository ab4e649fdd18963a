/*
 * Builds the main window: a column of picture buttons on the left, a stack of six pages beside it,
 * and Prev and Next at the bottom right. The constructor makes the widgets first and only then
 * connects handlers, gives out keys and sets the tab order, because those steps use the finished
 * pointers. Controls are placed by fixed coordinates and anchors rather than by layouts, while the
 * Convert button and its text are centred again by pc_mainResize. Menus and dialogs are built once
 * as children of the window and reused.
 */
#include "wizard/TfrmMain.h"

#include "wizard/ScreenFit.h"

#include "engine/Mavora.h"
#include "wizard/MenuMediaButtons.h"
#include "wizard/MenuPreview.h"
#include "wizard/VideoListModel.h"
#include "wizard/VideoListView.h"
#include "wizard/dialogs/TFrmAbout.h"
#include "wizard/dialogs/TFrmInfo.h"
#include "wizard/dialogs/TFrmNewVersionReminder.h"
#include "wizard/dialogs/TFrmProperties.h"
#include "wizard/dialogs/TFrmVideoProperties.h"
#include "wizard/look/Anchors.h"
#include "wizard/look/LookForm.h"
#include "wizard/look/TVistaButton.h"
#include "wizard/look/TVistaFrame.h"
#include "wizard/look/TVistaManifest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>

namespace mavora {

namespace {

// Rectangles handed to placeAnchored are measured in one of these two sizes, which gives their
// distance to the right and bottom edges: bt_next ends at 326 + 80 = 406, 6 pixels short of 412.
// Changing a size without its rectangles shifts what is anchored to those edges.
const QSize designClient(412, 251);
// This is 20 pixels less high than pc_main (251). Once the stack stretches a page, controls
// anchored to the bottom go down by 20: bt_add moves from 200 to 220, level with Prev at 219.
const QSize designPage(340, 231);
const QColor windowColour(0x11, 0x11, 0x11);

// A child widget does not paint its Window colour unless autoFillBackground is on, so both
// settings are needed. The palette is copied and changed in one role, which keeps the other
// colours.
void setBackground(QWidget* widget, const QColor& colour) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

// WindowText is the role a QLabel draws its text with; on a widget that uses another role for its
// text this would have no effect.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// The translucent background lets the page's backdrop show behind the text.
QLabel* makeLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// The user can pick only from the items. An empty list is allowed: the burn page starts its burner
// and speed lists that way.
QComboBox* makeFixedList(QWidget* parent, const QStringList& items) {
    auto* list = new QComboBox(parent);
    list->setEditable(false);
    list->addItems(items);
    return list;
}

} // namespace

// QFileDialog takes the patterns from the parentheses, separated by spaces, and starts with the
// first entry. That entry repeats the patterns of the single types, so a new extension belongs
// both there and in the line of its own type.
QStringList TfrmMain::openDialogFilters() {
    return {
        QStringLiteral("All supported files (*.avi *.avs *.divx *.flv *.mpg *.mpeg *.m2v *.mpv "
                       "*.mjpg *.vob *.ts *.mp4 *.m4v *.mkv *.nut *.nsv *.mov *.hdmov *.qt *.rm "
                       "*.rmvb *.ogm *.wmv *.asf *.3gp *.2gp)"),
        QStringLiteral("AVI files (*.avi)"),
        QStringLiteral("Avisynth files (*.avs)"),
        QStringLiteral("Divx files (*.divx *.avi)"),
        QStringLiteral("Flash video files (*.flv)"),
        QStringLiteral("MPEG files (*.mpg *.mpeg *.m2v *.mpv *.mjpg)"),
        QStringLiteral("MPEG-2 files (*.vob *.ts)"),
        QStringLiteral("MPEG-4 files (*.mp4 *.m4v)"),
        QStringLiteral("Matroska files (*.mkv)"),
        QStringLiteral("NUT files (*.nut)"),
        QStringLiteral("Nullsoft files (*.nsv)"),
        QStringLiteral("Quicktime files (*.mov *.hdmov *.qt)"),
        QStringLiteral("Real media files (*.rm *.rmvb)"),
        QStringLiteral("Vorbis files (*.ogm)"),
        QStringLiteral("Window media video files (*.wmv *.asf)"),
        QStringLiteral("3GPP files (*.3gp *.2gp)"),
        QStringLiteral("All files (*)"),
    };
}

TfrmMain::TfrmMain(Mavora& engine, QWidget* parent) : QWidget(parent), engine_(engine) {
    // Comes before the first show of this window, because the fitting is triggered by the Show
    // event.
    keepWindowsOnScreen();
    setWindowTitle(QStringLiteral("mavora lite"));
    setWindowIcon(look::programIcon());
    setFont(formFont());
    resize(designClient);
    setBackground(this, windowColour);
    // The controls go into this inner widget and not straight into the window, so that
    // makeLookHolder gets them as one piece.
    client_ = new QWidget(this);
    client_->resize(designClient);
    setBackground(client_, windowColour);

    buildPages();
    buildLeftColumn();
    buildMenus();
    buildDialogs();

    // Prev and Next lie within the rectangle of pc_main (x from 72 to 412, y from 0 to 251). Of
    // overlapping siblings the one made later is on top, so they must be made after buildPages or
    // the stack would cover them.
    bt_prev = new QPushButton(QStringLiteral("< &Prev"), client_);
    placeAnchored(bt_prev, QRect(232, 219, 80, 25), designClient, anchorsRightBottom);
    bt_next = new QPushButton(nextCaption, client_);
    placeAnchored(bt_next, QRect(326, 219, 80, 26), designClient, anchorsRightBottom);
    bt_next->setDefault(true);

    VistaTheme = makeLookHolder(this, client_);
    VistaTheme->setClientMinimumSize(designClient);
    VistaTheme->setMinimizeAllowed(true);

    // From here on the widgets of all pages, the left column, Prev and Next must exist: giveKeys
    // and orderTabs use their pointers without a check.
    connectHandlers();
    giveKeys();
    orderTabs();
    // The callback serves later changes of size; the direct call after it centres the Convert
    // button now, without waiting for a resize event.
    onResize(pc_main, [this] { pc_mainResize(); });
    pc_mainResize();
    // Page 0 is the list of videos, and bt_video is checked to match it. The two are set
    // separately, so a different first page needs a different button here.
    pc_main->setCurrentIndex(0);
    bt_video->SetChecked(true);
    updateControls();
}

TfrmMain::~TfrmMain() {
    // The engine outlives the window: it must not call back into it.
    engine_.onMovieAdded = nullptr;
}

// Gives the engine's own settings object, not a copy: what the window changes through it, the
// engine sees at once. The method is const, yet the reference allows writing.
MavoraSetting& TfrmMain::settings() const {
    return engine_.settings;
}

// Letters may repeat on different pages, since the stack shows one page at a time: A serves bt_add
// on the first page and the video standard on the second. The left column, Prev and Next stand
// beside every page, so their letters must differ from those of all pages.
void TfrmMain::giveKeys() {
    // The labels name the lists and fields they stand before.
    lb_videoStandard->setBuddy(cb_videoFormat);
    // A label cannot take the focus itself. With a buddy, the letter after the & works with Alt
    // and moves the focus there: "&TV Screen" makes Alt+T go to cb_TVScreen. Without one, the &
    // would be shown as a plain character.
    lb_TVScreen->setBuddy(cb_TVScreen);
    lb_quality->setBuddy(cb_quality);
    lb_chapters->setBuddy(ed_chapterMinutes);
    lb_target->setBuddy(cb_burnerList);
    lb_diskLabel->setBuddy(ed_diskLabel);
    // The picture buttons have no caption to underline: their tooltips name the keys.
    const std::pair<TVistaButton*, char> pictureKeys[] = {
        {bt_video, 'V'}, {btp_file, 'F'},     {bt_output, 'S'}, {btp_video, 'G'}, {bt_burn, 'B'},
        {btp_burn, 'O'}, {VistaButton3, 'W'}, {bt_help, 'H'},   {bt_add, 'A'},    {bt_delete, 'R'},
        {bt_up, 'U'},    {bt_down, 'D'},      {bt_eject, 'J'},  {bt_convert, 'C'}};
    for (const auto& [button, letter] : pictureKeys)
        button->setKey(QLatin1Char(letter));
    // The speed list stands without a label of its own.
    speedKey_ = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_E), cb_speeds);
    // The shortcut is a child of cb_speeds and therefore acts only while that list is visible and
    // enabled; on other pages Alt+E does not reach it.
    connect(speedKey_, &QShortcut::activated, cb_speeds,
            [this] { cb_speeds->setFocus(Qt::ShortcutFocusReason); });
    cb_speeds->setToolTip(QStringLiteral("Burning speed (Alt+E)"));
}

// Without this chain Tab would follow the order of creation, in which the pages come before the
// left column. One chain is enough for all pages because Tab passes over widgets that are hidden.
// A new control must be put in here at its place, or it keeps the place its creation gave it.
void TfrmMain::orderTabs() {
    // The left column from the top, then each page from its top left, then Prev and Next.
    const std::vector<QWidget*> chain = {bt_video,
                                         btp_file,
                                         bt_output,
                                         btp_video,
                                         bt_burn,
                                         btp_burn,
                                         VistaButton3,
                                         bt_help,
                                         vst_movie,
                                         bt_add,
                                         bt_delete,
                                         bt_up,
                                         bt_down,
                                         cb_videoFormat,
                                         cb_TVScreen,
                                         cb_quality,
                                         ed_chapterMinutes,
                                         menuPreview->cb_menu,
                                         menuMedia->bt_menuPicture,
                                         menuMedia->bt_menuMusic,
                                         cb_burnEnabled,
                                         cb_burnerList,
                                         bt_eject,
                                         cb_removeAfterBurn,
                                         cb_speeds,
                                         cb_ejectAfterBurn,
                                         ed_diskLabel,
                                         bt_convert,
                                         st_message,
                                         rb_close,
                                         rb_new,
                                         rb_burn,
                                         bt_prev,
                                         bt_next};
    // Each call puts the second widget right behind the first, so the pairs must run from front to
    // back: (bt_video, btp_file), then (btp_file, bt_output), and so on. The widgets must already
    // be in the same window.
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// The first three large buttons stand 54 pixels apart (8, 62, 116), each with a small menu button
// in its lower right corner, 37 pixels further right and down.
void TfrmMain::buildLeftColumn() {
    using look::Glyph;
    const auto dark = look::Ground::Dark;
    bt_video = makePictureButton(client_, Glyph::Video, QRect(7, 8, 48, 48), 3, dark,
                                 QStringLiteral("Select video files to be converted."));
    // Lies on top of bt_video, both ending at 55 across and 56 down, so it must be made after it
    // to be seen and clicked. The same holds for btp_video and bt_output, and for btp_burn and
    // bt_burn.
    btp_file = makePictureButton(client_, Glyph::Menu, QRect(44, 45, 11, 11), 3, dark,
                                 QStringLiteral("Click here to add or delete video files."));
    bt_output = makePictureButton(client_, Glyph::Settings, QRect(7, 62, 48, 48), 3, dark,
                                  QStringLiteral("Video settings"));
    btp_video = makePictureButton(client_, Glyph::Menu, QRect(44, 99, 11, 11), 3, dark,
                                  QStringLiteral("Click here to adjust the final video settings."));
    bt_burn = makePictureButton(client_, Glyph::Burn, QRect(7, 116, 48, 48), 3, dark,
                                QStringLiteral("Burn files on to DVD disc."));
    btp_burn = makePictureButton(client_, Glyph::Menu, QRect(44, 153, 11, 11), 3, dark,
                                 QStringLiteral("Click here to reach the burning options."));
    VistaButton3 = makePictureButton(client_, Glyph::Maker, QRect(8, 170, 48, 44), 4, dark,
                                     QStringLiteral(MAVORA_HOME_URL));
    VistaButton3->setCursor(Qt::PointingHandCursor);
    // This button and bt_help follow the bottom edge when the window grows; the buttons above them
    // stay where they are.
    placeAnchored(VistaButton3, QRect(8, 170, 48, 44), designClient, anchorsLeftBottom);
    bt_help = makePictureButton(client_, Glyph::Help, QRect(7, 220, 24, 24), 3, dark,
                                QStringLiteral("Help, About..."));
    placeAnchored(bt_help, QRect(7, 220, 24, 24), designClient, anchorsLeftBottom);
}

void TfrmMain::buildPages() {
    pc_main = new QStackedWidget(client_);
    pc_main->setObjectName(QStringLiteral("pc_main"));
    placeAnchored(pc_main, QRect(72, 0, 340, 251), designClient, anchorsAll);
    // The page has no parent when it is made; addWidget hands it to the stack, which then owns it.
    // It gets its design size before the build methods place controls on it, since their
    // rectangles are measured in that size.
    const auto addPage = [this](look::Backdrop backdrop) {
        auto* page = new QWidget;
        page->resize(designPage);
        makeBackdrop(page, backdrop);
        pc_main->addWidget(page);
        return page;
    };
    // The order of these calls sets the page numbers: videos 0, video settings 1, burning 2, start
    // 3, progress 4, what next 5. Code that selects a page by number depends on it, as the
    // constructor does with 0.
    buildVideosPage(addPage(look::Backdrop::Page));
    buildVideoSettingsPage(addPage(look::Backdrop::Page));
    buildBurnPage(addPage(look::Backdrop::Page));
    buildStartPage(addPage(look::Backdrop::Page));
    buildProgressPage(addPage(look::Backdrop::DarkPage));
    buildWhatNextPage(addPage(look::Backdrop::Page));
}

void TfrmMain::buildVideosPage(QWidget* page) {
    vst_movie = new VideoListView(page);
    vst_movie->setObjectName(QStringLiteral("vst_movie"));
    // The window is the model's parent because setModel does not take ownership: the view only
    // refers to it.
    videoList = new VideoListModel(engine_, this);
    vst_movie->setModel(videoList);
    // With all four anchors the list takes up the height the page gains. The summary line and the
    // buttons under it are tied to the bottom edge, so the gap of 4 pixels between 176 and 180
    // remains.
    placeAnchored(vst_movie, QRect(0, 0, 335, 176), designPage, anchorsAll);
    // One line under the list: its total length and the picture rate that gives.
    lb_listSummary = makeLabel(QString(), page);
    lb_listSummary->setObjectName(QStringLiteral("lb_listSummary"));
    // Left and right anchors together stretch the line in width; without the top anchor it keeps
    // its height of 15 and moves down with the page.
    placeAnchored(lb_listSummary, QRect(4, 180, 331, 15), designPage,
                  anchorsLeftBottom | Anchor::Right);
    using look::Glyph;
    const auto light = look::Ground::Light;
    const auto bottomButton = [&](Glyph glyph, int x, const char* hint) {
        auto* button = makePictureButton(page, glyph, QRect(x, 200, 24, 24), 3, light,
                                         QString::fromLatin1(hint));
        placeAnchored(button, QRect(x, 200, 24, 24), designPage, anchorsLeftBottom);
        return button;
    };
    bt_add = bottomButton(Glyph::Add, 4, "Add a video file.");
    bt_delete = bottomButton(Glyph::Delete, 32, "Remove a video file.");
    bt_up = bottomButton(Glyph::Up, 59, "Move current video file up.");
    bt_down = bottomButton(Glyph::Down, 87, "Move current video file down.");
}

void TfrmMain::buildVideoSettingsPage(QWidget* page) {
    // The lists are wide enough for their longest entry ("Standard quality (medium encoding
    // speed)") with the forms' font; the labels take the room that is left on their left.
    const auto rightLabel = [&](const char* text, int y) {
        // The text ends at 6 + 76 = 82, 6 pixels before the lists at 88. The labels are not
        // anchored, so they stay at the left while the lists grow to the right.
        auto* label = makeLabel(QString::fromLatin1(text), page);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(6, y, 76, 13);
        return label;
    };
    lb_videoStandard = rightLabel("Video st&andard", 35);
    lb_TVScreen = rightLabel("&TV Screen", 62);
    lb_quality = rightLabel("&Quality", 88);
    cb_videoFormat =
        makeFixedList(page, {QStringLiteral("Automatic"), QStringLiteral("Pal (Europe)"),
                             QStringLiteral("NTSC (USA-Asia)")});
    placeAnchored(cb_videoFormat, QRect(88, 32, 244, 21), designPage, anchorsLeftTopRight);
    cb_TVScreen =
        makeFixedList(page, {QStringLiteral("Automatic"), QStringLiteral("4:3 (Fullscreen)"),
                             QStringLiteral("16:9 (widescreen)")});
    placeAnchored(cb_TVScreen, QRect(88, 59, 244, 21), designPage, anchorsLeftTopRight);
    cb_quality = makeFixedList(page, {QStringLiteral("High quality (low encoding speed)"),
                                      QStringLiteral("Standard quality (medium encoding speed)"),
                                      QStringLiteral("Low quality (fastest encoding)")});
    placeAnchored(cb_quality, QRect(88, 86, 244, 21), designPage, anchorsLeftTopRight);
    // "Chapters every [5] minutes": one compact row under the lists, in their columns.
    lb_chapters = rightLabel("&Chapters every", 115);
    ed_chapterMinutes = new QSpinBox(page);
    ed_chapterMinutes->setObjectName(QStringLiteral("ed_chapterMinutes"));
    // The range also limits values set from code: setting 45 would show 30, and a negative number
    // 0.
    ed_chapterMinutes->setRange(0, 30);
    ed_chapterMinutes->setToolTip(QStringLiteral(
        "A chapter every few minutes inside each video (0: one chapter per video)."));
    ed_chapterMinutes->setGeometry(88, 112, 48, 21);
    lb_chapterMinutes = makeLabel(QStringLiteral("minutes"), page);
    lb_chapterMinutes->setGeometry(142, 115, 60, 13);
    // The MenuPreview makes its check box and picture itself. The picture's geometry is then read
    // back as its design rectangle, so it must be set by the time the constructor returns.
    menuPreview = new MenuPreview(engine_, page);
    // The preview takes the room the page gains when the window grows.
    placeAnchored(menuPreview->img_menu, menuPreview->img_menu->geometry(), designPage, anchorsAll);
    menuMedia = new MenuMediaButtons(engine_, page);
    // clicked comes only from the user's action, not from setChecked, so code that sets the box
    // must call update itself if the buttons are to follow.
    connect(menuPreview->cb_menu, &QCheckBox::clicked, menuMedia, &MenuMediaButtons::update);
}

void TfrmMain::buildBurnPage(QWidget* page) {
    const QColor boxColour(0xF8, 0xF8, 0xF8);
    cb_burnEnabled = new QCheckBox(QStringLiteral("B&urn"), page);
    cb_burnEnabled->setToolTip(QStringLiteral("Click here for burning after conversion done."));
    setBackground(cb_burnEnabled, QColor(0xE2, 0xE2, 0xE2));
    placeAnchored(cb_burnEnabled, QRect(8, 15, 267, 17), designPage, anchorsLeftTopRight);
    lb_target = makeLabel(QStringLiteral("&DVD burner"), page);
    lb_target->setGeometry(8, 41, 70, 13);
    cb_burnerList = makeFixedList(page, {});
    // Widens with the page while bt_eject moves right: the list ends at 297 and the button starts
    // at 307, so the gap of 10 pixels stays at any width.
    placeAnchored(cb_burnerList, QRect(80, 38, 217, 21), designPage, anchorsLeftTopRight);
    bt_eject =
        makePictureButton(page, look::Glyph::Eject, QRect(307, 36, 24, 24), 3, look::Ground::Light,
                          QStringLiteral("Click here to open and close DVD burner"));
    placeAnchored(bt_eject, QRect(307, 36, 24, 24), designPage, anchorsTopRight);
    cb_speeds = makeFixedList(page, {});
    // The list keeps its width and its distance to the right edge, and cb_removeAfterBurn beside
    // it stretches. On a page 440 wide the check box ends at 305 and the list starts at 311, still
    // 6 pixels apart.
    placeAnchored(cb_speeds, QRect(211, 62, 87, 21), designPage, anchorsTopRight);
    cb_removeAfterBurn = new QCheckBox(QStringLiteral("&Remove data after burn"), page);
    setBackground(cb_removeAfterBurn, boxColour);
    placeAnchored(cb_removeAfterBurn, QRect(8, 65, 197, 17), designPage, anchorsLeftTopRight);
    cb_ejectAfterBurn = new QCheckBox(QStringLiteral("Eject &media once burn completed"), page);
    setBackground(cb_ejectAfterBurn, boxColour);
    placeAnchored(cb_ejectAfterBurn, QRect(8, 88, 194, 17), designPage, anchorsLeftTopRight);
    lb_diskLabel = makeLabel(QStringLiteral("Disk &label"), page);
    lb_diskLabel->setGeometry(8, 114, 70, 13);
    ed_diskLabel = new QLineEdit(page);
    // Shown only while the field is empty and never part of text(), which stays an empty string.
    ed_diskLabel->setPlaceholderText(QStringLiteral("empty: the compilation's name"));
    placeAnchored(ed_diskLabel, QRect(83, 111, 247, 21), designPage, anchorsLeftTopRight);
}

void TfrmMain::buildStartPage(QWidget* page) {
    bt_convert = new TVistaButton(page);
    bt_convert->setTiles(3);
    bt_convert->SetPicture(look::convertButtonStrip(3));
    // Only the size lasts, as pc_mainResize moves the button to the middle; the constructor
    // already calls it once.
    bt_convert->setGeometry(46, 26, 255, 128);
    bt_convert->setToolTip(QStringLiteral("Convert now!!!"));
    bt_convert->setCursor(Qt::PointingHandCursor);
    // Made after bt_convert so that it lies above the picture. It is a sibling of the button, not
    // its child, which is why pc_mainResize has to move both.
    lb_convert = makeLabel(QStringLiteral("Convert now!"), page);
    lb_convert->setFont(formFont(27, true));
    setTextColour(lb_convert, Qt::white);
    lb_convert->setAlignment(Qt::AlignCenter);
    lb_convert->setGeometry(46, 72, 255, 33);
    lb_convert->setCursor(Qt::PointingHandCursor);
    // Clicks on the text reach the button below it, so both start the run.
    lb_convert->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TfrmMain::buildProgressPage(QWidget* page) {
    // The remaining time goes under the messages, clear of the heading above the bars.
    lb_time = makeLabel(QString(), page);
    lb_time->setObjectName(QStringLiteral("lb_time"));
    setTextColour(lb_time, QColor(0xB8, 0xC4, 0xD2));
    lb_action = makeLabel(QStringLiteral("Encoding"), page);
    // 13 pixels: the longest status ("Operations terminated. Click Next to continue.") fits
    // the width of the bars.
    lb_action->setFont(formFont(13, true));
    setTextColour(lb_action, QColor(0xEE, 0xF3, 0xFA));
    lb_action->setAlignment(Qt::AlignCenter);
    placeAnchored(lb_action, QRect(8, 2, 321, 17), designPage, anchorsLeftTopRight);
    pb_encode = new QProgressBar(page);
    // This bar is full at 100 and pb_burn at 1000, so the same share needs different values: half
    // is 50 here and 500 there.
    pb_encode->setRange(0, 100);
    pb_encode->setValue(0);
    pb_encode->setTextVisible(false);
    placeAnchored(pb_encode, QRect(10, 21, 324, 32), designPage, anchorsLeftTopRight);
    pb_burn = new QProgressBar(page);
    pb_burn->setRange(0, 1000);
    pb_burn->setValue(0);
    pb_burn->setTextVisible(false);
    placeAnchored(pb_burn, QRect(10, 60, 324, 32), designPage, anchorsLeftTopRight);
    st_message = new QListWidget(page);
    st_message->setObjectName(QStringLiteral("st_message"));
    // The list measures one row and uses its height for all, which keeps long logs quick. Rows of
    // differing height would be drawn wrongly.
    st_message->setUniformItemSizes(true);
    // Only the messages grow in height; the bars above keep theirs, and the time below moves down
    // with the bottom edge.
    placeAnchored(st_message, QRect(10, 99, 324, 76), designPage, anchorsAll);
    placeAnchored(lb_time, QRect(10, 178, 324, 15), designPage, anchorsLeftBottom | Anchor::Right);
}

void TfrmMain::buildWhatNextPage(QWidget* page) {
    lb_what = makeLabel(QStringLiteral("What do you want to do ?"), page);
    lb_what->setFont(formFont(11, true));
    lb_what->setGeometry(33, 38, 200, 13);
    const QColor boxColour(0xF8, 0xF8, 0xF8);
    // Radio buttons with the same parent exclude one another without a button group. A further set
    // of choices on this page would need a group of its own.
    const auto radio = [&](const char* text, int y) {
        auto* button = new QRadioButton(QString::fromLatin1(text), page);
        setBackground(button, boxColour);
        button->setGeometry(84, y, 368, 17);
        return button;
    };
    rb_close = radio("Close the &application", 65);
    rb_new = radio("Convert a new v&ideo", 88);
    rb_burn = radio("Burn another cop&y", 111);
    // One choice is set from the start, and since a click cannot clear the checked button of such
    // a set, exactly one stays chosen while the user operates it.
    rb_close->setChecked(true);
}

void TfrmMain::buildMenus() {
    pm_videolist = new QMenu(this);
    pm_videolist->addAction(QStringLiteral("Add video file"), this, &TfrmMain::bt_addClick);
    pm_videolist->addAction(QStringLiteral("Delete video file"), this, &TfrmMain::bt_deleteClick);
    pm_videolist->addAction(QStringLiteral("Move video file up"), this, &TfrmMain::bt_upClick);
    pm_videolist->addAction(QStringLiteral("Move video file down"), this, &TfrmMain::bt_downClick);
    pm_videolist->addSeparator();
    it_fileinfo = pm_videolist->addAction(QStringLiteral("File informations"), this,
                                          &TfrmMain::it_fileinfoClick);
    it_videoproperties = pm_videolist->addAction(QStringLiteral("Video properties"), this,
                                                 &TfrmMain::it_videopropertiesClick);
    // The selection may change between two openings, so the state is worked out each time the menu
    // is about to show. With nothing selected firstSelected gives an invalid index and both
    // entries are greyed.
    connect(pm_videolist, &QMenu::aboutToShow, this, [this] {
        it_fileinfo->setEnabled(vst_movie->firstSelected().isValid());
        it_videoproperties->setEnabled(vst_movie->firstSelected().isValid());
    });

    pm_video = new QMenu(this);
    pm_video->addAction(QStringLiteral("TV Format"), this, &TfrmMain::mi_TVFormatClick);
    pm_video->addAction(QStringLiteral("Encoding"), this, &TfrmMain::mi_EncodingClick);

    pm_burn = new QMenu(this);
    pm_burn->addAction(QStringLiteral("Burn an existing compilation"), this,
                       &TfrmMain::mi_burnClick);

    pm_help = new QMenu(this);
    pm_help->addAction(QStringLiteral("Help"), this, &TfrmMain::mi_helpClick);
    pm_help->addAction(QStringLiteral("About Mavora"), this, &TfrmMain::mi_AboutClick);
    pm_help->addAction(QStringLiteral("Show log"), this, &TfrmMain::Showlog1Click);
}

void TfrmMain::buildDialogs() {
    od_open = new QFileDialog(this, QStringLiteral("Open"));
    od_open->setObjectName(QStringLiteral("od_open"));
    // Several existing files can be chosen at once, so whoever reads the result must expect a
    // list.
    od_open->setFileMode(QFileDialog::ExistingFiles);
    // Qt's own dialog is a widget of the program, so the event filter of keepWindowsOnScreen sees
    // it open and fits it to the screen. A native dialog would not pass through that filter.
    od_open->setOption(QFileDialog::DontUseNativeDialog);
    // Keeps the user from renaming or deleting files and from making folders within the dialog.
    od_open->setOption(QFileDialog::ReadOnly);
    od_open->setNameFilters(openDialogFilters());
    sd_burn = new QFileDialog(this, QStringLiteral("Select folder to burn"));
    sd_burn->setObjectName(QStringLiteral("sd_burn"));
    sd_burn->setFileMode(QFileDialog::Directory);
    // Works only together with the Directory mode set above.
    sd_burn->setOption(QFileDialog::ShowDirsOnly);
    sd_burn->setOption(QFileDialog::DontUseNativeDialog);

    // These dialogs are children of the window and are deleted with it, so they need no clean-up
    // in the destructor.
    frmAbout = new TFrmAbout(this);
    frmInfo = new TFrmInfo(this);
    frmVideoProperties = new TFrmVideoProperties(this);
    frmProperties = new TFrmProperties(engine_.settings, this);
    frmNewVersionReminder = new TFrmNewVersionReminder(engine_.settings, this);
}

// Centres the button and its text on the same point. In an area of 340 x 251 the button (255 x
// 128) goes to x 42, y 61 and the text (255 x 33) to x 42, y 109; halves are cut off.
void TfrmMain::pc_mainResize() {
    const QSize area = pc_main->size();
    // The casts give both pointers one type, without which the braced list could not be used in
    // the loop.
    for (QWidget* control : {static_cast<QWidget*>(bt_convert), static_cast<QWidget*>(lb_convert)})
        control->move((area.width() - control->width()) / 2,
                      (area.height() - control->height()) / 2);
}

} // namespace mavora
