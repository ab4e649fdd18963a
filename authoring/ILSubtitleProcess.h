#pragma once
// The subtitle stage of one video: spumux reads the encoder's stream from a FIFO, draws the
// subtitles into it as a DVD subtitle stream and writes it on into the video's relay, from
// which the authoring program reads. Its description and the subtitle text reach it
// through two further FIFOs, so nothing is written to disk.

#include "authoring/ILProcessChain.h"
#include "process/ILPipe.h"

#include <memory>
#include <string>
#include <thread>

namespace mavora {

class ILSubtitleProcess : public ILDVDProcess {
public:
    explicit ILSubtitleProcess(const PipeFolder& folder);
    ~ILSubtitleProcess() override;

    // Waits for the relay's reader, then for the encoder, then runs `commandLine` +
    // " " + `arguments` (spumux and its options; `control` is its description's name).
    void start();
    void kill() override;

    const ILDVDAuthorMovie* movie = nullptr;
    ILConverter* converter = nullptr;
    std::shared_ptr<ILPipe> pipe;      // the relay to the authoring program
    std::shared_ptr<ILPipeIn> encoded; // the FIFO that the encoder writes into
    // Set for a stage that another stage follows: the FIFO that the next one reads, written
    // in place of the relay (which the last stage alone ends).
    std::shared_ptr<ILPipeIn> output;
    ILPipeInOut control;   // spumux reads its description here
    ILPipeInOut subtitles; // and the subtitle text here
    std::string controlText;
    std::string subtitleText;
    std::string subtitleName; // the subtitle file's name, for messages

private:
    void multiplex();
    void feed();

    std::thread feeder_;
};

} // namespace mavora
