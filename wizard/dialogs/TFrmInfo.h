#pragma once
// "Files infos": the probe lines of the chosen videos, read-only, one line per row.

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mavora {

class MavoraSetting;
class TVistaManifest;

class TFrmInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFrmInfo(QWidget* parent = nullptr);

    void applyLook(const MavoraSetting& settings);
    // Replaces the shown text by these lines.
    void setLines(const std::vector<std::string>& lines);
    QString text() const;
    // The title of the one video shown, editable above its lines; a null title hides it.
    void setTitle(const QString& title);
    QString title() const;
    QLineEdit* titleEdit() const { return ed_title; }
    QPlainTextEdit* memo() const { return m_fileinfo; }
    TVistaManifest* lookHolder() const { return VistaTheme; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplicationEventsActivate();
    void bt_OKClick();

    QWidget* client_;
    QPlainTextEdit* m_fileinfo;
    QLabel* lb_title;
    QLineEdit* ed_title;
    QPushButton* bt_OK;
    TVistaManifest* VistaTheme;
    bool activated_ = false;
};

} // namespace mavora
