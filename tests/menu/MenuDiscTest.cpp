// The disc menu on real discs, walked as a player walks them with libdvdnav (the navigation
// library of VLC and Kodi): the disc opens on the menu, each button plays its video and
// comes back to it, Play all plays everything, the page buttons turn the pages, the Menu and
// Title keys return from a video. The menu's picture is decoded and looked at.

#include "authoring/SubtitleFont.h"
#include "disc/DiscMenu.h"
#include "engine/Mavora.h"
#include "platform/Paths.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <cstdlib>
#include <dvdnav/dvdnav.h>
#include <dvdread/ifo_read.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>

using namespace mavora;
using namespace mavora::test;

namespace {

// Plays a DVD folder as a player does, with no one watching: stills and waits are skipped,
// except the menu's still, where it stops for a button to be pressed.
class DiscWalker {
public:
    // A failed open resets nav_ to null, so opened() can tell and the destructor closes nothing.
    // The other methods hand nav_ to libdvdnav as it is.
    explicit DiscWalker(const std::string& folder) {
        if (dvdnav_open(&nav_, folder.c_str()) != DVDNAV_STATUS_OK)
            nav_ = nullptr;
    }
    ~DiscWalker() {
        if (nav_)
            dvdnav_close(nav_);
    }
    // The walker owns the handle, and a copy would close it a second time.
    DiscWalker(const DiscWalker&) = delete;
    DiscWalker& operator=(const DiscWalker&) = delete;
    bool opened() const { return nav_ != nullptr; }

    // Where the player came to rest and what it played on the way there. When `reached` is false
    // the titles and chapters seen so far are still filled in, and button stays 0, a number no
    // real button has.
    struct MenuStop {
        bool reached = false;
        std::uint32_t page = 0; // the sector of the page's navigation pack: one per page
        int button = 0;         // the highlighted button, from 1
        int buttons = 0;
        std::vector<int> chapters; // the chapters played on the way, in order
        std::vector<int> titles;   // the titles played on the way, in order
        pci_t pci{};
    };

    // Plays until the player rests on a menu page.
    MenuStop untilMenu() {
        MenuStop stop;
        std::uint8_t block[DVD_VIDEO_LB_LEN];
        // The bound ends the walk on a disc that goes round without resting. At 2048 bytes a block
        // it allows up to about 800 MB of reading.
        for (int blocks = 0; blocks < 400000; ++blocks) {
            std::int32_t event = 0, length = 0;
            if (dvdnav_get_next_block(nav_, block, &event, &length) != DVDNAV_STATUS_OK)
                return stop;
            // Cells of the menu itself are left out, so a disc that opens straight on its menu
            // gives empty lists.
            if (event == DVDNAV_CELL_CHANGE && dvdnav_is_domain_vts(nav_)) {
                std::int32_t title = 0, chapter = 0;
                dvdnav_current_title_info(nav_, &title, &chapter);
                if (stop.titles.empty() || stop.titles.back() != title)
                    stop.titles.push_back(title);
                // A number is noted when it differs from the last one, so a chapter of several
                // cells appears once. For the same reason title 1, chapter 1 followed by title 2,
                // chapter 1 leaves two titles but a single chapter.
                if (stop.chapters.empty() || stop.chapters.back() != chapter)
                    stop.chapters.push_back(chapter);
            } else if (event == DVDNAV_STILL_FRAME) {
                pci_t* pci = dvdnav_get_current_nav_pci(nav_);
                // A still alone is not enough: it has to lie in a menu domain and carry buttons,
                // or a still within a video would pass for the menu. The button count sits in the
                // low six bits of btn_ns, hence the mask.
                if ((dvdnav_is_domain_vmgm(nav_) || dvdnav_is_domain_vtsm(nav_)) && pci &&
                    (pci->hli.hl_gi.btn_ns & 0x3f) > 0) {
                    stop.reached = true;
                    // Copied whole, because the library's own data changes as soon as play goes
                    // on.
                    stop.pci = *pci;
                    stop.page = pci->pci_gi.nv_pck_lbn;
                    stop.buttons = pci->hli.hl_gi.btn_ns & 0x3f;
                    dvdnav_get_current_highlight(nav_, &stop.button);
                    return stop;
                }
                // Until the still is skipped, libdvdnav answers further reads with the same event,
                // and the loop would run to its bound without moving on. The wait below works in
                // the same way.
                dvdnav_still_skip(nav_);
            } else if (event == DVDNAV_WAIT) {
                dvdnav_wait_skip(nav_);
            } else if (event == DVDNAV_STOP) {
                return stop;
            }
        }
        return stop;
    }

    // Plays until a video of the title is under way.
    bool untilTitle() {
        std::uint8_t block[DVD_VIDEO_LB_LEN];
        for (int blocks = 0; blocks < 100000; ++blocks) {
            std::int32_t event = 0, length = 0;
            if (dvdnav_get_next_block(nav_, block, &event, &length) != DVDNAV_STATUS_OK)
                return false;
            // Waits for a block of data from the title domain and not just for a cell change, so
            // the video is really being read on return. A later untilMenu() or key() goes on from
            // that place.
            if (event == DVDNAV_BLOCK_OK && dvdnav_is_domain_vts(nav_)) {
                dvdnav_current_title_info(nav_, &title, &chapter);
                return true;
            }
            // A menu's still is skipped too, so this method does not rest on a page. Press a
            // button first, unless the disc should start playing by itself.
            if (event == DVDNAV_STILL_FRAME)
                dvdnav_still_skip(nav_);
            if (event == DVDNAV_WAIT)
                dvdnav_wait_skip(nav_);
        }
        return false;
    }

    // Plays until the player is on a page of buttons that plays on (a menu with music),
    // then on for `blocks` blocks: the times the page's cell began again, and whether every
    // navigation pack of the while held the page's buttons.
    struct Loop {
        bool reached = false;
        int restarts = 0;
        bool buttonsThroughout = true;
        std::uint32_t page = 0;
    };
    Loop loopingMenu(int blocks) {
        Loop loop;
        std::uint8_t block[DVD_VIDEO_LB_LEN];
        std::int32_t lastCell = -1;
        // `n` bounds the whole walk, while `blocks` counts down the part after the page is
        // reached; whichever runs out first ends it.
        for (int n = 0; n < 400000 && blocks > 0; ++n) {
            std::int32_t event = 0, length = 0;
            if (dvdnav_get_next_block(nav_, block, &event, &length) != DVDNAV_STATUS_OK)
                return loop;
            if (event == DVDNAV_NAV_PACKET && dvdnav_is_domain_vmgm(nav_)) {
                pci_t* pci = dvdnav_get_current_nav_pci(nav_);
                const bool buttons = pci && (pci->hli.hl_gi.btn_ns & 0x3f) > 0;
                if (!loop.reached && buttons) {
                    loop.reached = true;
                    loop.page = pci->pci_gi.nv_pck_lbn;
                }
                // A navigation pack without buttons means a while in which a press would do
                // nothing, so one such pack is enough to clear the flag.
                if (loop.reached && !buttons)
                    loop.buttonsThroughout = false;
            } else if (event == DVDNAV_CELL_CHANGE && loop.reached) {
                std::int32_t cell = 0;
                // For this event libdvdnav fills the block buffer with a description of the change
                // instead of disc data.
                dvdnav_cell_change_event_t* change =
                    reinterpret_cast<dvdnav_cell_change_event_t*>(block);
                cell = change->cellN;
                // A cell number that does not grow means that play went back: cells 1, 2, 1 count
                // one restart, and so do 1, 1. The first change after the page is reached just
                // sets lastCell, so a page of one cell shows a restart from the second change on.
                if (lastCell >= 0 && cell <= lastCell)
                    ++loop.restarts;
                lastCell = cell;
            } else if (event == DVDNAV_STILL_FRAME) {
                dvdnav_still_skip(nav_);
            } else if (event == DVDNAV_WAIT) {
                dvdnav_wait_skip(nav_);
            } else if (event == DVDNAV_STOP) {
                return loop;
            }
            // Events without data do not use up the while, nor do the blocks read before the page
            // was reached.
            if (loop.reached && event == DVDNAV_BLOCK_OK)
                --blocks;
        }
        return loop;
    }
    int activeSubtitle() { return dvdnav_get_active_spu_stream(nav_); }
    // The number is that of the title set being played, from 0, so the same language can have
    // another number in another set.
    int activeAudio() { return dvdnav_get_active_audio_stream(nav_); }

    // Buttons count from 1. The press needs the navigation data of a page with buttons, so the
    // walk before it must have stopped on one. Its effect shows when untilMenu() or untilTitle()
    // reads on.
    void press(int button) {
        dvdnav_button_select_and_activate(nav_, dvdnav_get_current_nav_pci(nav_), button);
    }
    // Like press(), this is followed by a walk that reads on to where the key leads.
    void key(DVDMenuID_t menu) { dvdnav_menu_call(nav_, menu); }
    bool inTitle() { return dvdnav_is_domain_vts(nav_); }

    std::int32_t title = 0, chapter = 0; // where untilTitle stopped

private:
    dvdnav_t* nav_ = nullptr;
};

// Each menu domain's address of menu video has its file: the manager's VIDEO_TS.VOB and
// each title set's VTS_nn_0.VOB.
void expectMenuAddressesAgreeWithFiles(const std::string& folder) {
    // A failed ASSERT leaves this function alone and not the test that called it; it also requires
    // the function to return void.
    dvd_reader_t* dvd = DVDOpen(folder.c_str());
    ASSERT_NE(dvd, nullptr);
    // Number 0 opens the manager's own file, and title sets count from 1.
    ifo_handle_t* manager = ifoOpen(dvd, 0);
    ASSERT_NE(manager, nullptr);
    const auto vob = [&](const std::string& name) {
        return fileExists(joinPath(folder, "VIDEO_TS/" + name));
    };
    // Zero means that the domain has no menu video. Comparing the two truths catches both an
    // address without a file and a file without an address.
    EXPECT_EQ(manager->vmgi_mat->vmgm_vobs != 0, vob("VIDEO_TS.VOB"));
    EXPECT_NE(manager->vmgi_mat->vmgm_vobs, 0u);
    for (int set = 1; set <= manager->vmgi_mat->vmg_nr_of_title_sets; ++set) {
        ifo_handle_t* titleSet = ifoOpen(dvd, set);
        ASSERT_NE(titleSet, nullptr);
        // A two-digit set number makes a name of 12 characters, which fits with its end mark.
        char name[16];
        std::snprintf(name, sizeof name, "VTS_%02d_0.VOB", set);
        EXPECT_EQ(titleSet->vtsi_mat->vtsm_vobs != 0, vob(name)) << name;
        ifoClose(titleSet);
    }
    ifoClose(manager);
    DVDClose(dvd);
}

// Both ends are included: range(1, 3) is 1, 2, 3. With last below first the result is empty.
std::vector<int> range(int first, int last) {
    std::vector<int> values;
    for (int v = first; v <= last; ++v)
        values.push_back(v);
    return values;
}

// The spread of the brightness of the first menu picture: a blank picture has none.
double menuPictureSpread(const std::string& folder) {
    // ffmpeg shrinks the picture to 90 by 72 grey bytes and writes them bare to its output, so one
    // byte is one pixel.
    const RunResult decoded = runProgram(
        {"/usr/bin/ffmpeg", "-v", "error", "-i", joinPath(folder, "VIDEO_TS/VIDEO_TS.VOB"),
         "-frames:v", "1", "-vf", "scale=90:72", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    // Returns the value of a blank picture when decoding fails, so the caller's lower limit fails
    // as well.
    if (decoded.status != 0 || decoded.output.size() < 90 * 72)
        return 0.0;
    double sum = 0.0, squares = 0.0;
    for (size_t i = 0; i < 90 * 72; ++i) {
        // A plain char may be signed, which would make the levels above 127 negative.
        const double v = static_cast<unsigned char>(decoded.output[i]);
        sum += v;
        squares += v * v;
    }
    const double mean = sum / (90 * 72);
    // The standard deviation, as the root of the mean square less the squared mean. Half the
    // pixels at 0 and half at 100 give a mean of 50 and a mean square of 5000, so the root of
    // 2500: 50.
    return std::sqrt(squares / (90 * 72) - mean * mean);
}

// A menu picture as grey levels, DVD pixels (720 across).
struct GreyPicture {
    // Both stay 0 when a picture could not be decoded. at() checks no bounds, so the tests look at
    // the width first.
    int width = 0, height = 0;
    std::string pixels;
    int at(int x, int y) const {
        return static_cast<unsigned char>(pixels[static_cast<size_t>(y) * width + x]);
    }
};

// `input` holds the arguments that name the source and its filters; what follows them asks for a
// single frame as bare grey bytes.
GreyPicture decodeGrey(const std::vector<std::string>& input, int height) {
    std::vector<std::string> arguments = {"/usr/bin/ffmpeg", "-v", "error", "-nostdin"};
    arguments.insert(arguments.end(), input.begin(), input.end());
    arguments.insert(arguments.end(),
                     {"-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    const RunResult decoded = runProgram(arguments);
    GreyPicture picture;
    // Asking for the exact size turns away an empty or partial decode and anything else mixed into
    // the output, so at() can rely on width times height bytes.
    if (decoded.status == 0 && decoded.output.size() == static_cast<size_t>(720 * height))
        picture = {720, height, decoded.output};
    return picture;
}

// Page `page` of the menu as the disc holds it: each page is one group of pictures.
GreyPicture menuPage(const std::string& folder, size_t page, const MenuFormat& format) {
    // Page p starts at frame p * frames, with 15 frames a page in PAL and 18 in NTSC: page 1 of a
    // PAL menu is frame 15. The comma inside eq() is escaped because ffmpeg separates filters by
    // commas, and -vsync 0 keeps it from filling the gap before the chosen frame with copies.
    const int frames = format.pal ? 15 : 18;
    return decodeGrey({"-i", joinPath(folder, "VIDEO_TS/VIDEO_TS.VOB"), "-vf",
                       "select=eq(n\\," + std::to_string(page * frames) + ")", "-vsync", "0"},
                      format.height());
}

// The button's lines drawn alone, on the page's colour, where the page draws them, in
// `font` (empty: the button's own), scaled to the DVD's pixels as the page is.
GreyPicture textAlone(const MenuLayout& layout, const MenuButton& button, const std::string& font,
                      const TempDir& folder) {
    std::string graph = "color=c=0x13202f:s=" + std::to_string(layout.format.canvasWidth()) + "x" +
                        std::to_string(layout.format.height());
    for (size_t line = 0; line < button.lines.size(); ++line) {
        // The text goes through a file so that quotes, colons and commas in a name need no
        // escaping in the filter graph.
        const std::string file = folder.file("alone" + std::to_string(line) + ".txt");
        writeFile(file, button.lines[line]);
        const MenuRect& room = button.labelArea;
        // drawtext puts in the measured width as text_w, which centres the line across the label's
        // room. Downwards, line n starts n line heights below the top plus half the spare height:
        // a line height of 30 with a font size of 24 would add 3 pixels.
        graph += ",drawtext=fontfile=" + (font.empty() ? button.fontFile : font) +
                 ":textfile=" + file +
                 ":fontcolor=white:fontsize=" + std::to_string(button.fontSize) +
                 ":x=" + std::to_string(room.x) + "+(" + std::to_string(room.w) + "-text_w)/2:y=" +
                 std::to_string(room.y + static_cast<int>(line) * layout.lineHeight +
                                (layout.lineHeight - button.fontSize) / 2);
    }
    // Scaling comes last because the label's room is given in canvas pixels; drawn after it, the
    // text would have other proportions than on the page.
    graph += ",scale=720:" + std::to_string(layout.format.height()) + ":flags=bicubic";
    return decodeGrey({"-f", "lavfi", "-i", graph}, layout.format.height());
}

// How far two pictures differ inside a rectangle: the mean of their grey levels' distance.
double difference(const GreyPicture& a, const GreyPicture& b, const MenuRect& r) {
    // The result runs from 0 for equal pictures to 255. The rectangle has to lie inside both
    // pictures and must not be empty, since its area is the divisor.
    double sum = 0;
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x < r.right(); ++x)
            sum += std::abs(a.at(x, y) - b.at(x, y));
    return sum / (r.w * r.h);
}

// Makes real disc folders to look at. A test fills the engine's list and settings, convertTo()
// runs the conversion, and the folder is then walked with DiscWalker or decoded into pictures.
// Expected positions and texts come from layoutMenu() called with the same names and format.
class MenuDisc : public EngineFixture {
protected:
    MenuDisc() : EngineFixture("menu-test") {}

    // Adds to the list without emptying it. A clip file that already exists is used again whatever
    // its length, so `seconds` counts when the file is first made.
    void addVideos(int count, double seconds) {
        for (int i = 1; i <= count; ++i) {
            const std::string path = media.file("Clip " + std::to_string(i) + ".mp4");
            if (!fileExists(path))
                makeVideo(path, "testsrc2=size=96x72:rate=25", seconds);
            engine->addMovie(path);
        }
    }

    bool convertTo(const std::string& output) {
        {
            // The last result is cleared, or a second conversion in one test could pass on the
            // success of the first. The block ends the lock before the conversion starts.
            std::lock_guard lock(reports.mutex);
            reports.ok = false;
            reports.text.clear();
        }
        convert(output);
        return reports.ok;
    }
};

TEST_F(MenuDisc, EachButtonPlaysItsVideoAndComesBackToIt) {
    struct Case {
        int videos;
        std::uint8_t standard; // 1 PAL, 2 NTSC
        std::uint8_t shape;    // 1 4:3, 2 16:9
        const char* label;
    };
    // The cases mix both standards, both shapes and menus with and without a label. Nine names
    // already fill two pages in 16:9, so 13 videos bring the page buttons into play.
    const Case cases[] = {{2, 1, 1, "HOLIDAYS"}, {7, 2, 2, ""}, {13, 1, 2, "Summer"}};
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("videos " + std::to_string(c.videos) + (c.standard == 1 ? " PAL" : " NTSC") +
                     (c.shape == 1 ? " 4:3" : " 16:9"));
        // Without this the clips of the case before would still be in the list.
        engine->reset();
        addVideos(c.videos, 0.5);
        made = std::max(made, c.videos);
        engine->settings.videoFormat = c.standard;
        engine->settings.screenFormat = c.shape;
        engine->settings.chapterMinutes = 0;
        engine->setDiscLabel(c.label);
        const std::string output = media.file("dvd" + std::to_string(c.videos));
        ASSERT_TRUE(convertTo(output)) << reports.text;
        EXPECT_GT(menuPictureSpread(output), 20.0);

        std::vector<std::string> names;
        for (int i = 1; i <= c.videos; ++i)
            names.push_back("Clip " + std::to_string(i));
        // The layout is worked out again from the same names, label and format, and serves as the
        // measure for what the disc holds.
        const MenuLayout layout = layoutMenu(names, c.label, {c.standard == 1, c.shape == 2});

        DiscWalker disc(output);
        ASSERT_TRUE(disc.opened());
        DiscWalker::MenuStop stop = disc.untilMenu();
        ASSERT_TRUE(stop.reached) << "the disc does not open on its menu";
        // No chapter on the way means that no video ran before the menu.
        EXPECT_TRUE(stop.chapters.empty());
        std::vector<std::uint32_t> pages;
        for (size_t p = 0; p < layout.pages.size(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            const auto& buttons = layout.pages[p].buttons;
            // The loops below index the disc's button table by the layout's buttons, so a
            // different count has to stop the test.
            ASSERT_EQ(stop.buttons, static_cast<int>(buttons.size()));
            EXPECT_EQ(stop.button, 1);
            pages.push_back(stop.page);
            const std::uint32_t page = stop.page;
            for (size_t b = 0; b < buttons.size(); ++b) {
                // The first button group holds the rectangles drawn over the picture, and the
                // arrows follow the reading order.
                const btni_t& button = stop.pci.hli.btnit[b];
                const MenuRect& area = buttons[b].dvdArea;
                EXPECT_NEAR(button.x_start, area.x, 2) << b;
                EXPECT_NEAR(button.y_start, area.y, 2) << b;
                EXPECT_NEAR(button.x_end, area.right(), 2) << b;
                EXPECT_NEAR(button.y_end, area.bottom(), 2) << b;
                // The arrows wrap round. With three buttons, the right arrow of the last gives (2
                // + 1) % 3 + 1 = 1, and the left arrow of the first gives (0 + 3 - 1) % 3 + 1 = 3.
                // Adding the size before taking 1 away keeps the unsigned sum from passing below
                // zero.
                EXPECT_EQ(button.right, (b + 1) % buttons.size() + 1) << b;
                EXPECT_EQ(button.left, (b + buttons.size() - 1) % buttons.size() + 1) << b;
            }
            // Each video's button plays that video alone and comes back to its button.
            for (size_t b = 0; b < layout.pages[p].videoCount; ++b) {
                disc.press(static_cast<int>(b + 1));
                stop = disc.untilMenu();
                ASSERT_TRUE(stop.reached) << "no way back from video " << buttons[b].video + 1;
                // The clips have equal streams and share one title set, so the title number is the
                // place in the list plus 1. With different shapes it would not be.
                EXPECT_EQ(stop.titles, std::vector<int>{int(buttons[b].video) + 1});
                EXPECT_EQ(stop.page, page);
                EXPECT_EQ(stop.button, int(b + 1));
            }
            // Gives the button's number from 1, as press() takes it, or 0 when the page has no
            // button of that kind.
            const auto find = [&](MenuButtonKind kind, size_t onPage) {
                const auto& all = layout.pages[onPage].buttons;
                for (size_t b = 0; b < all.size(); ++b)
                    if (all[b].kind == kind)
                        return static_cast<int>(b + 1);
                return 0;
            };
            if (p == 0) {
                disc.press(find(MenuButtonKind::playAll, p));
                stop = disc.untilMenu();
                ASSERT_TRUE(stop.reached);
                // One walk has to pass through all the titles in order before it rests, so a stop
                // at the menu between two videos would show as a shorter list.
                EXPECT_EQ(stop.titles, range(1, c.videos));
                EXPECT_EQ(stop.button, find(MenuButtonKind::playAll, p));
                // The Menu key from inside a video, and the Title key.
                disc.press(2);
                // The key has to be pressed while the video runs, so the walk goes into the title
                // first; untilMenu() would play on to its end.
                ASSERT_TRUE(disc.untilTitle());
                disc.key(DVD_MENU_Root);
                stop = disc.untilMenu();
                ASSERT_TRUE(stop.reached);
                EXPECT_EQ(stop.button, 2);
                disc.press(1);
                ASSERT_TRUE(disc.untilTitle());
                disc.key(DVD_MENU_Title);
                stop = disc.untilMenu();
                ASSERT_TRUE(stop.reached);
                EXPECT_EQ(stop.page, page);
            }
            if (p > 0) {
                // Goes back a page and forward again, which tries the previous button here and the
                // next button there, and ends on the page it began with.
                disc.press(find(MenuButtonKind::previous, p));
                stop = disc.untilMenu();
                EXPECT_EQ(stop.page, pages[p - 1]);
                disc.press(find(MenuButtonKind::next, p - 1));
                stop = disc.untilMenu();
                EXPECT_EQ(stop.page, page);
            }
            if (p + 1 < layout.pages.size()) {
                // Leaves the player on the following page with `stop` describing it; the next
                // round of the loop starts from that.
                disc.press(find(MenuButtonKind::next, p));
                stop = disc.untilMenu();
                ASSERT_TRUE(stop.reached);
                EXPECT_NE(stop.page, page);
            }
        }
    }
}

TEST_F(MenuDisc, EveryNameIsDrawnWholeInLettersOfItsOwnScript) {
    // The first video names itself with its title tag; the others get their titles in the
    // list, one of them given back (empty) and named by its file again.
    const std::vector<std::string> titles = {
        "",
        "Cam\xc3\xa9scope de papi (No\xc3\xabl 1998)",
        "Anniversaire de L\xc3\xa9"
        "a (t\xc3\xa9l\xc3\xa9phone)",
        "Le Voyage d'H\xc3\xa9l\xc3\xa8ne (2019)",
        "\xe5\xae\xb6\xe5\xba\xad\xe6\x97\x85\xe8\xa1\x8c 2024",
        "\xec\x83\x9d\xec\x9d\xbc \xed\x8c\x8c\xed\x8b\xb0",
        "\xd8\xb1\xd8\xad\xd9\x84\xd8\xa9 \xd8\xa5\xd9\x84\xd9\x89 \xd8\xa7\xd9\x84\xd8\xa8\xd8\xad"
        "\xd8\xb1",
        "F\xc3\xaate \xf0\x9f\x8e\x89 de L\xc3\xa9"
        "a",
        ""};
    const std::string tagged = media.file("clip-tagged.mp4");
    makeVideo(tagged, "testsrc2=size=96x72:rate=25", 0.5, true,
              {"-metadata", "title=\xc3\x89t\xc3\xa9 \xc3\xa0 la plage"});
    engine->addMovie(tagged);
    // One fewer than the titles, since the tagged video already holds the first place.
    addVideos(static_cast<int>(titles.size()) - 1, 0.5);
    // The empty title at index 0 sets nothing aside, so that video goes on showing its tag.
    for (size_t i = 0; i < titles.size(); ++i)
        engine->setMovieTitle(i, titles[i]);
    // A title is set and then emptied, which must bring back the name of the file and not leave a
    // blank.
    engine->setMovieTitle(8, "A title given back");
    engine->setMovieTitle(8, "");
    engine->settings.videoFormat = 1;
    engine->settings.screenFormat = 2; // three names across a 16:9 page have room for 30 letters
    engine->settings.chapterMinutes = 0;
    const std::string output = media.file("names");
    ASSERT_TRUE(convertTo(output)) << reports.text;

    std::vector<std::string> names = titles;
    names[0] = "\xc3\x89t\xc3\xa9 \xc3\xa0 la plage";
    names[8] = "Clip 8";
    // The engine's titles are compared before the pictures, so a wrong name is told apart from a
    // wrong drawing.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(engine->movie(i).title(), names[i]);
    const MenuFormat format{true, true};
    const MenuLayout layout = layoutMenu(names, "", format);
    ASSERT_EQ(layout.pages.size(), 2u);
    TempDir scratch;
    for (size_t p = 0; p < layout.pages.size(); ++p) {
        const GreyPicture page = menuPage(output, p, format);
        ASSERT_GT(page.width, 0);
        // This point lies in the margin, where just the page's colour is expected.
        const int background = page.at(4, 4);
        // Nothing outside the title-safe area but the page's colour.
        const MenuRect safe{72, format.height() / 10, 576, format.height() * 8 / 10};
        // With PAL's 576 lines the safe area runs from 72 to 648 across and from 57 to 517 down.
        // Two pixels at its edge, 24 grey levels and a few stray pixels are allowed, since the
        // picture went through lossy video coding.
        int strays = 0;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                if ((x < safe.x - 2 || x >= safe.right() + 2 || y < safe.y - 2 ||
                     y >= safe.bottom() + 2) &&
                    std::abs(page.at(x, y) - background) > 24)
                    ++strays;
        EXPECT_LT(strays, 20) << "page " << p + 1;
        std::vector<std::string> seen;
        for (const MenuButton& button : layout.pages[p].buttons) {
            if (button.kind != MenuButtonKind::video)
                continue;
            SCOPED_TRACE(button.name);
            EXPECT_FALSE(button.shortened);
            EXPECT_TRUE(button.missing.empty()) << codePointsText(button.missing);
            // Two buttons with the same label could not be told apart on the page.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), button.label), 0);
            seen.push_back(button.label);
            // The name drawn alone in its font is what the page shows in the label's room,
            // which holds all its ink: drawn whole, not cut and not over its neighbours.
            MenuRect room = button.dvdArea;
            // The width comes from the rectangle in DVD pixels, as labelArea is measured across on
            // the wider canvas. Scaling changes the width alone, so the label's top and height
            // hold for both.
            room.y = button.labelArea.y;
            room.h = button.labelArea.h;
            const GreyPicture alone = textAlone(layout, button, {}, scratch);
            ASSERT_GT(alone.width, 0);
            // What coding and scaling leave as a difference even when the text is right; the
            // comparison with the other font below builds on it.
            const double own = difference(page, alone, room);
            EXPECT_LT(own, 6.0);
            int inkOutside = 0;
            // Looks at the first and last two columns of the room and at 12 columns beyond each
            // side, kept within the picture. The text is white on a dark colour, so a level above
            // 128 is ink.
            for (int y = room.y; y < room.bottom(); ++y)
                for (int x = std::max(0, room.x - 12); x < std::min(720, room.right() + 12); ++x)
                    if ((x < room.x + 2 || x >= room.right() - 2) && alone.at(x, y) > 128)
                        ++inkOutside;
            EXPECT_EQ(inkOutside, 0);
            // No empty boxes: our own font lacks these letters, and what it draws differs.
            if (button.fontFile != menuFontPath()) {
                const GreyPicture boxes = textAlone(layout, button, menuFontPath(), scratch);
                ASSERT_GT(boxes.width, 0);
                // The limit is relative to `own` because both comparisons contain the same coding
                // noise; the wrong letters must be clearly farther off.
                EXPECT_GT(difference(page, boxes, room), own + 4.0);
            }
        }
    }
}

TEST_F(MenuDisc, EachVideoIsATitleOfItsLengthInATitleSetOfItsShape) {
    // 4:3, 16:9, 4:3: the shapes make two title sets; the disc numbers set 1's titles first.
    const struct {
        const char* name;
        const char* source;
        double seconds;
    } videos[] = {{"Narrow one.mp4", "testsrc2=size=96x72:rate=25", 1},
                  {"Wide.mp4", "testsrc2=size=128x72:rate=25", 2},
                  {"Narrow two.mp4", "testsrc2=size=96x72:rate=25", 3}};
    for (const auto& video : videos) {
        makeVideo(media.file(video.name), video.source, video.seconds);
        engine->addMovie(media.file(video.name));
    }
    engine->settings.videoFormat = 1;
    // With 0 each video keeps its own shape, where 1 and 2 would force one shape on the disc.
    engine->settings.screenFormat = 0;
    engine->settings.chapterMinutes = 0;
    const std::string output = media.file("shapes");
    ASSERT_TRUE(convertTo(output)) << reports.text;
    const DvdInfo dvd = readDvd(output);
    ASSERT_EQ(dvd.titles, 3) << dvd.report;
    // By title: the narrow videos are titles 1 and 2 in set 1, and the wide one is title 3 in set
    // 2. That is why the lengths below read 1, 3, 2 seconds and not the list's 1, 2, 3.
    EXPECT_EQ(dvd.titleSets, (std::vector<int>{1, 1, 2})) << dvd.report;
    ASSERT_EQ(dvd.titleLengths.size(), 3u);
    EXPECT_NEAR(dvd.titleLengths[0], 1, 0.3);
    EXPECT_NEAR(dvd.titleLengths[1], 3, 0.3);
    EXPECT_NEAR(dvd.titleLengths[2], 2, 0.3);
    EXPECT_NE(dvd.report.find("Aspect ratio: 16/9"), std::string::npos) << dvd.report;
    expectMenuAddressesAgreeWithFiles(output);

    DiscWalker disc(output);
    DiscWalker::MenuStop stop = disc.untilMenu();
    ASSERT_TRUE(stop.reached);
    // The title behind each button: the buttons keep the order of the list, the titles that of the
    // sets.
    const int titleOf[] = {1, 3, 2};
    for (int b = 1; b <= 3; ++b) {
        disc.press(b);
        stop = disc.untilMenu();
        ASSERT_TRUE(stop.reached) << b;
        EXPECT_EQ(stop.titles, std::vector<int>{titleOf[b - 1]}) << b;
        EXPECT_EQ(stop.button, b);
    }
    // Play all in the list's order, across the title sets.
    disc.press(4);
    stop = disc.untilMenu();
    ASSERT_TRUE(stop.reached);
    // The order 1, 3, 2 leaves set 1 for set 2 and comes back, so both crossings are tried.
    EXPECT_EQ(stop.titles, (std::vector<int>{1, 3, 2}));
}

TEST_F(MenuDisc, ScenesPlayTheirChapterAndTheMenuKeyReturnsToTheirPage) {
    // 125 s: chapters at 0:00 and 1:00. The main page: Long, Clip 1, Long's Scenes, Play all.
    const std::string longer = media.file("Long.mp4");
    makeVideo(longer, "color=c=orange:size=64x48:rate=25", 125);
    engine->addMovie(longer);
    addVideos(1, 1);
    engine->settings.chapterMinutes = 1;
    engine->settings.videoFormat = 1;
    const std::string output = media.file("scenes");
    ASSERT_TRUE(convertTo(output)) << reports.text;
    const DvdInfo dvd = readDvd(output);
    // There is no third chapter at 2:00 for the last 5 seconds: they belong to the second, which
    // makes it 65 s long.
    ASSERT_EQ(dvd.chapterLengths.size(), 2u) << dvd.report;
    EXPECT_NEAR(dvd.chapterLengths[0], 60, 0.7);
    EXPECT_NEAR(dvd.chapterLengths[1], 65, 0.7);
    expectMenuAddressesAgreeWithFiles(output);

    DiscWalker disc(output);
    DiscWalker::MenuStop stop = disc.untilMenu();
    ASSERT_TRUE(stop.reached);
    ASSERT_EQ(stop.buttons, 4);
    // Kept to tell this page from the page of scenes, and to know it again after Back.
    const std::uint32_t mainPage = stop.page;
    // The video plays both its chapters, then the menu comes back on its button.
    disc.press(1);
    stop = disc.untilMenu();
    EXPECT_EQ(stop.titles, std::vector<int>{1});
    EXPECT_EQ(stop.chapters, (std::vector<int>{1, 2}));
    EXPECT_EQ(stop.button, 1);
    disc.press(3);
    stop = disc.untilMenu();
    ASSERT_TRUE(stop.reached);
    const std::uint32_t scenePage = stop.page;
    EXPECT_NE(scenePage, mainPage);
    ASSERT_EQ(stop.buttons, 3); // two scenes and Back
    for (int scene = 1; scene <= 2; ++scene) {
        disc.press(scene);
        stop = disc.untilMenu();
        ASSERT_TRUE(stop.reached);
        EXPECT_EQ(stop.titles, std::vector<int>{1});
        // Just the first chapter is compared, so the check says where play starts and not how far
        // it goes on.
        EXPECT_EQ(stop.chapters.front(), scene);
        EXPECT_EQ(stop.page, scenePage);
        EXPECT_EQ(stop.button, scene);
    }
    disc.press(2);
    ASSERT_TRUE(disc.untilTitle());
    EXPECT_EQ(disc.title, 1);
    EXPECT_EQ(disc.chapter, 2);
    disc.key(DVD_MENU_Root);
    stop = disc.untilMenu();
    // The key goes back to the page the video was started from, with the scene just played
    // highlighted, and not to the main page.
    EXPECT_EQ(stop.page, scenePage);
    EXPECT_EQ(stop.button, 2);
    // Back leads to the main page, on the Scenes button.
    disc.press(3);
    stop = disc.untilMenu();
    EXPECT_EQ(stop.page, mainPage);
    EXPECT_EQ(stop.button, 3);
}

TEST_F(MenuDisc, OneVideoWithChaptersOpensOnPlayAndScenes) {
    const std::string film = media.file("Film.mp4");
    makeVideo(film, "testsrc2=size=64x48:rate=25", 125);
    engine->addMovie(film);
    engine->settings.chapterMinutes = 1;
    const std::string output = media.file("film");
    ASSERT_TRUE(convertTo(output)) << reports.text;
    DiscWalker disc(output);
    DiscWalker::MenuStop stop = disc.untilMenu();
    ASSERT_TRUE(stop.reached);
    // Play and Scenes: with a single video there is no Play all.
    ASSERT_EQ(stop.buttons, 2);
    const std::uint32_t mainPage = stop.page;
    disc.press(1);
    stop = disc.untilMenu();
    EXPECT_EQ(stop.chapters, (std::vector<int>{1, 2}));
    EXPECT_EQ(stop.page, mainPage);
    disc.press(2);
    stop = disc.untilMenu();
    EXPECT_NE(stop.page, mainPage);
    // 125 s at a chapter a minute make two scenes, and Back is the third button.
    EXPECT_EQ(stop.buttons, 3);
}

TEST_F(MenuDisc, ScenesBearTheNamesOfTheFilesOwnChapters) {
    // Three named chapters, one long enough to be shortened, and one without a name.
    writeFile(media.file("chapters.txt"),
              ";FFMETADATA1\n"
              "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=2000\ntitle=Opening\n"
              "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2000\nEND=4000\n"
              "title=Le d\xc3\xa9part \xc3\xa0 l'aube\n"
              "[CHAPTER]\nTIMEBASE=1/1000\nSTART=4000\nEND=6000\n"
              "title=The long road home over the hills, past the lake, the mill and the old stone "
              "bridge\n"
              "[CHAPTER]\nTIMEBASE=1/1000\nSTART=6000\nEND=8000\n");
    const std::string film = media.file("Trip.mkv");
    // The chapters file is the second input, number 1. Both map options take the metadata and the
    // chapters from there, while the picture comes from input 0.
    makeMedia({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:d=8", "-i",
               media.file("chapters.txt"), "-map", "0", "-map_metadata", "1", "-map_chapters", "1",
               "-c:v", "mpeg2video", film});
    engine->addMovie(film);
    engine->settings.videoFormat = 1;
    engine->settings.screenFormat = 2;
    const std::string output = media.file("trip");
    ASSERT_TRUE(convertTo(output)) << reports.text;
    DiscWalker disc(output);
    DiscWalker::MenuStop stop = disc.untilMenu();
    ASSERT_TRUE(stop.reached);
    // Button 2 is Scenes, as the disc has one video.
    disc.press(2);
    stop = disc.untilMenu();
    ASSERT_TRUE(stop.reached);
    ASSERT_EQ(stop.buttons, 5); // four scenes and Back

    // The page of scenes as the disc holds it shows each chapter's name, fitted to its
    // button, where the numbered scenes would otherwise be.
    const std::vector<std::string> names = {
        "Opening", "Le d\xc3\xa9part \xc3\xa0 l'aube",
        "The long road home over the hills, past the lake, the mill and the old stone bridge",
        "Scene 4"};
    const MenuFormat format{true, true};
    const MenuLayout named = layoutMenu(names, engine->movie(0).title(), format);
    // The same page with plain numbers, to show that the disc does not hold those instead. It has
    // as many entries, so the buttons of both layouts match by index.
    const MenuLayout numbered =
        layoutMenu({"Scene 1", "Scene 2", "Scene 3", "Scene 4"}, engine->movie(0).title(), format);
    ASSERT_EQ(named.pages.size(), 1u);
    // Page 0 is the main page, so the scenes are on page 1.
    const GreyPicture page = menuPage(output, 1, format);
    ASSERT_GT(page.width, 0);
    TempDir scratch;
    int shortened = 0;
    for (size_t b = 0; b < named.pages[0].buttons.size(); ++b) {
        const MenuButton& button = named.pages[0].buttons[b];
        if (button.kind != MenuButtonKind::video)
            continue;
        SCOPED_TRACE(button.label);
        shortened += button.shortened ? 1 : 0;
        MenuRect room = button.dvdArea;
        room.y = button.labelArea.y;
        room.h = button.labelArea.h;
        const GreyPicture alone = textAlone(named, button, {}, scratch);
        ASSERT_GT(alone.width, 0);
        const double own = difference(page, alone, room);
        EXPECT_LT(own, 6.0);
        // The fourth scene has no name and reads "Scene 4" in both layouts, so it cannot differ.
        if (button.video < 3) {
            const GreyPicture number =
                textAlone(numbered, numbered.pages[0].buttons[b], {}, scratch);
            ASSERT_GT(number.width, 0);
            EXPECT_GT(difference(page, number, room), own + 4.0);
        }
    }
    // Just the long title has to be cut; the other names must fit as they are.
    EXPECT_EQ(shortened, 1);
}

TEST_F(MenuDisc, MusicLoopsUnderLiveButtonsAndAnUnreadableFileIsNamed) {
    addVideos(2, 0.5);
    const std::string music = media.file("tune.wav");
    const RunResult tune = runProgram(
        {"/usr/bin/ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=2", music});
    ASSERT_EQ(tune.status, 0) << tune.output;
    const std::string picture = media.file("red.png");
    const RunResult red = runProgram({"/usr/bin/ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                      "color=c=red:s=300x100", "-frames:v", "1", picture});
    ASSERT_EQ(red.status, 0) << red.output;
    engine->settings.menuMusic = music;
    engine->settings.menuBackground = picture;
    engine->settings.videoFormat = 1;
    const std::string output = media.file("music");
    ASSERT_TRUE(convertTo(output)) << reports.text;
    expectMenuAddressesAgreeWithFiles(output);
    // The page's picture is the red one, cropped to fill it: red at its corner.
    const RunResult corner =
        runProgram({"/usr/bin/ffmpeg", "-v", "error", "-i",
                    joinPath(output, "VIDEO_TS/VIDEO_TS.VOB"), "-frames:v", "1", "-vf",
                    "crop=8:8:0:0,scale=1:1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    // One pixel of three bytes, the average of the 8 by 8 corner. The size is checked before the
    // bytes are read.
    ASSERT_EQ(corner.output.size(), 3u) << corner.output;
    // The limits are wide because lossy coding and the change of colour space shift a pure red.
    EXPECT_GT(static_cast<unsigned char>(corner.output[0]), 180);
    EXPECT_LT(static_cast<unsigned char>(corner.output[1]), 80);

    DiscWalker disc(output);
    // The tune lasts 2 s, so the page has to begin again within these blocks. untilMenu() would
    // not do here, as it rests on a still and this page plays on.
    const DiscWalker::Loop loop = disc.loopingMenu(6000);
    ASSERT_TRUE(loop.reached);
    EXPECT_GE(loop.restarts, 1);
    EXPECT_TRUE(loop.buttonsThroughout);
    // Pressed in the middle of the loop, which shows that the buttons work while the music plays.
    disc.press(2);
    ASSERT_TRUE(disc.untilTitle());
    EXPECT_EQ(disc.title, 2);

    // A file that cannot be read is named; the menu is made without it.
    engine->settings.menuMusic = media.file("missing.mp3");
    engine->settings.menuBackground = music; // sound, no picture
    const std::string plain = media.file("plain");
    ASSERT_TRUE(convertTo(plain)) << reports.text;
    std::string lines;
    {
        std::lock_guard lock(reports.mutex);
        // Joined into one text so that a single search covers all the reports, and read under the
        // lock that guards them.
        for (const std::string& line : reports.lines)
            lines += line + "\n";
    }
    EXPECT_NE(lines.find("music \"missing.mp3\" cannot be read"), std::string::npos) << lines;
    EXPECT_NE(lines.find("picture \"tune.wav\" cannot be read"), std::string::npos) << lines;
    DiscWalker still(plain);
    // untilMenu() stops at a still with buttons, so this also shows that without music the page
    // rests and does not loop.
    EXPECT_TRUE(still.untilMenu().reached);
}

TEST_F(MenuDisc, TheAudioPageSetsTheLanguageInEveryTitleSet) {
    // English then French in the first video; French alone in the second (its own set).
    const std::string both = media.file("Both.mkv");
    const RunResult made = runProgram({"/usr/bin/ffmpeg",
                                       "-v",
                                       "error",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc2=size=96x72:rate=25",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=f=300",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=f=600",
                                       "-map",
                                       "0",
                                       "-map",
                                       "1",
                                       "-map",
                                       "2",
                                       "-metadata:s:a:0",
                                       "language=eng",
                                       "-metadata:s:a:1",
                                       "language=fra",
                                       "-t",
                                       "1",
                                       "-pix_fmt",
                                       "yuv420p",
                                       both});
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string french = media.file("French.mkv");
    ASSERT_EQ(
        runProgram({"/usr/bin/ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                    "testsrc2=size=96x72:rate=25", "-f", "lavfi", "-i", "sine=f=600",
                    "-metadata:s:a:0", "language=fra", "-t", "1", "-pix_fmt", "yuv420p", french})
            .status,
        0);
    engine->addMovie(both);
    engine->addMovie(french);
    engine->settings.videoFormat = 1;
    engine->settings.chapterMinutes = 0;
    const std::string output = media.file("audio");
    ASSERT_TRUE(convertTo(output)) << reports.text;
    // Different audio tracks keep the videos from sharing a title set, which is what gives French
    // two numbers on this disc.
    EXPECT_EQ(readDvd(output).titleSets, (std::vector<int>{1, 2}));

    DiscWalker disc(output);
    DiscWalker::MenuStop stop = disc.untilMenu();
    ASSERT_TRUE(stop.reached);
    ASSERT_EQ(stop.buttons, 4); // two videos, Play all, Audio
    // French is the second stream of the first video and the first of the other, so choice 2 must
    // give 1 and then 0. Going back to English must change the first video again.
    const struct {
        int choice;   // on the page: English, Français
        int video;    // the button of the video then played
        int expected; // its active audio stream
    } cases[] = {{2, 1, 1}, {2, 2, 0}, {1, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("choice " + std::to_string(c.choice) + ", video " + std::to_string(c.video));
        disc.press(4);
        stop = disc.untilMenu();
        ASSERT_TRUE(stop.reached);
        ASSERT_EQ(stop.buttons, 2);
        disc.press(c.choice);
        stop = disc.untilMenu();
        // The choice returns to the main page with the Audio button highlighted, so the video
        // buttons can be pressed straight away.
        EXPECT_EQ(stop.button, 4);
        disc.press(c.video);
        ASSERT_TRUE(disc.untilTitle());
        EXPECT_EQ(disc.activeAudio(), c.expected);
        // Lets the video run out, so that the next round starts on the menu, where press() finds
        // buttons.
        stop = disc.untilMenu();
        ASSERT_TRUE(stop.reached);
    }
}

TEST_F(MenuDisc, TheSubtitlesPageSetsTheLanguageForTheWholeDisc) {
    // Two videos, English and French subtitles: a title set each, one stream each.
    addVideos(2, 1);
    // addVideos() was called for its files alone. The list is emptied, and the videos are added
    // again once their subtitle files lie beside them.
    engine->reset();
    const char* languages[] = {"en", "fr"};
    for (int i = 1; i <= 2; ++i) {
        const std::string base = media.file("Clip " + std::to_string(i));
        // Gives "Clip 1.en.srt" and "Clip 2.fr.srt": the video's name followed by the language. It
        // is written before addMovie(), so it is there when the video is added.
        writeFile(base + "." + languages[i - 1] + ".srt",
                  "1\n00:00:00,000 --> 00:00:01,000\nWords\n");
        engine->addMovie(base + ".mp4");
    }
    engine->settings.videoFormat = 1;
    engine->settings.chapterMinutes = 0;
    const std::string output = media.file("subtitles");
    ASSERT_TRUE(convertTo(output)) << reports.text;
    const DvdInfo dvd = readDvd(output);
    // The languages differ, so each video has a title set of its own and its subtitles are stream
    // 0 there.
    EXPECT_EQ(dvd.titleSets, (std::vector<int>{1, 2})) << dvd.report;

    DiscWalker disc(output);
    DiscWalker::MenuStop stop = disc.untilMenu();
    ASSERT_TRUE(stop.reached);
    ASSERT_EQ(stop.buttons, 4); // two videos, Play all, Subtitles
    const std::uint32_t mainPage = stop.page;
    // French with the first video must show nothing: that set has English alone, and stream 0
    // would be the wrong language. The last case turns subtitles off for a video that has them.
    const struct {
        int choice;   // on the page: English, Français, Off
        int video;    // the button of the video then played
        int expected; // its active subtitle stream (-1: none shown)
    } cases[] = {{1, 1, 0}, {2, 2, 0}, {2, 1, -1}, {3, 2, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("choice " + std::to_string(c.choice) + ", video " + std::to_string(c.video));
        disc.press(4);
        stop = disc.untilMenu();
        ASSERT_TRUE(stop.reached);
        ASSERT_EQ(stop.buttons, 3);
        disc.press(c.choice);
        stop = disc.untilMenu();
        EXPECT_EQ(stop.page, mainPage);
        EXPECT_EQ(stop.button, 4);
        disc.press(c.video);
        ASSERT_TRUE(disc.untilTitle());
        // libdvdnav gives a stream that is not shown a negative number.
        if (c.expected < 0)
            EXPECT_LT(disc.activeSubtitle(), 0);
        else
            EXPECT_EQ(disc.activeSubtitle(), c.expected);
        stop = disc.untilMenu();
        ASSERT_TRUE(stop.reached);
    }
}

TEST_F(MenuDisc, OneVideoOrMenuOffPlaysAtOnceAndOverAgain) {
    addVideos(1, 1);
    const std::string single = media.file("single");
    ASSERT_TRUE(convertTo(single)) << reports.text;
    addVideos(2, 1);
    // The list holds Clip 1 from before, then Clip 1 and Clip 2 again. Taking out the first leaves
    // two different videos, enough for a menu if it were not switched off.
    engine->removeMovie(0);
    engine->settings.menu = false;
    const std::string off = media.file("off");
    ASSERT_TRUE(convertTo(off)) << reports.text;
    for (const std::string& folder : {single, off}) {
        SCOPED_TRACE(folder);
        // The title set must have no menu video of its own in either case.
        EXPECT_FALSE(fileExists(joinPath(folder, "VIDEO_TS/VTS_01_0.VOB")));
        DiscWalker disc(folder);
        // No button is pressed before, so the disc has to get to a video by itself.
        ASSERT_TRUE(disc.untilTitle());
        EXPECT_TRUE(disc.inTitle());
    }
}

} // namespace
