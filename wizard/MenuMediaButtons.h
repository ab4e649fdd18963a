#pragma once
// The menu's own picture and music in the video settings page: a button for each, under
// the "Disc menu" box, that chooses a file or none. The choice is kept in the settings.

#include <QObject>

class QPushButton;
class QWidget;

namespace mavora {

class Mavora;

class MenuMediaButtons : public QObject {
    Q_OBJECT
public:
    MenuMediaButtons(Mavora& engine, QWidget* page);

    // Shows the settings' choice (the file's name in the tool tip) and whether a menu is made.
    void update();

    QPushButton* bt_menuPicture;
    QPushButton* bt_menuMusic;

private:
    // Offers a file of that kind, or none; true when the choice changed.
    bool choose(std::string& setting, bool picture);

    Mavora& engine_;
};

} // namespace mavora
