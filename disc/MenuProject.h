#pragma once
// The menu's pages and where their buttons lead: the main pages (a button per video, or on a
// disc of one video "Play" and "Scenes"), a page of scenes for each video with chapters, and
// the pages that choose the audio and subtitle language for the whole disc. Each page is
// drawn from a layout of one page; the commands say what each button does.

#include "disc/DiscMenu.h"

#include <string>
#include <vector>

namespace mavora {

enum class MenuAction { playVideo, playAll, playScene, showPage, chooseAudio, chooseSubtitle };

struct MenuCommand {
    MenuAction action = MenuAction::playVideo;
    std::size_t video = 0; // playVideo, playScene: the video's place in the list
    int chapter = 1;       // playScene: the chapter of the video's title, from 1
    std::size_t page = 0;  // showPage: the page to show, from 0
    int button = 1;        // showPage, choose…: the button to highlight there, from 1
    int choice = 0;        // choose…: the value of the choice (see menuDiscDescription)
    bool operator==(const MenuCommand&) const = default;
};

struct MenuPageProject {
    MenuLayout layout; // of this page alone
    // The pictures of its picture buttons, by their `video` index; a page of scenes takes
    // them from `moviePath` at `pictureMoments` while the page is drawn.
    std::vector<MoviePicture> pictures;
    std::string moviePath;
    float movieAspect = 0.0f;
    std::vector<double> pictureMoments;
    std::vector<MenuCommand> commands; // one per button
    std::string input;                 // the stream of the page (a FIFO's name)
};

struct MenuProject {
    MenuFormat format;
    std::vector<MenuPageProject> pages; // the first is the one the disc opens on
    // The blank still of each title set's own menu (a FIFO's name each).
    std::vector<std::string> blankInputs;
    // Optional: a picture behind the pages, and music that each page loops on.
    std::string backgroundPath;
    std::string musicPath;
};

// What the menu is made of, one entry per video of the list.
struct MenuVideo {
    std::string name;
    MoviePicture picture;
    std::string path;
    float aspect = 0.0f;
    std::vector<double> chapterStarts; // seconds; one entry: the video has no chapters
    // The chapters' own names from the file, by chapter; a missing or empty one is shown
    // as "Scene N".
    std::vector<std::string> chapterNames;
};

// The name of a language for its ISO 639 code, in that language ("Français"); an unknown
// code is shown as it is, an empty one as "Unknown".
std::string languageName(const std::string& code);

// The pages of a disc's menu. Audio and Subtitles buttons come with more than one audio
// language, or with any subtitle language.
MenuProject planMenu(const std::vector<MenuVideo>& videos, const std::string& discLabel,
                     MenuFormat format, const std::vector<std::string>& audioLanguages = {},
                     const std::vector<std::string>& subtitleLanguages = {});

// Whether a disc of these videos opens on a menu when the menu is wanted: two videos or
// more, or one with chapters; a disc holds at most 99 titles.
bool discHasMenu(const std::vector<MenuVideo>& videos);

} // namespace mavora
