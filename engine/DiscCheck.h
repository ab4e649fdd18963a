#pragma once
// The checks before a burn: is a usable DVD in the chosen writer, does the folder exist, and
// does it fit on the medium. They talk to the user only through the two dialog functions,
// so the wizard shows message boxes and the command line prints.

#include "authoring/EncoderParameters.h"
#include <cstdint>
#include <functional>
#include <string>

namespace mavora {

class Mavora;

// One message box: text, caption and the Windows-style flags (icon and buttons).
struct DiscMessage {
    std::string text;
    std::string caption;
    unsigned flags = 0;
};

inline constexpr unsigned iconError = 0x10;
inline constexpr unsigned iconQuestion = 0x20;
inline constexpr unsigned iconWarning = 0x30;
inline constexpr unsigned okCancel = 0x01;
// Cancel, the second button, is the default: for every question whose OK removes something.
inline constexpr unsigned defaultCancel = 0x100;

DiscMessage wrongMediumMessage(const std::string& type);
DiscMessage insertDiscMessage();
DiscMessage eraseDiscQuestion();
DiscMessage insertDiscQuestion();
DiscMessage missingFolderMessage();
DiscMessage folderTooBigMessage();
inline constexpr const char* replaceFolderCaption = "Replace DVD folder.";
// Asked before the existing DVD folder `folder` of the compilation is replaced.
DiscMessage replaceFolderQuestion(const std::string& folder);
DiscMessage folderNotRemovedMessage(const std::string& folder, const std::string& reason);

// The videos of `totalSeconds` need `neededBytes` on a disc of `capacityBytes`: by how
// much they are over, and what to do. `audioBits`: their kept sound's bits/s, averaged.
DiscMessage compilationTooBigMessage(double totalSeconds, std::int64_t neededBytes,
                                     std::int64_t capacityBytes,
                                     std::int64_t audioBits = defaultAudioBitRate);

struct DiscDialogs {
    // An error or warning box: only OK.
    std::function<void(const DiscMessage&)> tell;
    // An OK/Cancel question: true for OK.
    std::function<bool(const DiscMessage&)> ask;
};

// True when the writer at burnerIndex holds a blank DVD, or a written one that the user
// agrees to erase. Refusals are told through the dialogs (at most one box, except that an
// unerasable written disc may be asked about again after the user inserted another).
bool checkDisc(Mavora& engine, const DiscDialogs& dialogs);

// True when the conversion of the list, at the rates the run will use, fits on a DVD: a
// single-layer one, or the larger disc in the chosen writer when burning follows. Told
// through the dialogs, before anything has started, when it does not.
bool checkCompilationFits(Mavora& engine, const DiscDialogs& dialogs, bool burn);

// The checks of a burn-only start, in order: the output folder exists, the disc is usable,
// the folder fits on the medium (a size equal to the capacity fits).
bool checkBurnStart(Mavora& engine, const DiscDialogs& dialogs);

} // namespace mavora
