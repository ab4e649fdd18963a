/*
 * Takes a command-line run from the choice of a writer to the burned disc. The options fill a
 * BurnChoice, chooseWriter turns it into engine settings, and prepareAndBurn prepares the disc and
 * then burns it. The engine reports through callbacks that only post work to a queue; the calling
 * thread carries it out while it waits, so the terminal and the result are touched in one place.
 * Each phase ends when the engine's finish callback stops that queue.
 */
#include "cli/BurnRun.h"
#include "cli/StopSignals.h"

#include "burning/ImageFile.h"
#include "burning/ToolCommands.h"
#include "cli/MainThreadQueue.h"
#include "cli/Terminal.h"
#include "engine/BurnLines.h"
#include "engine/Compilation.h"
#include "engine/DiscCheck.h"
#include "engine/Mavora.h"
#include "engine/MessageFilters.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace mavora::cli {

namespace {

void printRefusal(const DiscMessage& message) {
    std::fprintf(stderr, "mavora-cli: %s\n", message.text.c_str());
}

// At most six digits are taken, so the number stays within 999999 and atoi cannot overflow. Signs,
// blanks and 0 are refused; "0" has by then been stored in `speed`, so the return value must be
// looked at.
bool readSpeed(const std::string& text, int& speed) {
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    speed = std::atoi(text.c_str());
    return speed > 0;
}

} // namespace

DiscDialogs commandLineDialogs(Mavora& engine, bool force) {
    return {printRefusal, [&engine, force](const DiscMessage& question) {
                // The question is known by its full text, so it has to come from eraseDiscQuestion
                // on both sides. It is printed to show what is being agreed to.
                if (question.text == eraseDiscQuestion().text) {
                    std::printf("%s\n", question.text.c_str());
                    return true;
                }
                if (question.caption == replaceFolderCaption) {
                    if (force)
                        return true;
                    std::fprintf(stderr,
                                 "mavora-cli: %s exists already; use --force to replace it.\n",
                                 engine.outputFolder().c_str());
                    return false;
                }
                // A question not known here is shown like a refusal and answered with no, so a new
                // one added to the engine stops the run until it gets a case of its own.
                printRefusal(question);
                return false;
            }};
}

// The entries hold references to the fields of `choice`, so it must live as long as the table is
// used.
OptionTable burnOptions(BurnChoice& choice) {
    return {
        textOption("--device", choice.device),
        textOption("--iso", choice.iso),
        {"--speed", true,
         [&choice](const std::string& value) -> std::optional<int> {
             if (!readSpeed(value, choice.speed))
                 return usageError("--speed needs a positive whole number, not '" + value + "'");
             return std::nullopt;
         }},
        textOption("--label", choice.label),
        flagOption("--eject", choice.eject),
    };
}

std::optional<int> checkBurnChoice(const BurnChoice& choice) {
    // Checked before anything starts: the image builder would refuse it only at the end.
    if (const std::string problem = discLabelProblem(choice.label); !problem.empty())
        return usageError("--label: " + problem);
    if (!choice.device.empty() && !choice.iso.empty())
        return usageError("--device and --iso cannot be used together");
    return std::nullopt;
}

int chooseWriter(Mavora& engine, const BurnChoice& choice) {
    // Both programs are needed; find out before a disc is touched.
    for (const auto& [program, role] :
         {std::pair{"cdrecord", "disc writer"}, std::pair{"mkisofs", "image builder"}}) {
        const std::string path = toolPath(engine.toolsFolder(), program);
        if (access(path.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "mavora-cli: The %s cannot be started: %s\n", role, path.c_str());
            return 1;
        }
    }
    std::string address = choice.device;
    if (!choice.iso.empty()) {
        // The path is made absolute first, so the check and the engine mean the same file whatever
        // the working folder is later.
        const std::string image = absolutePath(choice.iso);
        if (fileExists(image)) {
            std::fprintf(stderr,
                         "mavora-cli: %s exists already; remove it or choose another name\n",
                         image.c_str());
            return 1;
        }
        // The engine hands the file to the disc image writer's runs.
        engine.setImageFile(image);
        // From here on --iso is an ordinary choice by address, found in the list below like a real
        // drive.
        address = imageWriterAddress;
    }
    engine.cdRecord.discover();
    // libburn's pseudo-drive on a file is no scanned writer: it is listed on demand.
    if (isStdioAddress(address)) {
        // The 6 is the length of "stdio:". The address is put together again with the absolute
        // path, and this same text is what the search through the burners has to match.
        const std::string file = absolutePath(address.substr(6));
        address = "stdio:" + file;
        if (!isDirectory(directoryPart(file))) {
            std::fprintf(stderr, "mavora-cli: The folder of %s does not exist\n", file.c_str());
            return 1;
        }
        struct stat facts {};
        // A file that does not exist passes, since stat fails for it; one that exists has to be a
        // regular file of 0 bytes.
        if (stat(file.c_str(), &facts) == 0 && (!S_ISREG(facts.st_mode) || facts.st_size != 0)) {
            std::fprintf(stderr,
                         "mavora-cli: %s is no new or empty file; a stdio: drive writes only "
                         "into one\n",
                         file.c_str());
            return 1;
        }
        if (!engine.cdRecord.addStdioDrive(address)) {
            std::fprintf(stderr, "mavora-cli: --device stdio: needs a file name\n");
            return 1;
        }
    }
    const auto& burners = engine.cdRecord.burners;
    if (burners.empty()) {
        std::fprintf(stderr, "mavora-cli: No DVD writer was found.\n");
        return 1;
    }
    // An address that was asked for must be found, or the run ends. Without one the stored index
    // is kept if it still fits the list, and otherwise the first writer is taken: index 3 with two
    // writers becomes 0.
    if (!address.empty()) {
        int index = -1;
        for (size_t i = 0; i < burners.size(); ++i)
            if (burners[i].address == address)
                index = static_cast<int>(i);
        if (index < 0) {
            std::fprintf(stderr, "mavora-cli: No DVD writer at %s (see 'mavora-cli devices').\n",
                         address.c_str());
            return 1;
        }
        engine.settings.burnerIndex = index;
    } else if (engine.settings.burnerIndex < 0 ||
               static_cast<size_t>(engine.settings.burnerIndex) >= burners.size()) {
        engine.settings.burnerIndex = 0;
    }
    const ILBurner& drive = burners[static_cast<size_t>(engine.settings.burnerIndex)];
    // The first listed speed stands for the fastest; 0 is set when the drive lists none.
    engine.settings.burnerSpeed =
        choice.speed > 0 ? choice.speed : (drive.speeds.empty() ? 0 : drive.speeds.front().speed);
    engine.setDiscLabel(choice.label);
    std::printf("Writer: %s (%s)\n", drive.displayName.c_str(), drive.address.c_str());
    return 0;
}

int prepareAndBurn(Mavora& engine, const BurnChoice& choice, bool burnOnly) {
    // After a conversion the disc was checked before it began, as the wizard does.
    if (burnOnly && !engine.prepareBurn(commandLineDialogs(engine, false)))
        return 1;
    MainThreadQueue mainThread;
    Terminal terminal;
    int ok = 0;
    std::string reason;
    // Serves both phases, the preparation and the burn. Result and text are copied into the posted
    // work because the engine's arguments are gone by the time it runs; stop comes last, after
    // both values are set.
    const auto finish = [&](int result, const std::string& text) {
        mainThread.post([&, result, text] {
            terminal.finishProgress();
            ok = result;
            reason = text;
            mainThread.stop();
        });
    };

    engine.onDiscLine = [&](std::string line) {
        mainThread.post([&, line] {
            // A line the filter gives nothing for is dropped; otherwise the log and the terminal
            // may get different wordings of it.
            if (const auto filtered = filterDiscLine(line)) {
                engine.log.write(filtered->logged);
                terminal.runLine(filtered->shown);
            }
        });
    };
    engine.onDiscReady = finish;
    {
        // The block bounds the time in which the stop signals are held back; it ends once the
        // preparation has reported.
        const DiscWorkUnderway discWork; // a blanking stopped half way spoils the disc
        engine.prepareDisc();
        mainThread.runUntilStopped();
    }
    if (!ok) {
        // The callbacks refer to variables of this function, so the runs that may call them must
        // be over before it returns.
        ILCommandLineProcess::waitForThreadedRuns();
        std::fprintf(stderr, "mavora-cli: The disc could not be prepared%s\n",
                     reason.empty() ? "." : (": " + reason).c_str());
        return 1;
    }

    engine.onBurnLine = [&](std::string line) {
        mainThread.post([&, line] {
            // Progress and fixating lines only move the bar; message lines alone go to the log and
            // the list, and other kinds are passed over.
            const BurnLineEffect effect = burnLineEffect(line, 100);
            if (effect.kind == BurnLineEffect::progress)
                terminal.progress(effect.barPosition, "Burning...");
            else if (effect.kind == BurnLineEffect::fixating)
                terminal.progress(effect.barPosition, "Fixating...");
            else if (effect.kind == BurnLineEffect::message) {
                engine.log.write(line);
                terminal.runLine(line);
            }
        });
    };
    // `ok` still holds the preparation's success here, but the queue runs on until finish has set
    // it anew.
    engine.onBurnFinished = finish;
    // Until the image reaches the writer a stop signal stops the burn; after that the disc
    // is being written and the burn runs to its end.
    std::atomic<bool> stopped{false};
    {
        const BurnStopWindow stopWindow([&engine] { return engine.burnWriting(); },
                                        [&engine, &stopped] {
                                            // The flag is set before the burn is stopped, so that
                                            // the failure that follows can be told from a real
                                            // one.
                                            stopped = true;
                                            engine.stopBurn();
                                        });
        engine.burn();
        if (stopped)
            engine.stopBurn(); // the signal came before the burn's programs ran
        mainThread.runUntilStopped();
    }
    // The runners may still be on their way out, holding our callbacks.
    ILCommandLineProcess::waitForThreadedRuns();
    if (!ok) {
        terminal.message("Operations failed.");
        engine.log.write(reason);
        std::fprintf(stderr, "mavora-cli: The burn failed%s\n",
                     reason.empty() ? "." : (": " + reason).c_str());
        // 130 is the shell's usual status for a program ended by Ctrl-C (128 + 2). It is given
        // only when the burn did not succeed; a burn that finished in spite of the signal still
        // returns 0.
        return stopped ? 130 : 1;
    }
    // Reached only after success, so a failed disc stays in the drive. The tray does not change
    // the exit status.
    if (choice.eject) {
        ILBurner drive;
        if (engine.chosenBurner(drive))
            engine.cdRecord.ejectDisc(drive);
    }
    terminal.message("Birn finished");
    return 0;
}

} // namespace mavora::cli
