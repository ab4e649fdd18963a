#pragma once
// "Video properties": the sound tracks and subtitles of one video, each with a check box
// that says whether it goes onto the disc.

#include <QDialog>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mavora {

class ILDVDAuthorMovie;
class MavoraSetting;
class TVistaManifest;

class TFrmVideoProperties : public QDialog {
    Q_OBJECT
public:
    explicit TFrmVideoProperties(QWidget* parent = nullptr);

    void applyLook(const MavoraSetting& settings);
    // Shows the video's tracks, checked as its choice keeps them, and hands the user's
    // checks back into its choice when OK is pressed. The dialog's result.
    int editTracks(ILDVDAuthorMovie& movie);

    // For tests: the check boxes of the shown video, its audio tracks first.
    const std::vector<QCheckBox*>& trackBoxes() const { return boxes_; }
    QPushButton* okButton() const { return bt_ok; }

private:
    void showTracks(const ILDVDAuthorMovie& movie);

    QWidget* client_;
    QLabel* lb_name;
    QWidget* tracks_;
    QVBoxLayout* trackLayout_;
    QLabel* lb_none;
    QPushButton* bt_ok;
    QPushButton* bt_cancel;
    TVistaManifest* VistaTheme;
    std::vector<QCheckBox*> boxes_;
    size_t audioCount_ = 0;
};

} // namespace mavora
