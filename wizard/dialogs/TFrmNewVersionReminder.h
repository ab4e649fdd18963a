#pragma once
// "New version": tells that a newer version is out and asks whether to get it now.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace mavora {

class MavoraSetting;
class TVistaManifest;

class TFrmNewVersionReminder : public QDialog {
    Q_OBJECT
public:
    // Results of the dialog besides QDialog::Rejected (closed with the close box).
    static constexpr int resultYes = 6;
    static constexpr int resultNo = 7;

    // `shared` is the program's settings; the buttons and the check box change them.
    explicit TFrmNewVersionReminder(MavoraSetting& shared, QWidget* parent = nullptr);

    // Switches the look and ticks the box exactly when the reminder is off.
    void applyLook(const MavoraSetting& settings);

    QCheckBox* reminderBox() const { return cb_reminder; }
    QPushButton* yesButton() const { return bt_yes; }
    QPushButton* noButton() const { return bt_no; }
    TVistaManifest* lookHolder() const { return VistaTheme; }

private:
    void bt_yesClick();
    void bt_noClick();
    void cb_reminderClick();

    MavoraSetting& shared_;
    QWidget* client_;
    QLabel* lb_version;
    QPushButton* bt_yes;
    QPushButton* bt_no;
    QCheckBox* cb_reminder;
    TVistaManifest* VistaTheme;
};

} // namespace mavora
