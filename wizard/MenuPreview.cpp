/*
 * Shows a small drawing of the disc's menu beside its check box, and the menu's pages at full size
 * on a click. update() gathers the titles, pictures and format, and starts a worker thread that
 * draws into a PNG file and loads it; the image then returns to the GUI thread through a queued
 * call to drawn(). generation_ ties the two ends together: each new state raises it, and a result
 * with an older number is dropped. update() also keeps the names, pictures, label and format that
 * showFullSize() lays its pages out from.
 */
#include "wizard/MenuPreview.h"

#include "authoring/EncoderParameters.h"
#include "disc/DiscMenu.h"
#include "engine/Mavora.h"
#include "platform/Paths.h"
#include "process/ILPipe.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace mavora {

namespace {

// With the height of 74 this is room for a 16:9 picture: 74 * 16 / 9 is about 131.6.
constexpr int previewWidth = 132;
// Half the width of a 4:3 PAL menu: its names read at this size.
constexpr int readableWidth = 384;
const QString clickText = QStringLiteral("Click to see the menu at full size, page by page.");
constexpr int previewHeight = 74;

} // namespace

MenuPreview::MenuPreview(Mavora& engine, QWidget* page) : QObject(page), engine_(engine) {
    cb_menu = new QCheckBox(QStringLiteral("Disc &menu"), page);
    cb_menu->setObjectName(QStringLiteral("cb_menu"));
    cb_menu->setToolTip(QStringLiteral(
        "With two videos or more, the disc opens on a menu with a button for each video."));
    cb_menu->setGeometry(88, 142, 100, 17);
    img_menu = new QLabel(page);
    img_menu->setObjectName(QStringLiteral("img_menu"));
    img_menu->setGeometry(200, 138, previewWidth, previewHeight);
    img_menu->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    img_menu->setCursor(Qt::PointingHandCursor);
    img_menu->setToolTip(clickText);
    // A QLabel has no clicked signal, so clicks, like changes of size, are caught in
    // eventFilter().
    img_menu->installEventFilter(this);
    // Each start() begins the 300 ms again, so a run of resize events ends in one redraw.
    redraw_.setSingleShot(true);
    redraw_.setInterval(300);
    connect(&redraw_, &QTimer::timeout, this, &MenuPreview::update);
    connect(cb_menu, &QCheckBox::clicked, this, [this](bool ticked) {
        engine_.settings.menu = ticked;
        update();
    });
}

// Raising the generation first lets a worker that has not begun to draw return at once. The join
// is needed because the worker uses this object, and because destroying a joinable std::thread
// ends the program.
MenuPreview::~MenuPreview() {
    ++generation_;
    if (worker_.joinable())
        worker_.join();
}

void MenuPreview::update() {
    const MavoraSetting& s = engine_.settings;
    cb_menu->setChecked(s.menu);
    std::vector<std::string> names;
    std::vector<MoviePicture> pictures;
    std::vector<ILDVDAuthorMovie> movies;
    for (size_t i = 0; i < engine_.movieCount(); ++i) {
        movies.push_back(engine_.movie(i));
        names.push_back(movies.back().title());
        pictures.push_back(movies.back().picture);
    }
    const MenuFormat format{resolveVideoFormat(s.videoFormat, movies) == videoFormatPal,
                            resolveScreenFormat(s.screenFormat, movies) == screen16x9};
    const std::string label = engine_.discLabel();
    // As wide as its room lets a picture of the menu's shape be: the room grows with the window.
    const double shape = format.wide ? 16.0 / 9.0 : 4.0 / 3.0;
    // Halved and doubled to make the width even. In a room of 132 x 74 a 16:9 menu gives min(132,
    // 131) = 131 and so 130; a 4:3 menu gives 98.
    const int width =
        2 * (std::min(img_menu->width(), static_cast<int>(img_menu->height() * shape)) / 2);
    // A key for the state to be drawn, such as "1PW130" followed by the label and then a line for
    // each title.
    std::string what = std::string(s.menu ? "1" : "0") + (format.pal ? "P" : "N") +
                       (format.wide ? "W" : "S") + std::to_string(width) + label;
    for (const std::string& name : names)
        what += "\n" + name;
    // With an equal key the picture on show, or the drawing under way, is left alone.
    if (what == shown_)
        return;
    shown_ = what;
    names_ = names;
    pictures_ = pictures;
    label_ = label;
    format_ = format;
    // Raised even when no drawing follows, so that one still under way cannot appear after the
    // menu was turned off.
    const quint64 generation = ++generation_;
    img_menu->clear();
    if (!s.menu || names.size() < 2)
        return;
    // One drawing at a time; a newer one replaces the picture of an older one.
    if (worker_.joinable())
        worker_.join();
    // Drawn large enough to read its names in the tooltip, and shown scaled in its room.
    const int drawnWidth = std::max(width, readableWidth);
    // The lambda holds copies, because the locals end with this call and the members may change
    // while it draws. The earlier thread had to be joined first: assigning to a joinable
    // std::thread ends the program.
    worker_ = std::thread([this, names, pictures, label, format, generation, drawnWidth] {
        if (generation != generation_)
            return;
        PipeFolder folder;
        QImage image;
        const std::string png = joinPath(folder.path(), "preview.png");
        if (folder.valid() &&
            drawMenuPreview(names, pictures, label, format, folder.path(), png, drawnWidth))
            image.load(QString::fromStdString(png));
        // Widgets may be touched only in the GUI thread, so the image is queued to the thread this
        // object lives in. A failed drawing sends a null image, which drawn() ignores.
        QMetaObject::invokeMethod(
            this, [this, image, generation] { drawn(image, generation); }, Qt::QueuedConnection);
    });
}

bool MenuPreview::eventFilter(QObject* watched, QEvent* event) {
    // The click counts only while a picture is shown; otherwise it passes on like any other event.
    if (watched == img_menu && event->type() == QEvent::MouseButtonRelease &&
        !img_menu->pixmap().isNull()) {
        showFullSize();
        return true;
    }
    // A larger window, a larger preview: drawn again once the resizing has paused.
    if (watched == img_menu && event->type() == QEvent::Resize && img_menu->isVisible())
        redraw_.start();
    // Resize events get here too and are not swallowed, so the label still handles them.
    return QObject::eventFilter(watched, event);
}

void MenuPreview::showFullSize() {
    if (names_.size() < 2)
        return;
    // Laid out once for the whole dialog, so the page count and the page contents stay the same
    // while the user turns pages.
    const MenuLayout layout = layoutMenu(names_, label_, format_);
    QDialog dialog(img_menu->window());
    dialog.setWindowTitle(QStringLiteral("Disc menu"));
    auto* picture = new QLabel(&dialog);
    picture->setObjectName(QStringLiteral("img_page"));
    picture->setFixedSize(format_.canvasWidth(), format_.height());
    auto* previous = new QPushButton(QStringLiteral("< &Previous page"), &dialog);
    auto* next = new QPushButton(QStringLiteral("&Next page >"), &dialog);
    auto* which = new QLabel(&dialog);
    auto* close = new QPushButton(QStringLiteral("Close"), &dialog);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previous);
    buttons->addWidget(which);
    buttons->addWidget(next);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* column = new QVBoxLayout(&dialog);
    column->addWidget(picture);
    column->addLayout(buttons);
    size_t page = 0;
    // A page is drawn when it is turned to: it takes the system encoder a moment.
    const auto show = [&] {
        // Drawing runs in the GUI thread here and blocks it, hence the wait cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        PipeFolder folder;
        const std::string png = joinPath(folder.path(), "page.png");
        QImage image;
        if (folder.valid() &&
            drawMenuPagePicture(layout, page, pictures_, folder.path(), png, format_.canvasWidth()))
            image.load(QString::fromStdString(png));
        QApplication::restoreOverrideCursor();
        // When the drawing fails the image is null, which empties the label rather than leaving
        // the former page under the new page number.
        picture->setPixmap(QPixmap::fromImage(image));
        which->setText(QStringLiteral("Page %1 of %2").arg(page + 1).arg(layout.pages.size()));
        // Disabling the buttons at both ends keeps page within 0 to pages.size() - 1; page is
        // unsigned, so a step below 0 would wrap to a huge number.
        previous->setEnabled(page > 0);
        next->setEnabled(page + 1 < layout.pages.size());
    };
    connect(previous, &QPushButton::clicked, &dialog, [&] {
        --page;
        show();
    });
    connect(next, &QPushButton::clicked, &dialog, [&] {
        ++page;
        show();
    });
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    show();
    fullSize = &dialog;
    dialog.exec();
    // The dialog lives on this function's stack, so the pointer must not outlast it.
    fullSize = nullptr;
}

void MenuPreview::drawn(const QImage& image, quint64 generation) {
    // The generation may have moved on while the call was waiting in the event queue, so it is
    // compared once more.
    if (generation != generation_ || image.isNull())
        return;
    const double shape = format_.wide ? 16.0 / 9.0 : 4.0 / 3.0;
    // Measured again, since the label may have been resized after the drawing began.
    const int width =
        2 * (std::min(img_menu->width(), static_cast<int>(img_menu->height() * shape)) / 2);
    // The drawing is at least readableWidth wide and is scaled down to the room; the min() keeps
    // it from being enlarged.
    img_menu->setPixmap(QPixmap::fromImage(
        image.scaledToWidth(std::min(width, image.width()), Qt::SmoothTransformation)));
    // The tooltip shows the page at half the size of the screen's, where its names read.
    const QString file = pictureFolder_.filePath(QStringLiteral("preview-%1.png").arg(generation));
    // The generation in the file's name gives every drawing a file of its own, so a new one does
    // not overwrite the file the present tool tip points to.
    if (pictureFolder_.isValid() && image.save(file))
        img_menu->setToolTip(QStringLiteral("<img src=\"%1\"><br>%2").arg(file, clickText));
}

} // namespace mavora
