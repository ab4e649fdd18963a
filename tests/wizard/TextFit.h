#pragma once
// Measures the texts of a window against the room their controls give them: every shown
// label, check box, radio button, push button and list box entry, with the control's own
// font metrics and style, inside what its parents leave visible.

#include <QString>
#include <QStringList>

class QWidget;

namespace mavora::test {

// One line per text that does not fit, "objectName or class "text": needs W x H, has W x H";
// empty when everything fits.
QStringList clippedTexts(const QWidget* window);
// One line per pair of shown texts that are drawn over each other (where each text is drawn,
// in the window's coordinates, neither control holding the other); empty when none are.
QStringList overlappingTexts(const QWidget* window);

} // namespace mavora::test
