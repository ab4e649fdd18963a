#pragma once
// Documents handed to the desktop: the run log and the maker's web pages.

#include <QUrl>

class QWidget;

namespace mavora {

// The run log of this program, as the log writer names it.
QUrl logFileUrl();
QUrl homePageUrl();
QUrl helpPageUrl();
// Opens the document with the desktop's handler (xdg-open), without waiting for it. When
// that cannot start or fails (a desktop without a browser or text viewer), a box over
// `parent` says where the document is.
void openDocument(const QUrl& url, QWidget* parent);
// What that box says.
QString documentNotOpenedText(const QUrl& url);

} // namespace mavora
