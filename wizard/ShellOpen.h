#pragma once
// Documents handed to the desktop: the run log and the maker's web pages.

#include <QUrl>

class QWidget;

namespace mavora {

// The run log of this program, as the log writer names it.
QUrl logFileUrl();
QUrl homePageUrl();
QUrl helpPageUrl();
// Opens the document with the desktop's handler; the outcome is not waited for. Where the
// desktop has no program for it, a box over `parent` says where the document is.
void openDocument(const QUrl& url, QWidget* parent);
// What that box says.
QString documentNotOpenedText(const QUrl& url);

} // namespace mavora
