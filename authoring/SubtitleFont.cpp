/*
 * Chooses an installed font for a piece of text by counting, through fontconfig, how many of its
 * distinct letters each font has. fontWithLetters does the search and subtitleFont wraps it with
 * the default family as both starting point and fallback. The letters are first reduced to a list
 * without repeats, which serves for the counts and for the report of missing ones. Searches run
 * one at a time under a mutex, and the caller's `drawable` is called while it is held, so that
 * callback must not start another search.
 */
#include "authoring/SubtitleFont.h"

#include <algorithm>
#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <mutex>

namespace mavora {

namespace {

// The letters of UTF-8 text, each once, in their order; blanks, control characters and
// invalid bytes are left out.
std::vector<char32_t> lettersOf(const std::string& text) {
    // The order of first appearance is kept because `missing` is reported in it. That each letter
    // occurs once matters too: fontWithLetters compares the list's size with a count of distinct
    // letters.
    std::vector<char32_t> letters;
    const auto* bytes = reinterpret_cast<const FcChar8*>(text.data());
    int left = static_cast<int>(text.size());
    while (left > 0) {
        FcChar32 letter = 0;
        const int length = FcUtf8ToUcs4(bytes, &letter, left);
        // An invalid byte is skipped alone, so decoding picks up again at the next one and the
        // rest of the text still counts.
        if (length <= 0) {
            ++bytes;
            --left;
            continue;
        }
        bytes += length;
        left -= length;
        if (letter <= 0x20 || (letter >= 0x7F && letter < 0xA0) || letter == 0xFEFF ||
            isInvisibleMark(letter))
            continue;
        if (std::find(letters.begin(), letters.end(), letter) == letters.end())
            letters.push_back(letter);
    }
    return letters;
}

// These deleters let unique_ptr release fontconfig's objects on every way out of the search;
// unique_ptr does not call them for a null pointer.
struct CharSetDeleter {
    void operator()(FcCharSet* set) const { FcCharSetDestroy(set); }
};
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

// fontconfig's set-up is not safe to run from two threads at once.
std::mutex fontconfigMutex;

} // namespace

// lettersOf leaves these out, so a font is not marked down for lacking a glyph that would not be
// seen.
bool isInvisibleMark(char32_t letter) {
    return (letter >= 0xFE00 && letter <= 0xFE0F) || letter == 0x200D || letter == 0x200C ||
           (letter >= 0xE0100 && letter <= 0xE01EF);
}

// The family is never empty here: text without visible letters, or a search that finds nothing,
// gives the default name with an empty `file`. `missing` still tells which letters it will lack.
SubtitleFont subtitleFont(const std::string& text,
                          const std::function<bool(const std::string& family)>& drawable) {
    SubtitleFont chosen = fontWithLetters(text, subtitleFontFamily, drawable);
    if (chosen.family.empty())
        chosen.family = subtitleFontFamily;
    return chosen;
}

// Takes the font with the highest count of needed letters. On a tie the earlier one in
// fontconfig's order stays: with counts 3, 3 and 5 for five letters, the first is held, the second
// passed over, the third taken and the search ended.
SubtitleFont fontWithLetters(const std::string& text, const std::string& patternText,
                             const std::function<bool(const std::string& family)>& drawable) {
    SubtitleFont chosen;
    const std::vector<char32_t> letters = lettersOf(text);
    if (letters.empty())
        return chosen;
    std::lock_guard lock(fontconfigMutex);
    if (!FcInit()) {
        // Without fontconfig no font can be vouched for, so every letter is reported missing and
        // the family stays empty.
        chosen.missing = letters;
        return chosen;
    }
    std::unique_ptr<FcCharSet, CharSetDeleter> needed(FcCharSetCreate());
    for (const char32_t letter : letters)
        FcCharSetAddChar(needed.get(), letter);
    // The fonts in the order fontconfig would fall back from the pattern's, its own first.
    std::unique_ptr<FcPattern, PatternDeleter> pattern(
        FcNameParse(reinterpret_cast<const FcChar8*>(patternText.c_str())));
    // Both substitutions must come before the sort: they fill in the configuration's aliases and
    // the default values that matching relies on.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // FcFalse asks for the full list, without trimming fonts that add no letters beyond the
    // earlier ones. A null result skips the loop below.
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts(
        FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    FcChar32 bestCount = 0;
    FcCharSet* bestSet = nullptr;
    std::string firstFamily;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        // Both pointers belong to the font set and are not freed here. bestSet is used after the
        // loop, so `fonts` must outlive it.
        FcCharSet* has = nullptr;
        FcChar8* family = nullptr;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch ||
            FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        const FcChar32 count = FcCharSetIntersectCount(needed.get(), has);
        const std::string name = reinterpret_cast<const char*>(family);
        if (firstFamily.empty())
            firstFamily = name;
        // Tried only when it would be chosen: a trial may cost a run of a program.
        if (count > bestCount && drawable && name != firstFamily && !drawable(name))
            continue;
        if (count > bestCount) {
            bestCount = count;
            bestSet = has;
            chosen.family = name;
            FcChar8* file = nullptr;
            chosen.file = FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch
                              ? reinterpret_cast<const char*>(file)
                              : std::string();
        }
        // No later font can beat a full count, so the search stops, which also saves further
        // trials.
        if (count == letters.size())
            break;
    }
    for (const char32_t letter : letters)
        if (!bestSet || !FcCharSetHasChar(bestSet, letter))
            chosen.missing.push_back(letter);
    return chosen;
}

std::string codePointsText(const std::vector<char32_t>& letters, size_t most) {
    std::string text;
    for (size_t i = 0; i < letters.size() && i < most; ++i) {
        // Room for "U+", eight hexadecimal digits and the closing zero. Shorter values are padded
        // to four digits, as in U+00E9.
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(letters[i]));
        if (!text.empty())
            text += ' ';
        text += code;
    }
    if (letters.size() > most)
        text += " ...";
    return text;
}

} // namespace mavora
