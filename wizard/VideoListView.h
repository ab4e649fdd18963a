#pragma once
// The tree of the video list: a picture inviting to drop videos while it is empty, files
// dropped from the desktop, the Delete and Ctrl+Up/Down keys, and a click on the empty list.

#include <QStringList>
#include <QTreeView>

namespace mavora {

class VideoListView : public QTreeView {
    Q_OBJECT
public:
    static inline const QString emptyText = QStringLiteral("Drag&Drop your video here!");

    explicit VideoListView(QWidget* parent = nullptr);

    bool isEmptyList() const;
    // The first selected row in tree order, or an invalid index.
    QModelIndex firstSelected() const;

signals:
    // Local files dropped on the list, in the order the drop lists them.
    void filesDropped(const QStringList& paths);
    void deletePressed();
    // Ctrl+Up and Ctrl+Down: move the selected video.
    void moveUpPressed();
    void moveDownPressed();
    // A click while the list is empty.
    void emptyListClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void updateCursor();
};

} // namespace mavora
