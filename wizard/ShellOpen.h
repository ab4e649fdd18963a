#pragma once
// Documents handed to the desktop: the run log and the maker's web pages.

#include <QUrl>

namespace mavora {

// The run log of this program, as the log writer names it.
QUrl logFileUrl();
QUrl homePageUrl();
QUrl helpPageUrl();
// Opens the document with the desktop's handler; the outcome is not waited for.
void openDocument(const QUrl& url);

} // namespace mavora
