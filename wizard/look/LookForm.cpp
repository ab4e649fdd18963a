/*
 * Puts together the parts that forms have in common, taking the drawn pictures from the look
 * namespace and handing them to the widgets that show them. The widgets made here get the passed
 * form, dialog or parent in their constructor, and the caller receives a plain pointer for further
 * setup.
 */
#include "wizard/look/LookForm.h"

#include "wizard/look/TVistaButton.h"
#include "wizard/look/TVistaFrame.h"
#include "wizard/look/TVistaManifest.h"

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QWidget>

namespace mavora {

TVistaManifest* makeLookHolder(QWidget* form, QWidget* panel) {
    auto* manifest = new TVistaManifest(form, panel);
    manifest->setObjectName(QStringLiteral("VistaTheme"));
    // The numbers follow a numeric keypad: 1 to 3 are the bottom edge, 7 to 9 the top.
    for (int n = 1; n <= 9; ++n)
        manifest->setPicture(n, look::windowFramePicture(n));
    using Button = TVistaManifest::CaptionButton;
    manifest->setCaptionButtonPicture(Button::Icon,
                                      look::captionButtonStrip(look::CaptionButton::Icon));
    manifest->setCaptionButtonPicture(Button::Close,
                                      look::captionButtonStrip(look::CaptionButton::Close));
    manifest->setCaptionButtonPicture(Button::Maximize,
                                      look::captionButtonStrip(look::CaptionButton::Maximize));
    manifest->setCaptionButtonPicture(Button::Restore,
                                      look::captionButtonStrip(look::CaptionButton::Restore));
    manifest->setCaptionButtonPicture(Button::Minimize,
                                      look::captionButtonStrip(look::CaptionButton::Minimize));
    return manifest;
}

QWidget* makeDialogClient(QDialog& dialog, const QString& title, QSize size) {
    dialog.setWindowTitle(title);
    dialog.setWindowIcon(look::programIcon());
    dialog.setFont(formFont());
    dialog.resize(size);
    auto* client = new QWidget(&dialog);
    // No layout manages the client here, so it gets the dialog's size explicitly and controls can
    // be placed on it by their design rectangles.
    client->resize(size);
    return client;
}

TVistaFrame* makeBackdrop(QWidget* parent, look::Backdrop backdrop) {
    auto* frame = new TVistaFrame(parent);
    // Just the middle keypad row is filled: left edge, centre and right edge.
    for (int n : {4, 5, 6})
        frame->setBitmap(n, look::backdropPicture(backdrop, n));
    return frame;
}

TVistaButton* makePictureButton(QWidget* parent, look::Glyph glyph, const QRect& place, int tiles,
                                look::Ground ground, const QString& hint) {
    auto* button = new TVistaButton(parent);
    button->setTiles(tiles);
    // The size of `place` is used for the tiles of the strip, while its corner positions the
    // button. A 48 by 44 place with four tiles thus asks for a strip 176 pixels high.
    button->SetPicture(look::buttonStrip(glyph, place.size(), tiles, ground));
    button->move(place.topLeft());
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

QFont formFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("Tahoma"));
    // The list replaces the single family given above and names the fallbacks in order of
    // preference, for systems without Tahoma.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace mavora
