/*
 * Presents the engine's videos to Qt's views as a two-level tree. Row identity is kept in keys_,
 * which runs parallel to the engine's list: a video's index carries internal id 0, a detail's
 * index carries the key of its video, and rowOfKey() turns that key back into the current row.
 * Texts and icons are read from the engine in data() on request. Changes to the list are wrapped
 * in Qt's begin/end calls, and keys_ and the engine must agree in length and order when those
 * calls end.
 */
#include "wizard/VideoListModel.h"
#include "authoring/StreamChoice.h"

#include "authoring/MovieRowTexts.h"
#include "engine/Mavora.h"
#include "platform/Paths.h"
#include "wizard/look/LookPictures.h"

#include <QImage>
#include <QPixmap>
#include <algorithm>

namespace mavora {

namespace {

// The video's picture (the one on its menu button) in the row's icon square: scaled to
// the square's height, its middle kept.
QPixmap pictureIcon(const MoviePicture& picture) {
    // The stride is passed because Qt otherwise expects lines padded to 4 bytes, while these are
    // packed at 3 bytes a pixel. The QImage borrows the buffer, so the picture must live until
    // copy() below has taken its own pixels.
    const QImage image(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
                       QImage::Format_RGB888);
    const QImage scaled = image.scaledToHeight(16, Qt::SmoothTransformation);
    // A 720x576 picture scales to 20x16, so the copy starts at x = 2 and drops two columns on
    // either side.
    return QPixmap::fromImage(scaled.copy((scaled.width() - 16) / 2, 0, 16, 16));
}

// The file and its length, and before them the video's title when it is not the file's name.
std::string videoRowText(const ILDVDAuthorMovie& movie) {
    const std::string row = movieRowWithLengthText(movie);
    const std::string title = movie.title();
    if (title == fileTitle(movie.filePath()))
        return row;
    return title + "  \xe2\x80\x94  " + row;
}

} // namespace

VideoListModel::VideoListModel(Mavora& engine, QObject* parent)
    : QAbstractItemModel(parent), engine_(engine) {
    // Keys start at 1 because 0 marks a video row.
    for (size_t i = 0; i < engine_.movieCount(); ++i)
        keys_.push_back(nextKey_++);
}

// Call it after the engine has the video: rowCount() counts keys_, so views still see the old
// count at beginInsertRows(). With 3 keys the new row is 3.
void VideoListModel::videoAppended() {
    const int row = static_cast<int>(keys_.size());
    beginInsertRows({}, row, row);
    keys_.push_back(nextKey_++);
    endInsertRows();
}

void VideoListModel::removeVideo(int row) {
    if (row < 0 || row >= static_cast<int>(keys_.size()))
        return;
    beginRemoveRows({}, row, row);
    // Keys are not reused, so a detail index left over from this video resolves to row -1 instead
    // of another video.
    keys_.erase(keys_.begin() + row);
    engine_.removeMovie(static_cast<size_t>(row));
    endRemoveRows();
}

void VideoListModel::moveVideo(int target, int source) {
    const int count = static_cast<int>(keys_.size());
    if (source < 0 || source >= count || target < 0 || target >= count || source == target)
        return;
    // Qt counts the destination before the move: one further when moving down.
    const int destination = target > source ? target + 1 : target;
    // With four videos, moving 1 to 3 announces destination 4, but the key is inserted at 3, since
    // the erase has already shifted the later ones up. Moving 3 to 1 uses 1 for both.
    beginMoveRows({}, source, source, {}, destination);
    const quintptr key = keys_[source];
    keys_.erase(keys_.begin() + source);
    keys_.insert(keys_.begin() + target, key);
    engine_.moveMovie(static_cast<size_t>(target), static_cast<size_t>(source));
    endMoveRows();
}

void VideoListModel::resetVideos() {
    beginResetModel();
    // nextKey_ keeps counting, so detail indexes from before the reset cannot match a later video.
    keys_.clear();
    engine_.reset();
    endResetModel();
}

int VideoListModel::detailRowCount(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= engine_.movieCount())
        return 0;
    const ILDVDAuthorMovie& movie = engine_.movie(static_cast<size_t>(row));
    // Then a row for each audio track and subtitle, the subtitle files beside it included.
    return detailRows + static_cast<int>(trackRowTexts(movie).size());
}

bool VideoListModel::isVideoRow(const QModelIndex& index) const {
    return index.isValid() && index.internalId() == 0;
}

int VideoListModel::rowOfKey(quintptr key) const {
    const auto it = std::find(keys_.begin(), keys_.end(), key);
    return it == keys_.end() ? -1 : static_cast<int>(it - keys_.begin());
}

QModelIndex VideoListModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < static_cast<int>(keys_.size()) ? createIndex(row, 0, quintptr(0))
                                                    : QModelIndex();
    // detailRowCount() is 0 for a row the engine lacks, so keys_ is not read past its end as long
    // as both lists match.
    if (isVideoRow(parent) && row < detailRowCount(parent.row()))
        return createIndex(row, 0, keys_[parent.row()]);
    return {};
}

QModelIndex VideoListModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0)
        return {};
    const int row = rowOfKey(child.internalId());
    return row < 0 ? QModelIndex() : createIndex(row, 0, quintptr(0));
}

int VideoListModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return static_cast<int>(keys_.size());
    return isVideoRow(parent) ? detailRowCount(parent.row()) : 0;
}

int VideoListModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool VideoListModel::hasChildren(const QModelIndex& parent) const {
    return !parent.isValid() ? !keys_.empty() : isVideoRow(parent);
}

Qt::ItemFlags VideoListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable |
           (isVideoRow(index) ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

bool VideoListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !isVideoRow(index) ||
        static_cast<size_t>(index.row()) >= engine_.movieCount())
        return false;
    setTitle(index.row(), value.toString());
    return true;
}

void VideoListModel::setTitle(int row, const QString& title) {
    if (row < 0 || static_cast<size_t>(row) >= engine_.movieCount())
        return;
    const QString trimmed = title.trimmed();
    // The file's own title typed again is no title of the user's.
    const ILDVDAuthorMovie& movie = engine_.movie(static_cast<size_t>(row));
    // The typed name counts as the file's own only while titleTag is empty; with a tag present it
    // is passed on as a title.
    const bool own = trimmed.toStdString() == fileTitle(movie.filePath()) && movie.titleTag.empty();
    engine_.setMovieTitle(static_cast<size_t>(row), own ? std::string() : trimmed.toStdString());
    const QModelIndex changed = index(row, 0);
    emit dataChanged(changed, changed);
}

QVariant VideoListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const bool video = isVideoRow(index);
    // A detail's own row number says nothing about its video, so the key is looked up; -1 ends in
    // an empty answer.
    const int row = video ? index.row() : rowOfKey(index.internalId());
    if (row < 0 || static_cast<size_t>(row) >= engine_.movieCount())
        return {};
    const ILDVDAuthorMovie& movie = engine_.movie(static_cast<size_t>(row));
    switch (role) {
    case Qt::DisplayRole:
        if (video)
            return QString::fromStdString(videoRowText(movie));
        if (index.row() >= detailRows) {
            const std::vector<std::string> tracks = trackRowTexts(movie);
            // Row 5 is track 1. The list is rebuilt on each request, hence the bounds check.
            const auto track = static_cast<size_t>(index.row() - detailRows);
            return track < tracks.size() ? QString::fromStdString(tracks[track]) : QString();
        }
        return QString::fromStdString(movieDetailRowTexts(movie).at(index.row()));
    case Qt::EditRole:
        return video ? QString::fromStdString(movie.title()) : QVariant();
    case Qt::ToolTipRole:
        return video ? QStringLiteral("Its name on the disc menu: %1 (F2 or a click on the "
                                      "selected name changes it)")
                           .arg(QString::fromStdString(movie.title()))
                     : QVariant();
    case Qt::DecorationRole:
        if (video && !movie.picture.empty())
            return pictureIcon(movie.picture);
        if (video)
            return look::rowImage(movie.videoDuration > 0 ? 0 : 6);
        // Details 0 to 3 get images 1 to 4, and the track rows share image 5.
        return look::rowImage(std::min(index.row(), detailRows) + 1);
    default:
        return {};
    }
}

} // namespace mavora
