#pragma once
// "Properties": TV standard, screen shape, working folder and window look. The dialog
// edits a private copy of the settings and hands it back only on OK.

#include "settings/MavoraSetting.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace mavora {

class TVistaManifest;

class TFrmProperties : public QDialog {
    Q_OBJECT
public:
    // `shared` is the program's settings; the dialog changes them only on OK.
    explicit TFrmProperties(MavoraSetting& shared, QWidget* parent = nullptr);

    // Copies the shared settings, fills the controls, shows `page` and runs the dialog.
    int showOnPage(int page);
    // The first three steps of showOnPage, without running the dialog.
    void prepare(int page);
    void applyLook(const MavoraSetting& settings);

    const MavoraSetting& privateCopy() const { return setting_; }
    QTabWidget* pages() const { return pc_properties; }
    QComboBox* videoFormatList() const { return cb_videoformat; }
    QComboBox* screenFormatList() const { return cb_screenformat; }
    QLineEdit* workingFolderEdit() const { return ed_workingfolder; }
    QCheckBox* vistaThemeBox() const { return cb_vistatheme; }
    QPushButton* folderButton() const { return Button3; }
    QPushButton* okButton() const { return bt_ok; }
    QPushButton* cancelButton() const { return bt_cancel; }
    QFileDialog* folderChooser() const { return jsd_selectfolder; }
    TVistaManifest* lookHolder() const { return VistaTheme; }

private:
    void fillControls();
    void cb_videoformatChange();
    void cb_screenformatChange();
    void cb_vistathemeClick();
    void Button3Click();
    void bt_okClick();
    void bt_cancelClick();

    MavoraSetting& shared_;
    MavoraSetting setting_;
    bool filling_ = false;
    QWidget* client_;
    QTabWidget* pc_properties;
    QComboBox* cb_videoformat;
    QComboBox* cb_screenformat;
    QLineEdit* ed_workingfolder;
    QPushButton* Button3;
    QCheckBox* cb_vistatheme;
    QPushButton* bt_ok;
    QPushButton* bt_cancel;
    QFileDialog* jsd_selectfolder;
    TVistaManifest* VistaTheme;
};

} // namespace mavora
