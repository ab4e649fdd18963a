#pragma once
// A background made of nine pictures placed like the keys of a numeric keypad: corners
// at their own size, edges stretched along one side, the centre stretched both ways.
// It fills its parent and stays below the parent's other children.

#include <QPixmap>
#include <QWidget>
#include <array>

namespace mavora {

class TVistaFrame : public QWidget {
    Q_OBJECT
public:
    explicit TVistaFrame(QWidget* parent);

    // n from 1 to 9: 7 8 9 top, 4 5 6 middle, 1 2 3 bottom.
    void setBitmap(int n, const QPixmap& picture);
    const QPixmap& bitmap(int n) const { return bitmaps_[n - 1]; }

    // Where picture n goes inside a frame of the given size.
    QRect pictureRect(int n, const QSize& size) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QPixmap, 9> bitmaps_;
};

} // namespace mavora
