#pragma once
// Draws the menu's pages in a run: for each page the system's ffmpeg draws the still and
// its silent sound as a DVD stream, spumux lays the buttons' highlight over it, and the
// result goes into the page's relay, which holds it until the authoring program reads it.
// It starts with the run, so the pages are ready before the authoring program asks.

#include "authoring/ILProcessChain.h"
#include "authoring/MenuProject.h"

#include <memory>
#include <string>
#include <vector>

namespace mavora {

class ILPipe;

class MenuProcess : public ILDVDProcess {
public:
    ~MenuProcess() override;
    // Draws the pages one after the other on a thread of its own; returns at once.
    void start();

    const MenuProject* menu = nullptr;
    ILConverter* converter = nullptr;
    std::vector<std::shared_ptr<ILPipe>> relays; // one per page
    std::vector<MoviePicture> pictures;          // one per video of the list
    std::string folder;                          // the run's private folder for its files
    std::string temporaryFolder;                 // the folder it is in, named when full
    std::string spumux;                          // the multiplexer's path

private:
    void drawPages();
    // Draws one page into its relay; the reason when it failed.
    std::string drawPage(std::size_t page);
};

} // namespace mavora
