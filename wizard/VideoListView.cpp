/*
 * Shows the video tree and turns keys, clicks and dropped files into signals; adding, moving and
 * deleting are left to whoever is connected. While the model is missing or has no top-level rows,
 * painting, the cursor and left clicks switch to an invitation to add videos, all decided by
 * isEmptyList(). Since a connected slot may fill the list during a signal, the mouse release and
 * drop handlers refresh the cursor after emitting.
 */
#include "wizard/VideoListView.h"

#include "wizard/look/LookForm.h"
#include "wizard/look/LookPictures.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace mavora {

VideoListView::VideoListView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setAnimated(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A video's title is edited in place: F2, or a click on the selected name.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    // Without tracking, move events arrive only while a button is down, and updateCursor() would
    // not run on plain hovering.
    setMouseTracking(true);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setStyleSheet(QStringLiteral("QTreeView { background: white; border: 1px solid #101010; }"));
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

bool VideoListView::isEmptyList() const {
    return !model() || model()->rowCount() == 0;
}

QModelIndex VideoListView::firstSelected() const {
    if (!selectionModel())
        return {};
    QModelIndex first;
    // Tree order without relying on what is shown: parents before children, rows in order.
    const auto treeKey = [](const QModelIndex& i) {
        // Video 2 gives (2, 0) and its first detail (2, 1), so both sort before video 3 at (3, 0).
        // selectedIndexes() promises no order, hence the search for the smallest key.
        return i.parent().isValid() ? std::pair(i.parent().row(), i.row() + 1)
                                    : std::pair(i.row(), 0);
    };
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (!first.isValid() || treeKey(index) < treeKey(first))
            first = index;
    return first;
}

void VideoListView::paintEvent(QPaintEvent* event) {
    if (!isEmptyList()) {
        QTreeView::paintEvent(event);
        return;
    }
    // The empty list: one picture and one line of text, drawn in one piece.
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    painter.fillRect(client, Qt::white);
    QFont font = this->font();
    font.setPointSize(10);
    font.setBold(true);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QSize text(metrics.horizontalAdvance(emptyText), metrics.height());
    const QPixmap picture = look::emptyListPicture();
    // The text starts 100 pixels below the top of the picture. In a viewport 300 high with text 16
    // high, y is 92 and the text begins at 192, which centres the block.
    const int y = (client.height() - (text.height() + 100)) / 2;
    painter.drawPixmap((client.width() - picture.width()) / 2, y, picture);
    painter.setPen(QColor(0xED, 0xE9, 0xEB));
    painter.drawText(
        QRect((client.width() - text.width()) / 2, y + 100, text.width(), text.height()),
        Qt::AlignLeft | Qt::AlignTop, emptyText);
}

void VideoListView::updateCursor() {
    if (isEmptyList())
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void VideoListView::mouseMoveEvent(QMouseEvent* event) {
    updateCursor();
    QTreeView::mouseMoveEvent(event);
}

void VideoListView::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the base handler and the signal, either of which can run code that fills the
    // list.
    const bool wasEmpty = isEmptyList();
    QTreeView::mouseReleaseEvent(event);
    if (wasEmpty && event->button() == Qt::LeftButton)
        emit emptyListClicked();
    updateCursor();
}

void VideoListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        emit deletePressed();
        return;
    }
    // The comparison is exact, so Ctrl+Shift+Up goes to the tree's own handling.
    if (event->modifiers() == Qt::ControlModifier &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        if (event->key() == Qt::Key_Up)
            emit moveUpPressed();
        else
            emit moveDownPressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void VideoListView::dragEnterEvent(QDragEnterEvent* event) {
    event->acceptProposedAction();
}

// Replaces the base handler, which would ask the model's drop rules about the row under the
// pointer. What was dragged is checked in dropEvent().
void VideoListView::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
}

// The base handler is not called, so the model's drop functions stay out of it. URLs that are not
// local files are skipped, and with none left no signal is sent.
void VideoListView::dropEvent(QDropEvent* event) {
    QStringList paths;
    if (event->mimeData() && event->mimeData()->hasUrls())
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    event->acceptProposedAction();
    if (!paths.isEmpty())
        emit filesDropped(paths);
    updateCursor();
}

} // namespace mavora
