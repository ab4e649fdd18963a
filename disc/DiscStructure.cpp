#include "disc/DiscStructure.h"

#include "disc/MenuProject.h"

#include <algorithm>
#include <map>

namespace mavora {

namespace {

std::string number(std::size_t value) {
    return std::to_string(value);
}

std::string number(int value) {
    return std::to_string(value);
}

void addOnce(std::vector<std::string>& list, const std::string& value) {
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

std::string videoElement(const MenuFormat& format, bool wide) {
    return "<video format=\"" + std::string(format.pal ? "pal" : "ntsc") + "\" aspect=\"" +
           (wide ? "16:9\" widescreen=\"nopanscan" : "4:3") + "\"/>";
}

// A button's commands: what the button does, after noting where the menu is to come back.
std::string buttonCommands(const MenuCommand& command, std::size_t page, std::size_t button,
                           const DiscPlan& plan) {
    const std::string remember =
        "g2=" + number((button + 1) * 1024) + ";g3=" + number(page + 1) + ";";
    const auto title = [&](std::size_t video) {
        return "jump title " + number(plan.titles.at(video).discTitle);
    };
    const std::string showFirst = "g2=" + number(command.button * 1024) + ";g3=1;jump menu 2;";
    switch (command.action) {
    case MenuAction::playVideo:
        return "g1=1;" + remember + title(command.video) + ";";
    case MenuAction::playAll:
        return "g1=0;" + remember + title(0) + ";";
    case MenuAction::playScene:
        return "g1=1;" + remember + title(command.video) +
               (command.chapter > 1 ? " chapter " + number(command.chapter) : "") + ";";
    case MenuAction::showPage:
        return "g2=" + number(command.button * 1024) + ";g3=" + number(command.page + 1) +
               ";jump menu " + number(command.page + 2) + ";";
    case MenuAction::chooseAudio:
        return "g5=" + number(command.choice) + ";" + showFirst;
    case MenuAction::chooseSubtitle:
        return "g6=" + number(command.choice) + ";" + showFirst;
    }
    return {};
}

// The manager's menus: the first program chain (the remote's Title key, and where every
// title's end and every title set's menu come) only turns to the right page or title; the
// pages follow it.
std::string managerXml(const DiscPlan& plan, const MenuProject& menu) {
    std::string xml = "<vmgm><fpc>{g1=0;g2=1024;g3=1;g4=0;g5=0;g6=0;jump menu 1;}</fpc><menus>" +
                      videoElement(menu.format, menu.format.wide) + "<pgc entry=\"title\"><pre>";
    // Play all goes on in another title set through here.
    for (std::size_t video = 1; video < plan.titles.size(); ++video)
        if (plan.titles[video].titleSet != plan.titles[video - 1].titleSet)
            xml += "if (g4 eq " + number(video + 1) + ") jump title " +
                   number(plan.titles[video].discTitle) + ";";
    for (std::size_t page = 2; page <= menu.pages.size(); ++page)
        xml += "if (g3 eq " + number(page) + ") jump menu " + number(page + 1) + ";";
    xml += "jump menu 2;</pre></pgc>";
    const bool music = !menu.musicPath.empty();
    for (std::size_t p = 0; p < menu.pages.size(); ++p) {
        const MenuPageProject& page = menu.pages[p];
        xml += "<pgc><pre>button=g2;</pre><vob file=\"" + page.input + "\"" +
               (music ? "" : " pause=\"inf\"") + "/>";
        for (std::size_t b = 0; b < page.commands.size(); ++b)
            xml += "<button name=\"b" + number(b + 1) + "\">{" +
                   buttonCommands(page.commands[b], p, b, plan) + "}</button>";
        // With music the page plays it again and again; its buttons stay live throughout.
        xml += music ? "<post>jump cell 1;</post></pgc>" : "</pgc>";
    }
    return xml + "</menus></vmgm>";
}

// The stream choice made on the menu, set at the start of each title in the numbers of
// its own title set.
std::string streamChoices(const StreamAttributes& streams,
                          const std::vector<std::string>& audioLanguages,
                          const std::vector<std::string>& subtitleLanguages) {
    std::string xml;
    for (std::size_t k = 0; k < audioLanguages.size(); ++k)
        for (std::size_t j = 0; j < streams.audio.size(); ++j)
            if (streams.audio[j].language == audioLanguages[k]) {
                xml += "if (g5 eq " + number(k + 1) + ") audio=" + number(j) + ";";
                break;
            }
    if (subtitleLanguages.empty())
        return xml;
    xml += "if (g6 eq 1) subtitle=0;";
    for (std::size_t k = 0; k < subtitleLanguages.size(); ++k) {
        const auto& own = streams.subpictureLanguages;
        const auto found = std::find(own.begin(), own.end(), subtitleLanguages[k]);
        xml += "if (g6 eq " + number(k + 2) + ") subtitle=" +
               (found == own.end() ? std::string("0")
                                   : number(64 + static_cast<std::size_t>(found - own.begin()))) +
               ";";
    }
    return xml;
}

} // namespace

std::string titleSetKey(const StreamAttributes& streams) {
    std::string key = streams.wide ? "16:9" : "4:3";
    for (const AudioStreamAttributes& audio : streams.audio)
        key += "|a:" + audio.format + "/" + std::to_string(audio.channels) + "/" + audio.language;
    for (const std::string& language : streams.subpictureLanguages)
        key += "|s:" + language;
    return key;
}

DiscPlan planDisc(const std::vector<StreamAttributes>& videos) {
    DiscPlan plan;
    std::map<std::string, std::size_t> setOfKey;
    std::vector<std::size_t> setOf;
    for (std::size_t v = 0; v < videos.size(); ++v) {
        const auto [at, added] =
            setOfKey.try_emplace(titleSetKey(videos[v]), plan.titleSets.size());
        if (added) {
            plan.titleSets.emplace_back();
            plan.setStreams.push_back(videos[v]);
        }
        plan.titleSets[at->second].push_back(v);
        setOf.push_back(at->second);
    }
    // The disc numbers the titles set after set.
    std::vector<int> firstTitle(plan.titleSets.size(), 1);
    for (std::size_t s = 1; s < plan.titleSets.size(); ++s)
        firstTitle[s] = firstTitle[s - 1] + static_cast<int>(plan.titleSets[s - 1].size());
    plan.titles.resize(videos.size());
    for (std::size_t s = 0; s < plan.titleSets.size(); ++s)
        for (std::size_t k = 0; k < plan.titleSets[s].size(); ++k)
            plan.titles[plan.titleSets[s][k]] = {s, static_cast<int>(k) + 1,
                                                 firstTitle[s] + static_cast<int>(k)};
    return plan;
}

std::vector<std::string> discAudioLanguages(const DiscPlan& plan) {
    std::vector<std::string> languages;
    for (const StreamAttributes& streams : plan.setStreams)
        for (const AudioStreamAttributes& audio : streams.audio)
            addOnce(languages, audio.language);
    return languages;
}

std::vector<std::string> discSubtitleLanguages(const DiscPlan& plan) {
    std::vector<std::string> languages;
    for (const StreamAttributes& streams : plan.setStreams)
        for (const std::string& language : streams.subpictureLanguages)
            addOnce(languages, language);
    return languages;
}

std::string menuDiscDescription(const DiscPlan& plan, const std::vector<DiscVideo>& videos,
                                const MenuProject& menu) {
    // Jump pads let the manager's menu jump to a chapter of any title.
    std::string xml = "<dvdauthor jumppad=\"yes\">" + managerXml(plan, menu);
    // The titles follow only the choices the menu offers.
    const auto offers = [&](MenuAction action) {
        return std::any_of(menu.pages.begin(), menu.pages.end(), [&](const auto& page) {
            return std::any_of(page.commands.begin(), page.commands.end(),
                               [&](const auto& command) { return command.action == action; });
        });
    };
    const std::vector<std::string> audioLanguages =
        offers(MenuAction::chooseAudio) ? discAudioLanguages(plan) : std::vector<std::string>{};
    const std::vector<std::string> subtitleLanguages = offers(MenuAction::chooseSubtitle)
                                                           ? discSubtitleLanguages(plan)
                                                           : std::vector<std::string>{};
    for (std::size_t s = 0; s < plan.titleSets.size(); ++s) {
        const StreamAttributes& streams = plan.setStreams[s];
        // The remote's Menu key inside a title comes here and goes on to the manager's
        // menu, which shows the page the title was started from.
        xml += "<titleset><menus>" + videoElement(menu.format, menu.format.wide) +
               "<pgc entry=\"root\"><pre>jump vmgm menu entry title;</pre><vob file=\"" +
               menu.blankInputs.at(s) + "\"/></pgc></menus><titles>";
        // A 16:9 title carries no pan-and-scan vectors: a 4:3 television letterboxes it.
        if (streams.wide)
            xml += "<video widescreen=\"nopanscan\"/>";
        if (s < plan.setElements.size()) {
            xml += plan.setElements[s];
        } else {
            // Languages name the streams in their order: one without stands in its place.
            const bool named =
                std::any_of(streams.audio.begin(), streams.audio.end(),
                            [](const auto& audio) { return !audio.language.empty(); });
            for (const AudioStreamAttributes& audio : streams.audio)
                if (named)
                    xml += audio.language.empty() ? "<audio/>"
                                                  : "<audio lang=\"" + audio.language + "\"/>";
            for (const std::string& language : streams.subpictureLanguages)
                xml +=
                    language.empty() ? "<subpicture/>" : "<subpicture lang=\"" + language + "\"/>";
        }
        const std::string choices = streamChoices(streams, audioLanguages, subtitleLanguages);
        for (const std::size_t video : plan.titleSets[s]) {
            const DiscVideo& disc = videos.at(video);
            xml += (disc.palette.empty() ? "<pgc>" : "<pgc palette=\"" + disc.palette + "\">") +
                   "<pre>g4=0;" + choices + "</pre><vob file=\"" + disc.input + "\"" +
                   (disc.chapterList.empty() ? "" : " chapters=\"" + disc.chapterList + "\"") +
                   "/><post>";
            // At its end the menu comes back after a video played alone or the last one;
            // while all play in order, the next video follows.
            if (video + 1 >= plan.titles.size()) {
                xml += "call vmgm menu entry title;";
            } else if (plan.titles[video + 1].titleSet == s) {
                xml += "if (g1 eq 1) call vmgm menu entry title;jump title " +
                       number(plan.titles[video + 1].titleInSet) + ";";
            } else {
                xml += "if (g1 eq 0) g4=" + number(video + 2) + ";call vmgm menu entry title;";
            }
            xml += "</post></pgc>";
        }
        xml += "</titles></titleset>";
    }
    return xml + "</dvdauthor>";
}

} // namespace mavora
