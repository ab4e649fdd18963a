#pragma once
// Building blocks shared by the forms: the look holder with the program's frame
// pictures, page backgrounds, picture buttons and the forms' font.

#include "wizard/look/LookPictures.h"

#include <QRect>
#include <QSize>
#include <QString>

class QDialog;
class QFont;
class QWidget;

namespace mavora {

class TVistaButton;
class TVistaFrame;
class TVistaManifest;

// The look holder of `form` with the frame and caption-button pictures; off until the
// form's applyLook switches it on.
TVistaManifest* makeLookHolder(QWidget* form, QWidget* panel);
// A background filling `parent`.
TVistaFrame* makeBackdrop(QWidget* parent, look::Backdrop backdrop);
// A picture button at `place` (left, top) with a strip of `tiles` tiles of `tile` size.
TVistaButton* makePictureButton(QWidget* parent, look::Glyph glyph, const QRect& place, int tiles,
                                look::Ground ground, const QString& hint = {});
// Gives a dialog its title, the program's icon, the forms' font and its design size, and
// returns its client area of that size, on which its controls are laid out.
QWidget* makeDialogClient(QDialog& dialog, const QString& title, QSize size);
// The forms' font (8 points, 11 pixels high); `pixelSize` and `bold` vary it.
QFont formFont(int pixelSize = 11, bool bold = false);

} // namespace mavora
