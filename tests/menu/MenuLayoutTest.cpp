// The menu's layout, names and pictures, without a disc.

#include "disc/DiscMenu.h"
#include "disc/MenuProject.h"

#include <gtest/gtest.h>

using namespace mavora;

namespace {

TEST(MenuLayout, PagesStayInsideTheSafeAreaWithRoomyButtonsInReadingOrder) {
    for (const bool pal : {true, false})
        for (const bool wide : {false, true})
            for (const size_t videos : {2u, 6u, 7u, 13u, 40u}) {
                SCOPED_TRACE(std::to_string(videos) + (pal ? " PAL" : " NTSC") +
                             (wide ? " 16:9" : " 4:3"));
                const MenuFormat format{pal, wide};
                const std::vector<std::string> names(videos, "A rather long name of a video");
                const MenuLayout layout = layoutMenu(names, "LABEL", format);
                ASSERT_EQ(layout.pages.size(), (videos + 5) / 6);
                EXPECT_GE(layout.fontSize, pal ? 28 : 24); // no smaller than the subtitles
                const int height = format.height();
                size_t shown = 0;
                for (size_t p = 0; p < layout.pages.size(); ++p) {
                    const auto& buttons = layout.pages[p].buttons;
                    ASSERT_LE(buttons.size(), 36u);
                    // Previous on all pages but the first, Next on all but the last.
                    EXPECT_EQ(buttons.size(), layout.pages[p].videoCount + 1 + (p > 0) +
                                                  (p + 1 < layout.pages.size()));
                    for (size_t b = 0; b < buttons.size(); ++b) {
                        const MenuRect& r = buttons[b].dvdArea;
                        EXPECT_GE(r.x, 72 - 4);
                        EXPECT_LE(r.right(), 648 + 4);
                        EXPECT_GE(r.y, height / 10 - 4);
                        EXPECT_LE(r.bottom(), height - height / 10 + 4);
                        EXPECT_EQ(r.x % 2 + r.y % 2 + r.w % 2 + r.h % 2, 0);
                        EXPECT_LE(menuTextWidth(buttons[b].label, layout.fontSize),
                                  buttons[b].area.w);
                        for (size_t other = 0; other < b; ++other) {
                            const MenuRect& o = buttons[other].dvdArea;
                            EXPECT_TRUE(o.right() <= r.x || r.right() <= o.x || o.bottom() <= r.y ||
                                        r.bottom() <= o.y)
                                << b << " overlaps " << other;
                        }
                        EXPECT_EQ(buttons[b].right, (b + 1) % buttons.size());
                        if (buttons[b].kind == MenuButtonKind::video) {
                            EXPECT_EQ(buttons[b].video, shown++);
                        }
                    }
                    // Down from the last row of videos leads to the row of page buttons.
                    EXPECT_NE(buttons[buttons[0].down].area.y, buttons[0].area.y);
                }
                EXPECT_EQ(shown, videos);
            }
}

TEST(MenuLayout, LongNamesAreShortenedInTheMiddle) {
    const struct {
        std::string name;
        int width;
        std::string shortened;
    } cases[] = {
        {"Zoo", 200, "Zoo"},
        {"new\nline\tclip", 400, "new line clip"},
        {"Clip number 12", 200, "Clip n\xe2\x80\xa6r 12"},
        {"\xc3\x89t\xc3\xa9 \xc3\xa0 la plage de Nice", 200,
         "\xc3\x89t\xc3\xa9 \xc3\xa0\xe2\x80\xa6Nice"},
    };
    for (const auto& c : cases) {
        const std::string shortened = shortenToFit(c.name, c.width, 28);
        EXPECT_EQ(shortened, c.shortened) << c.name;
        EXPECT_LE(menuTextWidth(shortened, 28), c.width);
    }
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
