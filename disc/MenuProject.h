#pragma once
// The menu's part of the authoring program's project description: the first-play and
// title-menu commands of the video manager, the pages as the title set's menus with their
// button commands, and the title's cells that bring a video played alone back to its menu.
//
// General registers: g1 is 1 while one video plays alone (0: all in order), g2 the button
// to highlight on the menu (its number times 1024), g3 the menu page (from 1).

#include "disc/DiscMenu.h"

#include <string>
#include <vector>

namespace mavora {

// Where a video starts on the disc: its title and the chapter of that title, both from 1.
struct VideoPlace {
    int title = 1;
    int chapter = 1;
    bool operator==(const VideoPlace&) const = default;
};

struct MenuProject {
    MenuLayout layout;
    std::vector<std::string> pageInputs; // the stream of each page (a FIFO's name)
};

// <vmgm>: the disc starts on the menu's first page; the remote's Title key leads to it.
std::string menuManagerXml();
// <menus> of the title set: one still page each, the first being the root menu (the
// remote's Menu key), which turns to the page and button that g3 and g2 name.
std::string menuPagesXml(const MenuProject& menu, const std::vector<VideoPlace>& videoPlaces);
// A video of the title: a cell at each chapter start ("0,5:00", empty: one); its last cell
// ends the title's play when the video plays alone.
std::string menuVideoVobXml(const std::string& input, const std::string& chapterList);
// The end of title `title` of `titles`: back to the menu after a video played alone or the
// last title; on to the next title while all play in order.
std::string menuTitleEndXml(std::size_t title, std::size_t titles);

// The chapter each video starts with, from 1, for the videos' chapter lists.
std::vector<int> firstChapters(const std::vector<std::string>& chapterLists, std::size_t videos);
// The title and chapter each video starts with, the titles beginning at `titleStarts` (the
// index of each title's first video).
std::vector<VideoPlace> videoPlaces(const std::vector<std::string>& chapterLists,
                                    const std::vector<std::size_t>& titleStarts,
                                    std::size_t videos);

} // namespace mavora
