#pragma once
// The "Disc menu" check box of the video settings page and, beside it, a small picture of
// the menu's first page, drawn by the engine's own menu code (the same that draws the
// disc's menu) on a worker thread, so the window never waits for it.

#include <QObject>

#include <atomic>
#include <mutex>
#include <thread>

class QCheckBox;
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

    QCheckBox* cb_menu;
    QLabel* img_menu;

private:
    void drawn(const QImage& image, quint64 generation);

    Mavora& engine_;
    std::string shown_; // what the preview shows (names, label, shape), to skip redraws
    std::thread worker_;
    std::atomic<quint64> generation_{0};
};

} // namespace mavora
