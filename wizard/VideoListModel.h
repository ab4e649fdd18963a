#pragma once
// The video list as a tree: one top-level row per video of the engine, in the engine's
// order, each with four detail rows. The model holds no data of its own; every text is
// computed from the engine's list when asked. Whoever changes the engine's list tells
// the model through the operations below, so that both keep the same rows.

#include <QAbstractItemModel>
#include <vector>

namespace mavora {

class Mavora;

class VideoListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int detailRows = 4; // a fifth names the subtitle file, when there is one

    explicit VideoListModel(Mavora& engine, QObject* parent = nullptr);

    // The engine appended one video.
    void videoAppended();
    // Removes video `row` from the engine and the model.
    void removeVideo(int row);
    // Moves video `source` to `target` in the engine and the model.
    void moveVideo(int target, int source);
    // Empties the engine's list (its reset) and the model.
    void resetVideos();

    bool isVideoRow(const QModelIndex& index) const;
    // The detail rows under video `row`: four, and one more naming its subtitle file.
    int detailRowCount(int row) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A video's row edits its title, the menu's name of it (an empty one gives the file's
    // own back).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Sets video `row`'s title and shows it.
    void setTitle(int row, const QString& title);

private:
    int rowOfKey(quintptr key) const;

    Mavora& engine_;
    // One stable key per video row, so that detail rows find their video after moves.
    std::vector<quintptr> keys_;
    quintptr nextKey_ = 1;
};

} // namespace mavora
