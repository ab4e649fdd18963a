#pragma once
// The About dialog: program name and the program's own version.

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace mavora {

class MavoraSetting;
class TVistaButton;
class TVistaManifest;

class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget* parent = nullptr);

    void applyLook(const MavoraSetting& settings);
    QString versionText() const;
    TVistaManifest* lookHolder() const { return VistaTheme; }
    QPushButton* okButton() const { return bt_OK; }

    // "Version " and the four parts joined by dots.
    static QString versionLine(unsigned major, unsigned minor, unsigned release, unsigned build);

protected:
    // Each showing starts on OK, so that Enter closes the box (the logo, first in the
    // tab order, would take Enter as a click of its own).
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void bt_OKClick();

    QWidget* client_;
    QLabel* Label1;
    QLabel* lb_version;
    TVistaButton* VistaButton1;
    QPushButton* bt_OK;
    TVistaManifest* VistaTheme;
};

} // namespace mavora
