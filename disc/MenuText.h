#pragma once
// The names on the menu's buttons: the font that draws each of them, how wide a text is in
// it, and a name fitted to its button: whole on up to two lines at the menu's size, else
// smaller down to a size still read from a sofa, and only then shortened after a word, with
// "…". Widths are measured with FreeType in the font the drawing uses, so what is deemed to
// fit is drawn whole.

#include <cstddef>
#include <string>
#include <vector>

namespace mavora {

// The menu's own font (fonts-dejavu-core), and its narrow cut (fonts-dejavu-extra; empty when
// it is not installed), for a name too long for the first.
std::string menuFontPath();
std::string menuNarrowFontPath();

struct MenuFont {
    std::string file;              // the font file to draw with
    std::vector<char32_t> missing; // letters that no installed font has, in their order
};
// The font for UTF-8 `text`: ours when it has every letter, else the installed font that has
// them (or the most).
MenuFont menuFontFor(const std::string& text);

// The text as it is drawn: control characters as blanks, runs of blanks as one, no blank at
// either end, the invisible marks of emoji sequences left out.
std::string menuDisplayText(const std::string& text);

// How wide UTF-8 `text` is drawn in `fontFile` (empty: ours) at `fontSize` pixels, a little
// generous.
int menuTextWidth(const std::string& text, int fontSize, const std::string& fontFile = {});

struct FittedLabel {
    std::vector<std::string> lines;
    int fontSize = 0;
    bool shortened = false;
    // The lines joined by blanks.
    std::string text() const;
};

// `text` in at most `maxLines` lines of `width` pixels: whole at `fontSize`; else whole at a
// smaller size, down to `floorSize` (breaking inside a word only when a word alone is wider
// than a line); else shortened after the last word that fits, with "…".
FittedLabel fitMenuLabel(const std::string& text, int width, int fontSize, int floorSize,
                         std::size_t maxLines, const std::string& fontFile = {});

// One line: the text, or as many of its first words as fit with "…".
std::string shortenToFit(const std::string& text, int width, int fontSize,
                         const std::string& fontFile = {});

// Shortened labels that read alike though their names differ are told apart: each keeps the
// end of its name after the "…" ("Vacances en… jour 2"), or, when their ends are alike too,
// a number. `names[i]` is the name of `labels[i]`, drawn in `fontFiles[i]`.
void keepLabelsApart(std::vector<FittedLabel>& labels, const std::vector<std::string>& names,
                     int width, std::size_t maxLines, const std::vector<std::string>& fontFiles);

} // namespace mavora
