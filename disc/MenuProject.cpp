#include "disc/MenuProject.h"

#include <algorithm>

namespace mavora {

namespace {

std::string number(std::size_t value) {
    return std::to_string(value);
}

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        parts.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return parts;
}

} // namespace

std::vector<int> firstChapters(const std::vector<std::string>& chapterLists, size_t videos) {
    std::vector<int> first;
    int next = 1;
    for (size_t i = 0; i < videos; ++i) {
        first.push_back(next);
        next += i < chapterLists.size() && !chapterLists[i].empty()
                    ? static_cast<int>(split(chapterLists[i]).size())
                    : 1;
    }
    return first;
}

std::vector<VideoPlace> videoPlaces(const std::vector<std::string>& chapterLists,
                                    const std::vector<size_t>& titleStarts, size_t videos) {
    std::vector<VideoPlace> places;
    const std::vector<int> chapters = firstChapters(chapterLists, videos);
    size_t title = 0;
    for (size_t i = 0; i < videos; ++i) {
        while (title + 1 < titleStarts.size() && titleStarts[title + 1] <= i)
            ++title;
        const size_t first = title < titleStarts.size() ? titleStarts[title] : 0;
        places.push_back({static_cast<int>(title + 1), chapters[i] - chapters[first] + 1});
    }
    return places;
}

std::string menuManagerXml() {
    return "<vmgm><fpc>{g1=0;g2=1024;g3=1;jump titleset 1 menu entry root;}</fpc>"
           "<menus><pgc entry=\"title\"><pre>jump titleset 1 menu entry root;</pre></pgc>"
           "</menus></vmgm>";
}

std::string menuPagesXml(const MenuProject& menu, const std::vector<VideoPlace>& videoPlaces) {
    const MenuFormat& format = menu.layout.format;
    std::string xml = "<menus><video format=\"" + std::string(format.pal ? "pal" : "ntsc") +
                      "\" aspect=\"" + (format.wide ? "16:9\" widescreen=\"nopanscan" : "4:3") +
                      "\"/>";
    const size_t pages = menu.layout.pages.size();
    for (size_t p = 0; p < pages; ++p) {
        const size_t pageNumber = p + 1;
        xml += p == 0 ? "<pgc entry=\"root\"><pre>" : "<pgc><pre>";
        // The root menu turns to the page of the last button pressed.
        if (p == 0)
            for (size_t other = 2; other <= pages; ++other)
                xml += "if (g3 eq " + number(other) + ") jump menu " + number(other) + ";";
        xml += "button=g2;</pre><vob file=\"" + menu.pageInputs.at(p) + "\" pause=\"inf\"/>";
        const auto& buttons = menu.layout.pages[p].buttons;
        for (size_t b = 0; b < buttons.size(); ++b) {
            const MenuButton& button = buttons[b];
            const std::string remember =
                "g2=" + number((b + 1) * 1024) + ";g3=" + number(pageNumber) + ";";
            std::string command;
            switch (button.kind) {
            case MenuButtonKind::video: {
                const VideoPlace& place = videoPlaces.at(button.video);
                command = "g1=1;" + remember + "jump title " + number(place.title) + " chapter " +
                          number(place.chapter) + ";";
            } break;
            case MenuButtonKind::playAll:
                command = "g1=0;" + remember + "jump title 1 chapter 1;";
                break;
            case MenuButtonKind::previous:
                command = "g2=1024;g3=" + number(pageNumber - 1) + ";jump menu " +
                          number(pageNumber - 1) + ";";
                break;
            case MenuButtonKind::next:
                command = "g2=1024;g3=" + number(pageNumber + 1) + ";jump menu " +
                          number(pageNumber + 1) + ";";
                break;
            }
            xml += "<button name=\"b" + number(b + 1) + "\">{" + command + "}</button>";
        }
        xml += "</pgc>";
    }
    return xml + "</menus>";
}

std::string menuVideoVobXml(const std::string& input, const std::string& chapterList) {
    std::string xml = "<vob file=\"" + input + "\">";
    const std::vector<std::string> starts = split(chapterList.empty() ? "0" : chapterList);
    for (size_t i = 0; i < starts.size(); ++i) {
        // A cell without an end runs to the end of the video: each but the last ends where
        // the next begins.
        xml += "<cell start=\"" + starts[i] + "\"" +
               (i + 1 < starts.size() ? " end=\"" + starts[i + 1] + "\"" : "") + " chapter=\"1\"";
        // One instruction: a cell command may not be longer.
        xml += i + 1 == starts.size() ? ">if (g1 eq 1) jump pgc tail;</cell>" : "/>";
    }
    return xml + "</vob>";
}

std::string menuTitleEndXml(size_t title, size_t titles) {
    if (title + 1 >= titles)
        return "<post>call menu entry root;</post>";
    return "<post>if (g1 eq 1) call menu entry root; jump title " + number(title + 2) + ";</post>";
}

} // namespace mavora
