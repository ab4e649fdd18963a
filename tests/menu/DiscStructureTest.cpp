// The disc's structure without a disc: title sets by stream attributes, the pages of the
// menu and where their buttons lead, the stream choices in the project description.

#include "disc/DiscStructure.h"
#include "disc/MenuProject.h"

#include <gtest/gtest.h>

using namespace mavora;

namespace {

StreamAttributes streams(bool wide, std::vector<std::string> audio,
                         std::vector<std::string> subtitles = {}) {
    // The tracks differ in nothing but their language, so a case varies just the shape, the
    // languages and the number of streams.
    StreamAttributes result;
    result.wide = wide;
    for (const std::string& language : audio)
        result.audio.push_back({"ac3", 2, language});
    result.subpictureLanguages = std::move(subtitles);
    return result;
}

TEST(DiscStructure, VideosShareATitleSetOnlyWithEqualStreams) {
    const struct {
        const char* what;
        std::vector<StreamAttributes> videos;
        // By video: the index of its title set, from 0.
        std::vector<std::size_t> setOf;
        // By video: its title number on the disc, from 1. Titles are numbered set by set, so with
        // sets 0, 1, 0 the third video is title 2 and the second is title 3.
        std::vector<int> discTitle;
    } cases[] = {
        {"alike", {streams(false, {""}), streams(false, {""})}, {0, 0}, {1, 2}},
        {"4:3, 16:9, 4:3",
         {streams(false, {""}), streams(true, {""}), streams(false, {""})},
         {0, 1, 0},
         {1, 3, 2}},
        {"one audio track, two",
         {streams(false, {"en"}), streams(false, {"en", "fr"})},
         {0, 1},
         {1, 2}},
        {"subtitles or none", {streams(false, {""}, {"de"}), streams(false, {""})}, {0, 1}, {1, 2}},
        {"other languages", {streams(false, {"en"}), streams(false, {"fr"})}, {0, 1}, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DiscPlan plan = planDisc(c.videos);
        // Has to stop the test here, since the loop indexes the titles by video.
        ASSERT_EQ(plan.titles.size(), c.videos.size());
        for (std::size_t v = 0; v < c.videos.size(); ++v) {
            EXPECT_EQ(plan.titles[v].titleSet, c.setOf[v]) << v;
            EXPECT_EQ(plan.titles[v].discTitle, c.discTitle[v]) << v;
            // One list of streams describes a whole set, so it must equal that of each video
            // placed in it.
            EXPECT_EQ(plan.setStreams[c.setOf[v]], c.videos[v]) << v;
        }
    }
}

TEST(DiscStructure, PagesLeadToScenesAndChoicesAndBack) {
    // Film has three chapters and so gets a page of scenes; Clip, with one, gets none.
    std::vector<MenuVideo> videos(2);
    videos[0].name = "Film";
    videos[0].chapterStarts = {0, 300, 600};
    videos[1].name = "Clip";
    videos[1].chapterStarts = {0};
    const MenuProject menu = planMenu(videos, "Disc", {true, false}, {"en", "fr"}, {"en"});
    // The main page, the scenes of the film, the audio page, the subtitles page.
    ASSERT_EQ(menu.pages.size(), 4u);
    using A = MenuAction;
    // Pages count from 0 and buttons from 1; the button is the one highlighted on arrival.
    const auto show = [](std::size_t page, int button = 1) {
        MenuCommand command{A::showPage};
        command.page = page;
        command.button = button;
        return command;
    };
    EXPECT_EQ(menu.pages[0].commands,
              (std::vector<MenuCommand>{
                  {A::playVideo, 0}, {A::playVideo, 1}, show(1), {A::playAll}, show(2), show(3)}));
    EXPECT_EQ(menu.pages[0].layout.pages[0].buttons[2].label, "Scenes");
    // Videos count from 0 but scenes from 1. Back goes to button 3 of the main page, the Scenes
    // button that led here.
    EXPECT_EQ(menu.pages[1].commands,
              (std::vector<MenuCommand>{
                  {A::playScene, 0, 1}, {A::playScene, 0, 2}, {A::playScene, 0, 3}, show(0, 3)}));
    EXPECT_EQ(menu.pages[1].pictureMoments, (std::vector<double>{0, 300, 600}));
    const auto choose = [](A action, int choice, int button) {
        MenuCommand command{action};
        command.choice = choice;
        command.button = button;
        return command;
    };
    // The choice counts from 1 in the disc's list of languages, and 5 is the main page's Audio
    // button, to which the player returns.
    EXPECT_EQ(menu.pages[2].commands, (std::vector<MenuCommand>{choose(A::chooseAudio, 1, 5),
                                                                choose(A::chooseAudio, 2, 5)}));
    // Choice 1 means off and languages start at 2, yet the page lists English first and off last.
    // Button 6 is the main page's Subtitles button.
    EXPECT_EQ(menu.pages[3].commands, (std::vector<MenuCommand>{choose(A::chooseSubtitle, 2, 6),
                                                                choose(A::chooseSubtitle, 1, 6)}));
    EXPECT_EQ(menu.pages[3].layout.pages[0].buttons[0].label, "English");
    // The literal is split because the a after \xa7 would be read as one more hex digit.
    EXPECT_EQ(languageName("fr"), "Fran\xc3\xa7"
                                  "ais");
    // Commands and buttons are paired by index, so their numbers must agree.
    for (const MenuPageProject& page : menu.pages)
        EXPECT_EQ(page.commands.size(), page.layout.pages[0].buttons.size());

    // One video: Play and Scenes; without chapters no menu at all.
    const MenuProject film = planMenu({videos[0]}, "", {true, false});
    // A single video gets no Play all, which puts Scenes on button 2.
    EXPECT_EQ(film.pages[0].commands, (std::vector<MenuCommand>{{A::playVideo, 0}, show(1)}));
    EXPECT_TRUE(discHasMenu({videos[0]}));
    EXPECT_FALSE(discHasMenu({videos[1]}));
}

TEST(DiscStructure, EachTitleSetsTheChosenLanguageInItsOwnStreamNumbers) {
    // The disc's audio languages: en, fr; the second set has them the other way round.
    const DiscPlan plan =
        planDisc({streams(false, {"en", "fr"}, {"de"}), streams(false, {"fr", "en"})});
    std::vector<MenuVideo> videos(2);
    MenuProject menu =
        planMenu(videos, "", {true, false}, discAudioLanguages(plan), discSubtitleLanguages(plan));
    menu.blankInputs = {"/b1", "/b2"};
    for (std::size_t p = 0; p < menu.pages.size(); ++p)
        menu.pages[p].input = "/p" + std::to_string(p);
    const std::string xml =
        menuDiscDescription(plan, {{"/v1", "", "/r/s.rgb"}, {"/v2", "", "/r/s.rgb"}}, menu);
    // Starting one past the first match finds the second set; the cut there leaves everything
    // before it in `first`.
    const std::size_t second = xml.find("<titleset>", xml.find("<titleset>") + 1);
    ASSERT_NE(second, std::string::npos);
    const std::string first = xml.substr(0, second), other = xml.substr(second);
    // g5 holds the choice in the disc's list, from 1, while audio= takes the set's own track, from
    // 0. French, choice 2, is therefore track 1 in the first set and track 0 in the second.
    EXPECT_NE(first.find("if (g5 eq 1) audio=0;if (g5 eq 2) audio=1;"), std::string::npos);
    EXPECT_NE(other.find("if (g5 eq 1) audio=1;if (g5 eq 2) audio=0;"), std::string::npos);
    // Subtitles: off, or German where the set has it.
    EXPECT_NE(first.find("if (g6 eq 1) subtitle=0;if (g6 eq 2) subtitle=64;"), std::string::npos);
    // The second set has no subtitles, so German, choice 2, turns them off there. In the first set
    // it gives 64, the DVD's display flag on top of stream 0.
    EXPECT_NE(other.find("if (g6 eq 2) subtitle=0;"), std::string::npos);
    EXPECT_NE(first.find("<audio lang=\"en\"/><audio lang=\"fr\"/><subpicture lang=\"de\"/>"),
              std::string::npos);
    // Play all goes from the first set's title to the second set's through the manager.
    EXPECT_NE(first.find("if (g1 eq 0) g4=2;call vmgm menu entry title;"), std::string::npos);
    // g4 carries the number of the title to play next: the end of title 1 sets it to 2 and calls
    // the menu, which jumps on instead of showing its page.
    EXPECT_NE(xml.find("if (g4 eq 2) jump title 2;"), std::string::npos);
    // Each title carries the subpicture palette.
    EXPECT_NE(first.find("<pgc palette=\"/r/s.rgb\"><pre>g4=0;"), std::string::npos);
    // Each title clears g4 as it begins; a number left there would send the menu on to that title
    // again.
    EXPECT_NE(other.find("<pgc palette=\"/r/s.rgb\"><pre>g4=0;"), std::string::npos);
}

} // namespace
