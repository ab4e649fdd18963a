#pragma once
// The "Disc menu" check box of the video settings page and, beside it, a small picture of
// the menu's first page, drawn by the engine's own menu code (the same that draws the
// disc's menu) on a worker thread, so the window never waits for it.

#include "disc/DiscMenu.h"

#include <QObject>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <thread>

class QCheckBox;
class QDialog;
class QLabel;
class QWidget;

namespace mavora {

class Mavora;

class MenuPreview : public QObject {
    Q_OBJECT
public:
    MenuPreview(Mavora& engine, QWidget* page);
    ~MenuPreview() override;

    // Shows the setting and draws the preview again when what it shows has changed.
    void update();
    // The menu at the size of the screen it is made for, page by page (a click on the
    // preview opens it).
    void showFullSize();
    // The dialog of showFullSize while it is open, for tests.
    QDialog* fullSize = nullptr;

    QCheckBox* cb_menu;
    QLabel* img_menu;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawn(const QImage& image, quint64 generation);

    Mavora& engine_;
    // What the preview shows, to skip redraws, and how to draw it again at full size.
    std::string shown_;
    std::vector<std::string> names_;
    std::vector<MoviePicture> pictures_;
    std::string label_;
    MenuFormat format_;
    std::thread worker_;
    QTimer redraw_;
    QTemporaryDir pictureFolder_; // the pictures the tooltip shows
    std::atomic<quint64> generation_{0};
};

} // namespace mavora
