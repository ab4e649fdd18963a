#include "wizard/MenuPreview.h"

#include "disc/DiscMenu.h"
#include "authoring/EncoderParameters.h"
#include "engine/Mavora.h"
#include "platform/Paths.h"
#include "process/ILPipe.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace mavora {

namespace {

constexpr int previewWidth = 128;

} // namespace

MenuPreview::MenuPreview(Mavora& engine, QWidget* page) : QObject(page), engine_(engine) {
    cb_menu = new QCheckBox(QStringLiteral("Disc &menu"), page);
    cb_menu->setObjectName(QStringLiteral("cb_menu"));
    cb_menu->setToolTip(QStringLiteral(
        "With two videos or more, the disc opens on a menu with a button for each video."));
    cb_menu->setGeometry(88, 142, 100, 17);
    img_menu = new QLabel(page);
    img_menu->setObjectName(QStringLiteral("img_menu"));
    img_menu->setGeometry(200, 140, previewWidth, 72);
    img_menu->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(cb_menu, &QCheckBox::clicked, this, [this](bool ticked) {
        engine_.settings.menu = ticked;
        update();
    });
}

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
        names.push_back(fileTitle(movies.back().filePath()));
        pictures.push_back(movies.back().picture);
    }
    const MenuFormat format{resolveVideoFormat(s.videoFormat, movies) == videoFormatPal,
                            resolveScreenFormat(s.screenFormat, movies) == screen16x9};
    const std::string label = engine_.discLabel();
    std::string what = std::string(s.menu ? "1" : "0") + (format.pal ? "P" : "N") +
                       (format.wide ? "W" : "S") + label;
    for (const std::string& name : names)
        what += "\n" + name;
    if (what == shown_)
        return;
    shown_ = what;
    const quint64 generation = ++generation_;
    img_menu->clear();
    if (!s.menu || names.size() < 2)
        return;
    // One drawing at a time; a newer one replaces the picture of an older one.
    if (worker_.joinable())
        worker_.join();
    worker_ = std::thread([this, names, pictures, label, format, generation] {
        if (generation != generation_)
            return;
        PipeFolder folder;
        QImage image;
        const std::string png = joinPath(folder.path(), "preview.png");
        if (folder.valid() &&
            drawMenuPreview(names, pictures, label, format, folder.path(), png, previewWidth))
            image.load(QString::fromStdString(png));
        QMetaObject::invokeMethod(
            this, [this, image, generation] { drawn(image, generation); }, Qt::QueuedConnection);
    });
}

void MenuPreview::drawn(const QImage& image, quint64 generation) {
    if (generation == generation_ && !image.isNull())
        img_menu->setPixmap(QPixmap::fromImage(image));
}

} // namespace mavora
