/*
 * Puts two buttons on a settings page that pick the menu's picture and music. A click runs
 * choose(), which writes straight into the engine's settings, and when that reports a change
 * update() brings the buttons in line with them. The settings are the only store of the choice, so
 * code that changes them elsewhere has to call update() itself.
 */
#include "wizard/MenuMediaButtons.h"

#include "engine/Mavora.h"
#include "platform/Paths.h"

#include <QAction>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>

namespace mavora {

// The page is the Qt parent of this object and of both buttons, and so deletes them.
MenuMediaButtons::MenuMediaButtons(Mavora& engine, QWidget* page) : QObject(page), engine_(engine) {
    const auto button = [page](const char* name, const char* text, int y) {
        auto* made = new QPushButton(QString::fromLatin1(text), page);
        made->setObjectName(QString::fromLatin1(name));
        made->setGeometry(88, y, 100, 22);
        return made;
    };
    bt_menuPicture = button("bt_menuPicture", "Pictur&e...", 164);
    bt_menuMusic = button("bt_menuMusic", "M&usic...", 190);
    connect(bt_menuPicture, &QPushButton::clicked, this, [this] {
        if (choose(engine_.settings.menuBackground, true))
            update();
    });
    connect(bt_menuMusic, &QPushButton::clicked, this, [this] {
        if (choose(engine_.settings.menuMusic, false))
            update();
    });
}

// The setting is a reference into the engine's settings: it is changed in place, and left as it
// was whenever false is returned.
bool MenuMediaButtons::choose(std::string& setting, bool picture) {
    // With a file chosen, the button offers another one or none.
    if (!setting.empty()) {
        QMenu menu;
        QAction* other = menu.addAction(picture ? QStringLiteral("Another picture...")
                                                : QStringLiteral("Other music..."));
        QAction* none =
            menu.addAction(picture ? QStringLiteral("No picture") : QStringLiteral("No music"));
        QAction* taken = menu.exec(QCursor::pos());
        if (taken == none) {
            setting.clear();
            return true;
        }
        // A menu closed without a choice gives a null action, which matches neither entry and so
        // changes nothing.
        if (taken != other)
            return false;
    }
    // The dialog opens in the folder of the file chosen before, or in the working folder when
    // there is none.
    const QString file = QFileDialog::getOpenFileName(
        bt_menuPicture->window(),
        picture ? QStringLiteral("The menu's picture") : QStringLiteral("The menu's music"),
        QString::fromStdString(setting.empty() ? engine_.settings.workingFolder
                                               : directoryPart(setting)),
        picture ? QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.webp *.tif *.tiff);;All "
                                 "files (*)")
                : QStringLiteral("Sound (*.mp3 *.ogg *.oga *.opus *.flac *.wav *.m4a *.aac "
                                 "*.wma);;All files (*)"));
    // A cancelled dialog gives an empty name; storing it would wipe out the earlier choice.
    if (file.isEmpty())
        return false;
    setting = file.toStdString();
    return true;
}

void MenuMediaButtons::update() {
    const MavoraSetting& s = engine_.settings;
    const auto show = [&](QPushButton* button, const std::string& path, const char* what) {
        button->setEnabled(s.menu);
        // Both texts go into one arg() call, which fills the places in a single pass, so a file
        // name that contains "%1" is shown as it is.
        button->setToolTip(
            path.empty()
                ? QString::fromLatin1("The menu's %1: none (click to choose one).")
                      .arg(QString::fromLatin1(what))
                : QString::fromLatin1("The menu's %1: %2")
                      .arg(QString::fromLatin1(what), QString::fromStdString(fileNamePart(path))));
    };
    show(bt_menuPicture, s.menuBackground, "background picture");
    show(bt_menuMusic, s.menuMusic, "music");
}

} // namespace mavora
