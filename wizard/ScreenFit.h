#pragma once
// Windows that fit the screen they open on: a large scale on a small screen must not put a
// dialog's buttons beyond the screen's edge.

class QWidget;

namespace mavora {

// Shrinks the window to the free area of its screen (less its frame) and moves it inside.
void fitWindowToScreen(QWidget* window);
// From now on, every window of the program is fitted as it shows (dialogs, file dialogs and
// the main window alike). Safe to call more than once.
void keepWindowsOnScreen();

} // namespace mavora
