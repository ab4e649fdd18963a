#pragma once
// The menu's part of the authoring program's project description: the first-play and
// title-menu commands of the video manager, the pages as the title set's menus with their
// button commands, and the title's cells that bring a video played alone back to its menu.
//
// General registers: g1 is 1 while one video plays alone (0: all in order), g2 the button
// to highlight on the menu (its number times 1024), g3 the menu page (from 1).

#include "authoring/DiscMenu.h"

#include <string>
#include <vector>

namespace mavora {

struct MenuProject {
    MenuLayout layout;
    std::vector<std::string> pageInputs; // the stream of each page (a FIFO's name)
};

// <vmgm>: the disc starts on the menu's first page; the remote's Title key leads to it.
std::string menuManagerXml();
// <menus> of the title set: one still page each, the first being the root menu (the
// remote's Menu key), which turns to the page and button that g3 and g2 name.
std::string menuPagesXml(const MenuProject& menu, const std::vector<int>& firstChapters);
// A video of the title: a cell at each chapter start ("0,5:00", empty: one); its last cell
// ends the title's play when the video plays alone.
std::string menuVideoVobXml(const std::string& input, const std::string& chapterList);
// The end of the title: back to the menu.
std::string menuTitleEndXml();

// The chapter each video starts with, from 1, for the videos' chapter lists.
std::vector<int> firstChapters(const std::vector<std::string>& chapterLists, std::size_t videos);

} // namespace mavora
