/*
 * Plans a disc's menu as a flat list of pages, each with a layout and one command per button in
 * the same order. planMenu lays out the main pages, counts the scene pages so that page numbers
 * are known, then fills in the commands and builds the scene and language pages. Pages count from
 * 0 in the final list and buttons from 1 on their page, so both numberings depend on the order of
 * appending. A picture button's `video` is first a number across the whole layout and later its
 * place on the page.
 */
#include "disc/MenuProject.h"

#include "authoring/ChapterPoints.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace mavora {

namespace {

// Rounds to the nearest even number, with odd whole numbers going away from zero: 5 gives 2 *
// lround(2.5) = 6, and 4.9 gives 4.
int even(double value) {
    return 2 * static_cast<int>(std::lround(value / 2.0));
}

// A layout of page `page` of `all` alone.
MenuLayout pageOf(const MenuLayout& all, std::size_t page) {
    // The buttons keep the numbers they had in the whole layout: the first video button of a
    // second page may still say 6, not 0.
    MenuLayout one = all;
    one.pages = {all.pages.at(page)};
    return one;
}

// The picture buttons of a page count their pictures from 0 on that page.
std::vector<MoviePicture> takePagePictures(MenuPage& page,
                                           const std::vector<MoviePicture>& pictures) {
    // Changes the buttons in place as well as returning the pictures, so whatever needs the old
    // numbers must read them first. Buttons 6 and 7 of a layout become 0 and 1 here. "Scenes"
    // boxes are of another kind and keep the number of their video.
    std::vector<MoviePicture> own;
    for (MenuButton& button : page.buttons)
        if (button.kind == MenuButtonKind::video) {
            // A number past the end of the list gets an empty picture, so the list stays in step
            // with the buttons.
            own.push_back(button.video < pictures.size() ? pictures[button.video] : MoviePicture{});
            button.video = own.size() - 1;
        }
    return own;
}

// Boxes one under the other in the middle of the page below its heading, in columns when
// they do not fit in one.
MenuLayout boxPage(const std::vector<std::string>& labels, const std::string& heading,
                   MenuFormat format) {
    // Laid out without any videos, just to get the heading's area and the font size that the boxes
    // are measured by.
    MenuLayout layout = layoutMenu({}, heading, format);
    MenuPage page;
    const MenuRect safe = menuSafeArea(format);
    const int top = layout.heading.empty() ? safe.y : layout.headingArea.bottom();
    const int boxHeight = even(layout.fontSize * 1.7);
    const int gap = even(layout.fontSize * 0.5);
    // n boxes need n - 1 gaps, hence the extra gap in the sum. With 400 lines of room, boxes of 34
    // and gaps of 10, 410 / 44 gives 9 rows, which take 386. At least 1 keeps the division below
    // valid when nothing fits.
    const int rowsFit = std::max(1, (safe.bottom() - top + gap) / (boxHeight + gap));
    const int count = static_cast<int>(labels.size());
    // Both divisions round up: 20 labels with room for 9 rows need 28 / 9 = 3 columns, and then 22
    // / 3 = 7 rows.
    const int columns = std::max(1, (count + rowsFit - 1) / rowsFit);
    const int rows = (count + columns - 1) / columns;
    const int columnGap = even(format.canvasWidth() * 0.03);
    // A single column takes half of the safe width; several share all of it, less the gaps between
    // them.
    const int boxWidth =
        columns == 1 ? even(safe.w * 0.5) : (safe.w - (columns - 1) * columnGap) / columns;
    const int height = rows * boxHeight + (rows - 1) * gap;
    const int firstTop = top + (safe.bottom() - top - height) / 2;
    const int left = safe.x + (safe.w - columns * boxWidth - (columns - 1) * columnGap) / 2;
    for (int i = 0; i < count; ++i) {
        // Reading order goes across: the boxes of a row share their top.
        const int row = i / columns, column = i % columns;
        const MenuRect area{left + column * (boxWidth + columnGap),
                            firstTop + row * (boxHeight + gap), boxWidth, boxHeight};
        page.buttons.push_back(
            menuBox(shortenToFit(labels[static_cast<size_t>(i)],
                                 boxWidth - 2 * menuFrameThickness(), layout.fontSize),
                    area, format));
    }
    linkMenuButtons(page);
    layout.pages = {page};
    return layout;
}

// A "Scenes" box under a video button: the picture gives up height when the row has no room
// left below the name.
void addScenesBox(MenuLayout& layout, MenuPage& page, std::size_t index) {
    MenuButton& video = page.buttons[index];
    const int fontSize = layout.fontSize;
    const int boxHeight = even(fontSize * 1.4);
    const int gap = menuFrameThickness();
    // The box goes under the name; the picture gives up what the cell lacks for it.
    const int room = video.area.bottom() - video.labelArea.bottom();
    // The box needs its height and three gaps below the name. With a box of 28, gaps of 4 and 20
    // lines of room, 28 + 12 - 20 + 1 = 21 becomes 22; with ample room the sum is negative and
    // nothing shrinks. A picture no higher than the shrink is left as it is.
    const int shrink = std::max(0, even(boxHeight + 3 * gap - room + 1));
    if (shrink > 0 && video.picture.h > shrink) {
        // The width follows the height to keep the picture's shape, and half of the loss goes to
        // each side. A 160x120 picture that gives up 22 becomes 130x98 and moves 15 to the right;
        // the name moves up by the same 22.
        const double aspect = double(video.picture.w) / video.picture.h;
        video.picture.h -= shrink;
        const int width = even(video.picture.h * aspect);
        video.picture.x += (video.picture.w - width) / 2;
        video.picture.w = width;
        video.labelArea.y -= shrink;
    }
    // The video's highlight ends under its name, where the box's begins.
    video.dvdArea.h =
        std::min(video.dvdArea.h, even(video.labelArea.bottom() + 2) - video.dvdArea.y);
    // planMenu knows these boxes by this exact text when it gives out commands, so the two must
    // change together.
    const std::string label = "Scenes";
    // One font size of space on each side of the text, but never wider than the video's cell less
    // a gap on both sides.
    const int boxWidth =
        std::min(video.area.w - 2 * gap, menuTextWidth(label, fontSize) + 2 * fontSize);
    const MenuRect area{video.area.x + (video.area.w - boxWidth) / 2,
                        video.dvdArea.bottom() + 2 * gap, boxWidth, boxHeight};
    // Copied before the push_back, which may move the buttons in memory and leave the reference
    // `video` dangling.
    const std::size_t owner = video.video;
    page.buttons.push_back(menuBox(label, area, layout.format));
    // The box remembers its video by the number in the whole layout, and planMenu looks up the
    // first page of scenes with it.
    page.buttons.back().video = owner;
}

// The boxes at the foot of a page again, side by side across the safe area, with `extra`
// after the first "Play all" (or at the end).
void rearrangeFoot(MenuLayout& layout, MenuPage& page, const std::vector<std::string>& extra,
                   std::vector<int>& extraButtons) {
    // The foot is taken to run from the first "previous" or "Play all" button to the end of the
    // page, so those buttons must come last. Without one the page stays as it is and extraButtons
    // gets nothing.
    if (extra.empty())
        return;
    const auto foot = std::find_if(page.buttons.begin(), page.buttons.end(), [](const auto& b) {
        return b.kind == MenuButtonKind::previous || b.kind == MenuButtonKind::playAll;
    });
    if (foot == page.buttons.end())
        return;
    // A copy, because the erase below invalidates `foot`. It gives the new row its top, its height
    // and its greatest width.
    const MenuRect like = foot->area;
    std::vector<MenuButton> row(foot, page.buttons.end());
    page.buttons.erase(foot, page.buttons.end());
    auto at = std::find_if(row.begin(), row.end(),
                           [](const auto& b) { return b.kind == MenuButtonKind::playAll; });
    at = at == row.end() ? row.end() : at + 1;
    std::vector<MenuButton> boxes;
    for (const std::string& label : extra)
        boxes.push_back(menuBox(label, like, layout.format));
    // The position is kept as a number, since the insert invalidates the iterator.
    const std::ptrdiff_t extraAt = at - row.begin();
    row.insert(at, boxes.begin(), boxes.end());
    const MenuRect safe = menuSafeArea(layout.format);
    const int gap = even(layout.format.canvasWidth() * 0.02);
    const int count = static_cast<int>(row.size());
    // Boxes get narrower to make room but never wider than before: with a safe width of 640, gaps
    // of 14 and 4 boxes, each may take (640 - 42) / 4 = 149.
    const int width = std::min(like.w, (safe.w - (count - 1) * gap) / count);
    const int left = safe.x + (safe.w - count * width - (count - 1) * gap) / 2;
    for (int i = 0; i < count; ++i) {
        MenuButton& button = row[static_cast<size_t>(i)];
        // The button is built anew at its new size, so its kind is carried over by hand; without
        // it planMenu could not tell "Play all" or "next" from a plain box.
        const MenuButtonKind kind = button.kind;
        button =
            menuBox(shortenToFit(button.label, width - 2 * menuFrameThickness(), layout.fontSize),
                    {left + i * (width + gap), like.y, width, like.h}, layout.format);
        button.kind = kind;
    }
    const int first = static_cast<int>(page.buttons.size());
    // Button numbers count from 1. With 8 buttons before the foot and "Play all" first in it, the
    // first extra gets 8 + 1 + 0 + 1 = 10 and the next one 11.
    for (size_t k = 0; k < extra.size(); ++k)
        extraButtons.push_back(first + static_cast<int>(extraAt) + static_cast<int>(k) + 1);
    page.buttons.insert(page.buttons.end(), row.begin(), row.end());
}

// A scene's name on its button: its chapter's own name, else its number. The button fits
// it as it fits a video's name.
std::string sceneName(const MenuVideo& video, std::size_t scene) {
    // Blanks around the name are cut off. A name that is missing or all blanks gives the number
    // counted from 1, so scene 2 is called "Scene 3".
    if (scene < video.chapterNames.size()) {
        const std::string& name = video.chapterNames[scene];
        const size_t first = name.find_first_not_of(" \t\r\n");
        if (first != std::string::npos)
            return name.substr(first, name.find_last_not_of(" \t\r\n") - first + 1);
    }
    return "Scene " + std::to_string(scene + 1);
}

} // namespace

std::string languageName(const std::string& code) {
    // Names are in their own language, as UTF-8 bytes. Some literals are split because a \x escape
    // takes in each hex digit that follows: unsplit, the "a" of "ais" would become part of the
    // byte before it.
    static const std::map<std::string, std::string> names = {
        {"ar", "\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a\xd8\xa9"},
        {"cs", "\xc4\x8c"
               "e\xc5\xa1tina"},
        {"da", "Dansk"},
        {"de", "Deutsch"},
        {"el", "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac"},
        {"en", "English"},
        {"es", "Espa\xc3\xb1ol"},
        {"fi", "Suomi"},
        {"fr", "Fran\xc3\xa7"
               "ais"},
        {"he", "\xd7\xa2\xd7\x91\xd7\xa8\xd7\x99\xd7\xaa"},
        {"hu", "Magyar"},
        {"it", "Italiano"},
        {"ja", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
        {"ko", "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4"},
        {"nb", "Norsk"},
        {"nl", "Nederlands"},
        {"no", "Norsk"},
        {"pl", "Polski"},
        {"pt", "Portugu\xc3\xaas"},
        {"ro", "Rom\xc3\xa2n\xc4\x83"},
        {"ru", "\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9"},
        {"sv", "Svenska"},
        {"tr", "T\xc3\xbcrk\xc3\xa7"
               "e"},
        {"uk", "\xd0\xa3\xd0\xba\xd1\x80\xd0\xb0\xd1\x97\xd0\xbd\xd1\x81\xd1\x8c\xd0\xba\xd0\xb0"},
        {"zh", "\xe4\xb8\xad\xe6\x96\x87"},
    };
    if (code.empty())
        return "Unknown";
    const auto found = names.find(code);
    // A code that is not in the table is shown as it is, so a button still has a label.
    return found != names.end() ? found->second : code;
}

bool discHasMenu(const std::vector<MenuVideo>& videos) {
    // No menu at all for more videos than maximumTitles. A lone video needs a second chapter
    // start, as it would otherwise offer nothing to choose.
    if (videos.empty() || videos.size() > static_cast<size_t>(maximumTitles))
        return false;
    return videos.size() > 1 || videos.front().chapterStarts.size() > 1;
}

MenuProject planMenu(const std::vector<MenuVideo>& videos, const std::string& discLabel,
                     MenuFormat format, const std::vector<std::string>& audioLanguages,
                     const std::vector<std::string>& subtitleLanguages) {
    MenuProject menu;
    menu.format = format;
    // One language of each kind leaves nothing to choose. Two audio languages and one of subtitles
    // give both boxes, as the subtitles can still be turned off; one audio and two subtitle
    // languages give "Subtitles" alone.
    const bool choices = audioLanguages.size() > 1 || subtitleLanguages.size() > 1;
    std::vector<std::string> extra;
    if (choices && audioLanguages.size() > 1)
        extra.push_back("Audio");
    if (choices && !subtitleLanguages.empty())
        extra.push_back("Subtitles");

    // The main pages first, then the scenes of each video, then the choices.
    std::vector<MenuPageProject> mainPages;
    std::vector<size_t> mainPageOf(videos.size(), 0);
    std::vector<int> scenesButtonOf(videos.size(), 0);
    std::vector<int> extraButtons;               // on the first page
    std::vector<std::vector<size_t>> pageVideos; // the videos of each main page's buttons
    const auto hasScenes = [&](size_t v) { return videos[v].chapterStarts.size() > 1; };
    if (videos.size() == 1) {
        std::vector<std::string> labels = {"Play"};
        if (hasScenes(0))
            labels.push_back("Scenes");
        // Worked out before the extras join the labels: after "Play" and "Scenes" the first extra
        // is button 2 + 0 + 1 = 3.
        for (size_t k = 0; k < extra.size(); ++k)
            extraButtons.push_back(static_cast<int>(labels.size() + k + 1));
        labels.insert(labels.end(), extra.begin(), extra.end());
        MenuPageProject page;
        page.layout = boxPage(labels, discLabel.empty() ? videos[0].name : discLabel, format);
        // The commands follow the order of the labels: this one for "Play", then those for
        // "Scenes" and the extras once their pages are numbered.
        page.commands.push_back({MenuAction::playVideo, 0});
        if (hasScenes(0))
            scenesButtonOf[0] = 2;
        mainPages.push_back(std::move(page));
    } else {
        std::vector<std::string> names;
        std::vector<MoviePicture> pictures;
        for (const MenuVideo& video : videos) {
            names.push_back(video.name);
            pictures.push_back(video.picture);
        }
        const MenuLayout all = layoutMenu(names, discLabel, format);
        for (size_t p = 0; p < all.pages.size(); ++p) {
            MenuPageProject page;
            page.layout = pageOf(all, p);
            MenuPage& drawn = page.layout.pages[0];
            // Each video with scenes gets its box under it, after the last video of its row.
            std::vector<MenuButton> buttons;
            std::vector<size_t> pending;
            // Ends a row of videos by appending its "Scenes" boxes. Appending leaves the places in
            // `pending` valid, and the new size is the box's number from 1. If the first and third
            // of three videos have scenes, the page's first row gets boxes 4 and 5.
            const auto flush = [&] {
                MenuPage row;
                row.buttons = buttons;
                for (size_t k : pending) {
                    addScenesBox(page.layout, row, k);
                    scenesButtonOf[row.buttons[k].video] = static_cast<int>(row.buttons.size());
                }
                buttons = row.buttons;
                pending.clear();
            };
            for (size_t b = 0; b < drawn.buttons.size(); ++b) {
                const MenuButton& button = drawn.buttons[b];
                // A new top or another kind of button means that the row of videos is over.
                // Flushing before the foot's first button keeps the boxes ahead of the foot, so
                // rearrangeFoot does not change their numbers.
                if (!buttons.empty() && (button.area.y != buttons.back().area.y ||
                                         button.kind != MenuButtonKind::video))
                    flush();
                buttons.push_back(button);
                if (button.kind == MenuButtonKind::video && hasScenes(button.video))
                    pending.push_back(buttons.size() - 1);
            }
            flush();
            drawn.buttons = buttons;
            if (p == 0)
                rearrangeFoot(page.layout, drawn, extra, extraButtons);
            // Noted before takePagePictures counts the buttons anew, because the play commands
            // need the video's number on the disc.
            pageVideos.emplace_back();
            for (const MenuButton& button : drawn.buttons)
                if (button.kind == MenuButtonKind::video) {
                    mainPageOf[button.video] = p;
                    pageVideos.back().push_back(button.video);
                }
            // Linked when the page has all its buttons in their final places and order.
            linkMenuButtons(drawn);
            page.pictures = takePagePictures(drawn, pictures);
            mainPages.push_back(std::move(page));
        }
    }

    // The commands of the main pages, now that every page's number is known.
    std::vector<MenuPageProject> scenePages;
    std::vector<size_t> firstScenePage(videos.size(), 0);
    // Scene pages follow the main pages, video by video. With 2 main pages and two videos that
    // have 3 and 1 pages of scenes, those start at 2 and 5, and the choices at 6.
    size_t nextPage = mainPages.size();
    std::vector<MenuLayout> sceneLayouts(videos.size());
    for (size_t v = 0; v < videos.size(); ++v) {
        if (!hasScenes(v))
            continue;
        std::vector<std::string> names;
        for (size_t c = 0; c < videos[v].chapterStarts.size(); ++c)
            names.push_back(sceneName(videos[v], c));
        sceneLayouts[v] = layoutMenu(names, videos[v].name, format);
        firstScenePage[v] = nextPage;
        nextPage += sceneLayouts[v].pages.size();
    }
    const size_t audioPage = nextPage;
    // Without an audio page the subtitles take its number. The conditions must match those that
    // build the choice pages at the end.
    const size_t subtitlePage = audioPage + (choices && audioLanguages.size() > 1 ? 1 : 0);

    const auto extraCommand = [&](const std::string& label) {
        MenuCommand command{MenuAction::showPage};
        command.page = label == "Audio" ? audioPage : subtitlePage;
        return command;
    };
    if (videos.size() == 1) {
        MenuPageProject& page = mainPages[0];
        if (hasScenes(0)) {
            MenuCommand scenes{MenuAction::showPage};
            scenes.page = firstScenePage[0];
            page.commands.push_back(scenes);
        }
        for (const std::string& label : extra)
            page.commands.push_back(extraCommand(label));
    } else {
        for (size_t p = 0; p < mainPages.size(); ++p) {
            MenuPageProject& page = mainPages[p];
            const auto& buttons = page.layout.pages[0].buttons;
            size_t extraIndex = 0;
            size_t picture = 0;
            for (size_t b = 0; b < buttons.size(); ++b) {
                const MenuButton& button = buttons[b];
                MenuCommand command;
                switch (button.kind) {
                case MenuButtonKind::video:
                    // button.video is already the place on the page, so the disc's number comes
                    // from pageVideos, which was filled in the same button order.
                    command = {MenuAction::playVideo, pageVideos[p].at(picture++)};
                    break;
                case MenuButtonKind::playAll:
                    command = {MenuAction::playAll};
                    break;
                case MenuButtonKind::previous:
                    command = {MenuAction::showPage};
                    // Main pages open the final list, so p is also the page's number there. Page 0
                    // must have no "previous" button, as p - 1 would wrap around.
                    command.page = p - 1;
                    break;
                case MenuButtonKind::next:
                    command = {MenuAction::showPage};
                    command.page = p + 1;
                    break;
                case MenuButtonKind::box:
                    if (button.label == "Scenes") {
                        command = {MenuAction::showPage};
                        command.page = firstScenePage.at(button.video);
                    } else {
                        // Goes by order and not by the button's label, which may have been
                        // shortened to fit. The extras stand on the first page in the order of
                        // `extra`.
                        command = extraCommand(extra.at(extraIndex++));
                    }
                    break;
                }
                page.commands.push_back(command);
            }
        }
    }

    // The pages of scenes: each scene button plays its chapter; "Back" returns to the
    // video's button row.
    for (size_t v = 0; v < videos.size(); ++v) {
        if (!hasScenes(v))
            continue;
        const MenuLayout& all = sceneLayouts[v];
        for (size_t p = 0; p < all.pages.size(); ++p) {
            MenuPageProject page;
            page.layout = pageOf(all, p);
            MenuPage& drawn = page.layout.pages[0];
            for (MenuButton& button : drawn.buttons) {
                MenuCommand command;
                switch (button.kind) {
                case MenuButtonKind::video:
                    // The number still counts through all the video's scenes, over its pages, and
                    // the command counts from 1: button 7 plays scene 8.
                    command = {MenuAction::playScene, v, static_cast<int>(button.video) + 1};
                    break;
                case MenuButtonKind::previous:
                case MenuButtonKind::next:
                    command = {MenuAction::showPage};
                    command.page = firstScenePage[v] + p +
                                   (button.kind == MenuButtonKind::next ? 1 : 0) -
                                   (button.kind == MenuButtonKind::previous ? 1 : 0);
                    break;
                // What layoutMenu adds besides videos and page turns becomes the way back. Its
                // label and its lines are both replaced, and it leads to the video's "Scenes"
                // button on its main page.
                default:
                    button.label = "Back";
                    button.lines = {"Back"};
                    command = {MenuAction::showPage};
                    command.page = mainPageOf[v];
                    command.button = std::max(1, scenesButtonOf[v]);
                    break;
                }
                page.commands.push_back(command);
            }
            page.moviePath = videos[v].path;
            page.movieAspect = videos[v].aspect;
            // Read while the numbers still point into all the chapters; after the recount below
            // they would pick the first chapters on each page.
            for (const MenuButton& button : drawn.buttons)
                if (button.kind == MenuButtonKind::video)
                    page.pictureMoments.push_back(videos[v].chapterStarts.at(button.video));
            // The pictures are taken when the page is drawn: count them from 0 here.
            takePagePictures(drawn, {});
            // Left empty on purpose: MenuProcess::drawPage takes pictures from the film at the
            // moments above only when the project brings none.
            page.pictures.clear();
            scenePages.push_back(std::move(page));
        }
    }

    // The choices: each language sets the stream for the whole disc and returns to the
    // first page, on the button that led here.
    std::vector<MenuPageProject> choicePages;
    const auto choicePage = [&](const std::vector<std::string>& languages, bool subtitles) {
        std::vector<std::string> labels;
        for (const std::string& language : languages)
            labels.push_back(languageName(language));
        if (subtitles)
            labels.push_back("Off");
        MenuPageProject page;
        page.layout = boxPage(labels, subtitles ? "Subtitles" : "Audio", format);
        const size_t extraIndex = static_cast<size_t>(
            std::find(extra.begin(), extra.end(), subtitles ? "Subtitles" : "Audio") -
            extra.begin());
        // extraButtons runs parallel to `extra`. When the extras found no place on the first page
        // it is empty, and the first button is used.
        const int back = extraIndex < extraButtons.size() ? extraButtons[extraIndex] : 1;
        for (size_t k = 0; k < labels.size(); ++k) {
            MenuCommand command{subtitles ? MenuAction::chooseSubtitle : MenuAction::chooseAudio};
            // Audio: the language from 1; subtitles: 1 is off, the languages from 2.
            command.choice = subtitles ? (k < languages.size() ? static_cast<int>(k) + 2 : 1)
                                       : static_cast<int>(k) + 1;
            command.page = 0;
            command.button = back;
            page.commands.push_back(command);
        }
        choicePages.push_back(std::move(page));
    };
    // Audio comes before subtitles, as in the page numbers given out above.
    if (choices && audioLanguages.size() > 1)
        choicePage(audioLanguages, false);
    if (choices && !subtitleLanguages.empty())
        choicePage(subtitleLanguages, true);

    // This order is what the page numbers in the commands count on; another one would send buttons
    // to the wrong pages.
    for (auto* group : {&mainPages, &scenePages, &choicePages})
        for (MenuPageProject& page : *group)
            menu.pages.push_back(std::move(page));
    return menu;
}

} // namespace mavora
