#pragma once
// Draws the menu's pages in a run: for each page the system's ffmpeg draws the page (a still with
// silence, or with the menu's music) as a DVD stream, spumux lays the buttons' highlight over it,
// and the result goes into the page's relay, which holds it until the authoring program reads it.
// It starts with the run, so the pages are ready before the authoring program asks.

#include "authoring/ILProcessChain.h"
#include "disc/MenuProject.h"

#include <memory>
#include <string>
#include <vector>

namespace mavora {

class ILPipe;

// Why the menu cannot use the file as its background picture (`picture`) or its music: it
// is missing or not a regular file, or the system's ffmpeg decodes no picture (no sound)
// from it; empty when it can.
std::string menuMediaProblem(const std::string& path, bool picture);

// Draws the black still that every title set's own menu shows for no time at all (it hands
// over to the manager's menu) into the file `path`, with the system's ffmpeg; the reason
// when it could not.
std::string drawMenuBlank(const MenuFormat& format, const std::string& path);

class MenuProcess : public ILDVDProcess {
public:
    ~MenuProcess() override;
    // Draws the pages one after the other on a thread of its own; returns at once.
    void start();

    const MenuProject* menu = nullptr;
    ILConverter* converter = nullptr;
    std::vector<std::shared_ptr<ILPipe>> relays; // one per page
    std::string folder;                          // the run's private folder for its files
    std::string temporaryFolder;                 // the folder it is in, named when full
    std::string spumux;                          // the multiplexer's path

private:
    void drawPages();
    // Draws one page into its relay; the reason when it failed.
    std::string drawPage(std::size_t page);
};

} // namespace mavora
