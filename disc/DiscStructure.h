#pragma once
// The disc's structure when it has a menu: each video is a title of its own, the titles go
// into title sets by their stream attributes (a DVD title set has one set of them for all
// its titles), and the menu lives in the video manager, which reaches every title set.

#include <cstddef>
#include <string>
#include <vector>

namespace mavora {

struct MenuProject;

struct AudioStreamAttributes {
    std::string format; // "ac3", "mp2", ...
    int channels = 0;   // 0: as the source has them
    std::string language;
    bool operator==(const AudioStreamAttributes&) const = default;
};

// What a title brings to its title set's attributes, in the disc's stream order.
struct StreamAttributes {
    bool wide = false;
    std::vector<AudioStreamAttributes> audio;
    std::vector<std::string> subpictureLanguages;
    bool operator==(const StreamAttributes&) const = default;
};

// Videos with equal keys may share a title set; videos with different keys may not.
std::string titleSetKey(const StreamAttributes& streams);

struct DiscTitle {
    std::size_t titleSet = 0; // from 0
    int titleInSet = 1;       // from 1
    int discTitle = 1;        // from 1, counted over all title sets as the disc numbers them
};

struct DiscPlan {
    std::vector<std::vector<std::size_t>> titleSets; // the videos of each set, in list order
    std::vector<StreamAttributes> setStreams;        // the attributes of each set
    std::vector<DiscTitle> titles;                   // one per video, in list order
    // Optional: each set's stream elements as its videos' kept streams name them; without
    // them the set's attributes give them.
    std::vector<std::string> setElements;
};

// Title sets in the order their first video comes in the list.
DiscPlan planDisc(const std::vector<StreamAttributes>& videos);

// The languages the disc offers, in the order the videos first bring them.
std::vector<std::string> discAudioLanguages(const DiscPlan& plan);
std::vector<std::string> discSubtitleLanguages(const DiscPlan& plan);

struct DiscVideo {
    std::string input;       // the stream the authoring program reads (a FIFO's name)
    std::string chapterList; // "0,5:00" or empty: one chapter
    std::string palette;     // the title's subpicture palette file (".rgb"), or empty
};

// The authoring program's whole project description of a disc with a menu: the video
// manager with the menu's pages, then each title set, its menu reached by the remote's Menu
// key (a blank still that hands over to the manager's menu) and its titles.
//
// General registers: g1 is 1 while a video (or a scene) plays alone and returns to the menu
// at its end, 0 while all play in order; g2 the button to highlight (its number times
// 1024); g3 the page to show (from 1); g4 the video (from 1) to start next when the one
// before ends in another title set; g5 the audio and g6 the subtitle choice made on the
// menu (0: none, the player's own).
std::string menuDiscDescription(const DiscPlan& plan, const std::vector<DiscVideo>& videos,
                                const MenuProject& menu);

} // namespace mavora
