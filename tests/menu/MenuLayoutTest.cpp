// The menu's layout, names and pictures, without a disc.

#include "disc/DiscMenu.h"
#include "disc/MenuProject.h"

#include <gtest/gtest.h>

using namespace mavora;

namespace {

const std::string ellipsis = "\xe2\x80\xa6";

// The names as people give them, and names in other scripts.
const std::vector<std::string> familyNames = {
    "\xc3\x89t\xc3\xa9 \xc3\xa0 la plage",
    "Cam\xc3\xa9scope de papi (No\xc3\xabl 1998)",
    "Anniversaire de L\xc3\xa9"
    "a (t\xc3\xa9l\xc3\xa9phone)",
    "Le Voyage d'H\xc3\xa9l\xc3\xa8ne (2019)",
    "\xe5\xae\xb6\xe5\xba\xad\xe6\x97\x85\xe8\xa1\x8c 2024", // Chinese
    "\xec\x83\x9d\xec\x9d\xbc \xed\x8c\x8c\xed\x8b\xb0",     // Korean
    "\xd8\xb1\xd8\xad\xd9\x84\xd8\xa9 \xd8\xa5\xd9\x84\xd9\x89 "
    "\xd8\xa7\xd9\x84\xd8\xa8\xd8\xad\xd8\xb1", // Arabic
    "F\xc3\xaate \xf0\x9f\x8e\x89\xef\xb8\x8f de L\xc3\xa9"
    "a", // emoji with its variation mark
};

std::string longName() {
    std::string name;
    while (name.size() < 200)
        name += "souvenirs de vacances en famille ";
    return name.substr(0, 200);
}

TEST(MenuLayout, PagesHoldWholeNamesInACentredGridInsideTheSafeArea) {
    for (const bool pal : {true, false})
        for (const bool wide : {false, true})
            for (const size_t videos : {1u, 2u, 4u, 6u, 7u, 99u}) {
                SCOPED_TRACE(std::to_string(videos) + (pal ? " PAL" : " NTSC") +
                             (wide ? " 16:9" : " 4:3"));
                const MenuFormat format{pal, wide};
                std::vector<std::string> names;
                for (size_t i = 0; i < videos; ++i)
                    names.push_back(i == 2 ? longName() : familyNames[i % familyNames.size()]);
                const MenuLayout layout = layoutMenu(names, "Vacances d'\xc3\xa9t\xc3\xa9", format);
                ASSERT_EQ(layout.pages.size(), (videos + 5) / 6);
                EXPECT_EQ(layout.fontSize, pal ? 28 : 24); // the subtitles' size
                const MenuRect& safe = layout.safeArea;
                size_t shown = 0;
                for (size_t p = 0; p < layout.pages.size(); ++p) {
                    const MenuPage& page = layout.pages[p];
                    const auto& buttons = page.buttons;
                    // Previous on all pages but the first, Next on all but the last.
                    ASSERT_EQ(buttons.size(),
                              page.videoCount + 1 + (p > 0) + (p + 1 < layout.pages.size()));
                    int left = 10000, top = 10000, right = 0, bottom = 0;
                    std::vector<int> rowTops;
                    for (size_t b = 0; b < buttons.size(); ++b) {
                        const MenuButton& button = buttons[b];
                        const MenuRect& r = button.dvdArea;
                        EXPECT_GE(r.x, 72 - 4);
                        EXPECT_LE(r.right(), 648 + 4);
                        EXPECT_GE(r.y, format.height() / 10 - 4);
                        EXPECT_LE(r.bottom(), format.height() - format.height() / 10 + 4);
                        EXPECT_EQ(r.x % 2 + r.y % 2 + r.w % 2 + r.h % 2, 0);
                        for (size_t other = 0; other < b; ++other) {
                            const MenuRect& o = buttons[other].dvdArea;
                            EXPECT_TRUE(o.right() <= r.x || r.right() <= o.x || o.bottom() <= r.y ||
                                        r.bottom() <= o.y)
                                << b << " overlaps " << other;
                        }
                        EXPECT_EQ(button.right, (b + 1) % buttons.size());
                        // Every line of the name fits its room in the font that draws it.
                        EXPECT_LE(button.lines.size(), 3u);
                        EXPECT_GE(button.fontSize, layout.floorFontSize);
                        EXPECT_LE(button.fontSize, layout.fontSize);
                        for (const std::string& line : button.lines)
                            EXPECT_LE(menuTextWidth(line, button.fontSize, button.fontFile),
                                      button.labelArea.w)
                                << line;
                        if (button.kind != MenuButtonKind::video)
                            continue;
                        EXPECT_EQ(button.video, shown++);
                        // Whole but for the 200 letters, three across a 4:3 screen too (in
                        // the narrow cut of our font).
                        EXPECT_EQ(button.shortened, button.video == 2) << button.name;
                        // Broken between words, never inside one.
                        if (button.name == familyNames[1]) {
                            EXPECT_EQ(button.label, button.name);
                        }
                        if (button.shortened) {
                            EXPECT_EQ(button.fontSize, layout.floorFontSize);
                            EXPECT_NE(button.label.find(ellipsis), std::string::npos);
                            EXPECT_EQ(button.label.substr(0, button.label.find(' ')),
                                      button.name.substr(0, button.name.find(' ')));
                        }
                        EXPECT_GE(button.labelArea.y, button.picture.bottom());
                        EXPECT_LE(button.labelArea.bottom(), button.area.bottom());
                        EXPECT_GE(button.labelArea.x, button.area.x);
                        EXPECT_LE(button.labelArea.right(), button.area.right());
                        if (rowTops.empty() || rowTops.back() != button.area.y)
                            rowTops.push_back(button.area.y);
                        left = std::min(left, button.area.x);
                        top = std::min(top, button.area.y);
                        right = std::max(right, button.area.right());
                        bottom = std::max(bottom, button.area.bottom());
                    }
                    // One row of up to three, or two rows; the grid centred across the safe
                    // area and down the room between the heading and the page buttons.
                    EXPECT_EQ(rowTops.size(), menuGridRows(page.videoCount).size());
                    EXPECT_NEAR(left - safe.x, safe.right() - right, 4);
                    const int roomTop = layout.headingArea.bottom();
                    const int roomBottom = buttons.back().area.y;
                    EXPECT_NEAR(top - roomTop, roomBottom - bottom, 30);
                    // Down from the first row leads to another row.
                    EXPECT_NE(buttons[buttons[0].down].area.y, buttons[0].area.y);
                }
                EXPECT_EQ(shown, videos);
            }
}

TEST(MenuLayout, TheGridFollowsTheButtonsOnThePage) {
    const std::vector<std::vector<size_t>> rows = {{1}, {2}, {3}, {2, 2}, {3, 2}, {3, 3}};
    for (size_t count = 1; count <= 6; ++count)
        EXPECT_EQ(menuGridRows(count), rows[count - 1]) << count;
    // A lone picture is large, but leaves its name room beside the page's edges.
    const MenuFormat format{true, false};
    const MenuRect room{76, 110, 616, 300};
    const auto one = menuGrid(1, room, format, 72);
    const auto six = menuGrid(6, room, format, 72);
    EXPECT_GT(one[0].picture.w, 2 * six[0].picture.w - 40);
    EXPECT_LE(one[0].area.w, room.w / 2);
    EXPECT_NEAR(one[0].area.x - room.x, room.right() - one[0].area.right(), 2);
    EXPECT_EQ(six[3].area.x, six[0].area.x); // reading order, row by row
    EXPECT_GT(six[3].area.y, six[0].area.y);
}

TEST(MenuLayout, NamesAreWrittenWholeElseSmallerElseShortenedAfterAWord) {
    const std::string cjk = "\xe5\xae\xb6\xe5\xba\xad\xe6\x97\x85\xe8\xa1\x8c";
    const struct {
        std::string name;
        int width;
        std::vector<std::string> lines;
        int fontSize;
        bool shortened;
    } cases[] = {
        {"Zoo", 200, {"Zoo"}, 28, false},
        {"new\nline\tclip ", 400, {"new line clip"}, 28, false},
        {"Anniversaire de L\xc3\xa9"
         "a (t\xc3\xa9l\xc3\xa9phone)",
         280,
         {"Anniversaire de", "L\xc3\xa9"
                             "a (t\xc3\xa9l\xc3\xa9phone)"},
         28,
         false},
        // Too long for two lines at 28 pixels: smaller.
        {"Vacances en Bretagne avec les enfants",
         300,
         {"Vacances en Bretagne", "avec les enfants"},
         22,
         false},
        // No blank to break at: Chinese breaks between its letters, a long word inside itself.
        {cjk + cjk + cjk,
         180,
         {cjk + "\xe5\xae\xb6\xe5\xba\xad", "\xe6\x97\x85\xe8\xa1\x8c" + cjk},
         28,
         false},
        {"VID_20240812_153012_HDR", 200, {"VID_20240812_", "153012_HDR"}, 22, false},
        // Words too wide for two lines even at 20 pixels are never cut inside a word, though
        // their letters would fit: the name is shortened after a word.
        {"Cam\xc3\xa9scope de papi (No\xc3\xabl 1998)",
         176,
         {"Cam\xc3\xa9scope de", "papi (No\xc3\xabl\xe2\x80\xa6"},
         20,
         true},
        // Not even at 20 pixels: cut after a word, a short last word kept after the mark.
        {"Vacances en Bretagne avec les enfants et les grands-parents jour 1",
         300,
         {"Vacances en Bretagne", "avec les enfants et\xe2\x80\xa6 1"},
         20,
         true},
    };
    for (const auto& c : cases) {
        const FittedLabel label =
            fitMenuLabel(c.name, c.width, 28, 20, 2, menuFontFor(c.name).file);
        EXPECT_EQ(label.lines, c.lines) << c.name;
        EXPECT_EQ(label.fontSize, c.fontSize) << c.name;
        EXPECT_EQ(label.shortened, c.shortened) << c.name;
    }
    // 200 letters: the longest start of whole words that fits, and the mark.
    const std::string name = longName();
    const FittedLabel label = fitMenuLabel(name, 180, 28, 20, 2);
    ASSERT_EQ(label.lines.size(), 2u);
    EXPECT_TRUE(label.shortened);
    // Its last word, a short one, stays after the mark.
    const std::string lastWord = name.substr(name.rfind(' ') + 1);
    std::string shown = label.text();
    ASSERT_TRUE(shown.ends_with(ellipsis + " " + lastWord)) << shown;
    shown.resize(shown.size() - ellipsis.size() - 1 - lastWord.size());
    EXPECT_TRUE(name.starts_with(shown + " ")) << shown;
    const std::string line = shortenToFit(name, 300, 40);
    EXPECT_TRUE(line.starts_with("souvenirs\xe2\x80\xa6")) << line;
    EXPECT_LE(menuTextWidth(line, 40), 300);
}

TEST(MenuLayout, NamesAlikeAfterShorteningStayApart) {
    const std::string start = "Vacances en Bretagne avec les "; // 30 letters alike
    const std::vector<std::string> names = {start + "enfants et les cousins, jour 1",
                                            start + "enfants et les cousins, jour 2",
                                            start + "voisins et les amis de Paul"};
    const MenuLayout layout = layoutMenu(names, "", {true, false});
    const auto& buttons = layout.pages[0].buttons;
    for (size_t a = 0; a < names.size(); ++a) {
        EXPECT_TRUE(buttons[a].shortened) << buttons[a].label;
        for (size_t b = a + 1; b < names.size(); ++b)
            EXPECT_NE(buttons[a].label, buttons[b].label);
    }
    EXPECT_TRUE(buttons[0].label.ends_with(" 1")) << buttons[0].label;
    EXPECT_TRUE(buttons[1].label.ends_with(" 2")) << buttons[1].label;
    // Alike at both ends too: numbered.
    std::vector<FittedLabel> labels(2, FittedLabel{{"Vacances" + ellipsis + " 1"}, 20, true});
    keepLabelsApart(labels,
                    {"Vacances en mer et en montagne 1", "Vacances en montagne et en mer 1"}, 150,
                    1, {menuFontPath(), menuFontPath()});
    EXPECT_NE(labels[0].text(), labels[1].text());
    EXPECT_TRUE(labels[1].text().ends_with("(2)")) << labels[1].text();
}

TEST(MenuLayout, EachNameTakesAFontThatHasItsLetters) {
    for (size_t i = 4; i < familyNames.size(); ++i) {
        const MenuFont font = menuFontFor(familyNames[i]);
        EXPECT_TRUE(font.missing.empty()) << familyNames[i];
        // Ours has Arabic, not the others.
        EXPECT_EQ(font.file == menuFontPath(), i == 6) << familyNames[i];
    }
    EXPECT_EQ(menuFontFor(familyNames[1]).file, menuFontPath());
    // A letter no font has is named, and the layout names the video it belongs to.
    const std::string privateUse = "Clip \xf3\xb0\x80\x81";
    EXPECT_EQ(menuFontFor(privateUse).missing, std::vector<char32_t>{0xF0001});
    const MenuLayout layout = layoutMenu({"Clip", privateUse}, "", {true, false});
    EXPECT_EQ(menuUndrawableNames(layout),
              std::vector<std::string>{"\"" + privateUse + "\" (U+F0001)"});
}

TEST(MenuLayout, ThePictureIsTheFirstThatIsNotDark) {
    const auto grey = [](std::uint8_t level) {
        return MoviePicture{2, 1, std::vector<std::uint8_t>(6, level)};
    };
    EXPECT_EQ(choosePicture({grey(0), grey(10), grey(120), grey(200)}).rgb[0], 120);
    EXPECT_EQ(choosePicture({grey(5), grey(30), grey(12)}).rgb[0], 30);
    EXPECT_TRUE(choosePicture({}).empty());
}

} // namespace
