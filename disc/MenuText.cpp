#include "disc/MenuText.h"

#include "authoring/SubtitleFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace mavora {

namespace {

constexpr const char* ourFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* ourFontPattern = "DejaVu Sans:bold";
const std::string ellipsis = "\xe2\x80\xa6";

// The UTF-8 text's characters with the byte each starts at.
std::vector<std::pair<char32_t, size_t>> characters(const std::string& text) {
    std::vector<std::pair<char32_t, size_t>> result;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const size_t length = byte < 0x80    ? 1
                              : byte >= 0xf0 ? 4
                              : byte >= 0xe0 ? 3
                              : byte >= 0xc0 ? 2
                                             : 1;
        char32_t c = length == 1 ? byte : byte & (0x3f >> (length - 1));
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        result.emplace_back(c, i);
        i += length;
    }
    return result;
}

// When FreeType cannot open the font: the advance of a character of DejaVu Sans Bold in
// hundredths of the size, rounded up, taken wide for the letters of other alphabets.
int estimatedAdvance(char32_t c) {
    static const std::u32string narrow = U" !'.,:;Iijl|";
    static const std::u32string slim = U"()-/[]frt";
    static const std::u32string wide = U"MWmw@%\u2026";
    if (narrow.find(c) != std::u32string::npos)
        return 38;
    if (slim.find(c) != std::u32string::npos)
        return 52;
    if (wide.find(c) != std::u32string::npos)
        return 104;
    if (c >= U'A' && c <= U'Z')
        return 80;
    if (c < 0x80)
        return 71;
    return c >= 0x1100 ? 120 : 84;
}

// FreeType's faces of the fonts measured so far, kept for the program's life: a menu measures
// many texts in few fonts.
class FaceCache {
public:
    ~FaceCache() {
        for (auto& [file, face] : faces_)
            if (face)
                FT_Done_Face(face);
        if (library_)
            FT_Done_FreeType(library_);
    }

    // The width the system encoder's text filter gives the text: the whole advances of its
    // glyphs with their kerning; nothing when the font cannot be read.
    std::optional<long> width(const std::string& text, int size, const std::string& file) {
        std::lock_guard lock(mutex_);
        FT_Face face = this->face(file);
        if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0)
            return std::nullopt;
        long x = 0;
        long overshoot = 0;
        FT_UInt previous = 0;
        for (const auto& [c, at] : characters(text)) {
            const FT_UInt index = FT_Get_Char_Index(face, c);
            if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
                continue;
            if (previous && index && FT_HAS_KERNING(face)) {
                FT_Vector delta{};
                FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta);
                x += delta.x >> 6;
            }
            const long advance = face->glyph->advance.x >> 6;
            // A glyph that reaches beyond its advance (an italic end, a wide emoji).
            const long reach =
                (face->glyph->metrics.horiBearingX + face->glyph->metrics.width) >> 6;
            overshoot = std::max(0L, reach - advance);
            x += advance;
            previous = index;
        }
        return x + overshoot;
    }

private:
    FT_Face face(const std::string& file) {
        if (!library_ && FT_Init_FreeType(&library_) != 0)
            library_ = nullptr;
        if (!library_)
            return nullptr;
        const auto found = faces_.find(file);
        if (found != faces_.end())
            return found->second;
        FT_Face face = nullptr;
        if (FT_New_Face(library_, file.c_str(), 0, &face) != 0)
            face = nullptr;
        faces_[file] = face;
        return face;
    }

    std::mutex mutex_;
    FT_Library library_ = nullptr;
    std::map<std::string, FT_Face> faces_;
};

FaceCache& faces() {
    static FaceCache cache;
    return cache;
}

bool isBlank(char32_t c) {
    return c == U' ';
}

// Letters after which a line may break with no blank: each one of Chinese, Japanese and
// Korean writing, and the joiners inside file names.
bool breaksAfter(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF) || c == U'-' || c == U'_' || c == U'/' || c == U'.';
}

// A piece of text that a line may end after; `blank` when a blank stands before it.
struct Piece {
    std::string text;
    bool blank = false;
};

// The pieces of display text, breaking after words and the letters above or, `everyLetter`,
// after any letter.
std::vector<Piece> piecesOf(const std::string& text, bool everyLetter) {
    std::vector<Piece> pieces;
    bool blank = false;
    bool open = false;
    const auto chars = characters(text);
    for (size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i].first;
        const size_t end = i + 1 < chars.size() ? chars[i + 1].second : text.size();
        if (isBlank(c)) {
            blank = true;
            open = false;
            continue;
        }
        if (!open) {
            pieces.push_back({{}, blank});
            blank = false;
            open = true;
        }
        pieces.back().text += text.substr(chars[i].second, end - chars[i].second);
        if (everyLetter || breaksAfter(c))
            open = false;
    }
    return pieces;
}

std::string joined(const std::vector<Piece>& pieces, size_t from, size_t to) {
    std::string line;
    for (size_t i = from; i < to; ++i)
        line += (i > from && pieces[i].blank ? " " : "") + pieces[i].text;
    return line;
}

// The widest of `lines`.
int widestOf(const std::vector<std::string>& lines, int size, const std::string& font) {
    int widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, menuTextWidth(line, size, font));
    return widest;
}

// The pieces from `from` whole in at most `maxLines` lines, broken at a blank where one
// serves, the lines as even as can be (the widest as narrow as it can be).
std::optional<std::vector<std::string>> wrapFrom(const std::vector<Piece>& pieces, size_t from,
                                                 int width, int size, size_t maxLines,
                                                 const std::string& font) {
    const std::string all = joined(pieces, from, pieces.size());
    if (menuTextWidth(all, size, font) <= width)
        return std::vector<std::string>{all};
    if (maxLines < 2)
        return std::nullopt;
    std::optional<std::vector<std::string>> best;
    for (const bool atBlank : {true, false}) {
        int bestWidth = 0;
        for (size_t split = from + 1; split < pieces.size(); ++split) {
            const std::string first = joined(pieces, from, split);
            const int firstWidth = menuTextWidth(first, size, font);
            if (firstWidth > width)
                break; // longer first lines only grow
            if (pieces[split].blank != atBlank)
                continue;
            auto rest = wrapFrom(pieces, split, width, size, maxLines - 1, font);
            if (!rest)
                continue;
            const int widest = std::max(firstWidth, widestOf(*rest, size, font));
            if (!best || widest < bestWidth) {
                rest->insert(rest->begin(), first);
                best = std::move(rest);
                bestWidth = widest;
            }
        }
        if (best)
            return best;
    }
    return best;
}

std::optional<std::vector<std::string>> wrapWhole(const std::vector<Piece>& pieces, int width,
                                                  int size, size_t maxLines,
                                                  const std::string& font) {
    return wrapFrom(pieces, 0, width, size, maxLines, font);
}

// The longest start of `pieces` from `from` that fits on one line with `tail` after it (at
// least one letter); returns where it ends.
size_t longestStart(const std::vector<Piece>& pieces, size_t from, const std::string& tail,
                    int width, int size, const std::string& font) {
    size_t end = from;
    while (end < pieces.size() &&
           menuTextWidth(joined(pieces, from, end + 1) + tail, size, font) <= width)
        ++end;
    return end;
}

// The pieces cut after the last that fits, `mark` at the end of the last line, in `maxLines`
// lines; nothing when they fit whole (unless `cutBefore`: words were left out after them
// already) or the mark finds no room.
std::optional<std::vector<std::string>> cutLines(std::vector<Piece> pieces, const std::string& mark,
                                                 int width, int size, size_t maxLines,
                                                 const std::string& font, bool cutBefore = false) {
    std::vector<std::string> lines;
    bool marked = false;
    size_t from = 0;
    for (size_t line = 0; line < maxLines && from < pieces.size(); ++line) {
        const bool last = line + 1 == maxLines;
        const size_t fits = longestStart(pieces, from, last ? mark : "", width, size, font);
        if (fits == from) {
            // A word wider than the line: it is broken after its last letter that fits.
            std::vector<Piece> letters = piecesOf(pieces[from].text, true);
            letters.front().blank = false;
            const size_t fitting = longestStart(letters, 0, last ? mark : "", width, size, font);
            const std::string head = joined(letters, 0, fitting);
            lines.push_back(head + (last ? mark : ""));
            marked = marked || last;
            pieces[from].text.erase(0, head.size());
            if (pieces[from].text.empty())
                ++from;
            continue;
        }
        std::string shown = joined(pieces, from, fits);
        from = fits;
        if (last && from < pieces.size()) {
            // No opening bracket or comma just before the mark.
            while (!shown.empty() &&
                   std::string(" ,;:([{-").find(shown.back()) != std::string::npos)
                shown.pop_back();
            shown += mark;
            marked = true;
        }
        lines.push_back(shown);
    }
    if (!marked && cutBefore && !lines.empty() &&
        menuTextWidth(lines.back() + mark, size, font) <= width) {
        lines.back() += mark;
        marked = true;
    }
    if (!marked)
        return std::nullopt;
    return lines;
}

// The text cut after its last word that fits, "…" at its end, in `maxLines` lines; a short
// last word ("1", "(2019)") stays after the mark, as names often differ there.
std::vector<std::string> shortened(const std::string& text, int width, int size, size_t maxLines,
                                   const std::string& font) {
    std::vector<Piece> pieces = piecesOf(text, false);
    if (pieces.size() >= 3 && pieces.back().blank && characters(pieces.back().text).size() <= 8 &&
        menuTextWidth(ellipsis + " " + pieces.back().text, size, font) * 3 <= width) {
        const std::string mark = ellipsis + " " + pieces.back().text;
        // The start loses words until the mark and the end fit after it.
        for (std::vector<Piece> start(pieces.begin(), pieces.end() - 1); start.size() > 1;
             start.pop_back())
            if (auto lines = cutLines(start, mark, width, size, maxLines, font,
                                      start.size() + 1 < pieces.size()))
                return *lines;
    }
    if (auto lines = cutLines(pieces, ellipsis, width, size, maxLines, font))
        return *lines;
    return {ellipsis};
}

// The pieces of display text, broken inside a word only where the word alone is wider than
// a line at `size`: a name whose words do not fit is shortened after a word, never cut in one.
std::vector<Piece> piecesBreakingWideWords(const std::string& text, int width, int size,
                                           const std::string& font) {
    std::vector<Piece> pieces;
    for (const Piece& word : piecesOf(text, false)) {
        if (menuTextWidth(word.text, size, font) <= width) {
            pieces.push_back(word);
            continue;
        }
        std::vector<Piece> letters = piecesOf(word.text, true);
        letters.front().blank = word.blank;
        pieces.insert(pieces.end(), letters.begin(), letters.end());
    }
    return pieces;
}

// The words of display text.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    for (const Piece& piece : piecesOf(text, false)) {
        if (piece.blank || words.empty())
            words.emplace_back();
        words.back() += piece.text;
    }
    return words;
}

} // namespace

std::string menuFontPath() {
    return ourFontFile;
}

std::string menuNarrowFontPath() {
    static const std::string path = [] {
        const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
        return ::access(file.c_str(), R_OK) == 0 ? file : std::string();
    }();
    return path;
}

MenuFont menuFontFor(const std::string& text) {
    const SubtitleFont chosen = fontWithLetters(text, ourFontPattern);
    MenuFont font;
    font.missing = chosen.missing;
    // Ours (the first of the pattern's) when it has them all or no other font has more.
    font.file = chosen.file.empty() ? ourFontFile : chosen.file;
    return font;
}

std::string menuDisplayText(const std::string& text) {
    std::string shown;
    bool blank = false;
    const auto chars = characters(text);
    for (size_t i = 0; i < chars.size(); ++i) {
        const auto [c, at] = chars[i];
        if (c < 0x20 || c == 0x7f || c == U' ' || c == 0xA0 || (c >= 0x80 && c < 0xA0)) {
            blank = !shown.empty();
            continue;
        }
        if (isInvisibleMark(c) || c == 0xFEFF)
            continue;
        if (blank)
            shown += ' ';
        blank = false;
        const size_t end = i + 1 < chars.size() ? chars[i + 1].second : text.size();
        shown += text.substr(at, end - at);
    }
    return shown;
}

int menuTextWidth(const std::string& text, int fontSize, const std::string& fontFile) {
    const std::optional<long> measured =
        faces().width(text, fontSize, fontFile.empty() ? ourFontFile : fontFile);
    if (measured)
        return static_cast<int>(*measured + (*measured + 49) / 50 + 2); // 2% and 2 pixels spare
    int hundredths = 0;
    for (const auto& [c, at] : characters(text))
        hundredths += estimatedAdvance(c);
    return (hundredths * fontSize + 99) / 100;
}

std::string FittedLabel::text() const {
    std::string all;
    for (const std::string& line : lines)
        all += (all.empty() ? "" : " ") + line;
    return all;
}

FittedLabel fitMenuLabel(const std::string& name, int width, int fontSize, int floorSize,
                         size_t maxLines, const std::string& font) {
    const std::string text = menuDisplayText(name);
    FittedLabel label;
    label.fontSize = fontSize;
    if (text.empty())
        return label;
    const std::vector<Piece> words = piecesOf(text, false);
    for (int size = fontSize; size >= floorSize; size -= size > floorSize + 2 ? 2 : 1)
        if (auto lines = wrapWhole(words, width, size, maxLines, font)) {
            label.lines = *lines;
            label.fontSize = size;
            return label;
        }
    label.fontSize = floorSize;
    if (auto lines = wrapWhole(piecesBreakingWideWords(text, width, floorSize, font), width,
                               floorSize, maxLines, font)) {
        label.lines = *lines;
        return label;
    }
    label.lines = shortened(text, width, floorSize, maxLines, font);
    label.shortened = true;
    return label;
}

std::string shortenToFit(const std::string& name, int width, int fontSize,
                         const std::string& font) {
    const std::string text = menuDisplayText(name);
    if (menuTextWidth(text, fontSize, font) <= width)
        return text;
    const std::vector<std::string> lines = shortened(text, width, fontSize, 1, font);
    return lines.empty() ? ellipsis : lines.front();
}

void keepLabelsApart(std::vector<FittedLabel>& labels, const std::vector<std::string>& names,
                     int width, size_t maxLines, const std::vector<std::string>& fontFiles) {
    const auto alike = [&](size_t a, size_t b) {
        return labels[a].text() == labels[b].text() &&
               menuDisplayText(names[a]) != menuDisplayText(names[b]) &&
               (labels[a].shortened || labels[b].shortened);
    };
    std::vector<bool> done(labels.size(), false);
    for (size_t i = 0; i < labels.size(); ++i) {
        if (done[i])
            continue;
        std::vector<size_t> group{i};
        for (size_t k = i + 1; k < labels.size(); ++k)
            if (!done[k] && alike(i, k))
                group.push_back(k);
        if (group.size() < 2)
            continue;
        for (size_t member : group)
            done[member] = true;
        // Each keeps as few words of its end as tell it apart, and as many of its start as fit.
        const auto withEnd = [&](size_t member, size_t endWords) -> std::optional<FittedLabel> {
            const std::vector<std::string> words = wordsOf(menuDisplayText(names[member]));
            if (endWords >= words.size())
                return std::nullopt;
            std::string end;
            for (size_t w = words.size() - endWords; w < words.size(); ++w)
                end += " " + words[w];
            const int size = labels[member].fontSize;
            const std::string& font = fontFiles[member];
            for (size_t startWords = words.size() - endWords - 1; startWords > 0; --startWords) {
                std::string start;
                for (size_t w = 0; w < startWords; ++w)
                    start += (w ? " " : "") + words[w];
                const std::string candidate = start + ellipsis + end;
                if (auto lines = wrapWhole(piecesOf(candidate, false), width, size, maxLines, font))
                    return FittedLabel{*lines, size, true};
            }
            return std::nullopt;
        };
        bool apart = false;
        for (size_t endWords = 1; !apart && endWords <= 4; ++endWords) {
            std::vector<FittedLabel> tried;
            for (size_t member : group) {
                auto label = withEnd(member, endWords);
                if (!label)
                    break;
                tried.push_back(*label);
            }
            if (tried.size() != group.size())
                continue;
            apart = true;
            for (size_t a = 0; a < tried.size() && apart; ++a)
                for (size_t b = a + 1; b < tried.size(); ++b)
                    apart = apart && tried[a].text() != tried[b].text();
            if (apart)
                for (size_t m = 0; m < group.size(); ++m)
                    labels[group[m]] = tried[m];
        }
        if (apart)
            continue;
        // Alike at both ends: numbered in their order.
        for (size_t m = 0; m < group.size(); ++m) {
            const size_t member = group[m];
            const std::string number = " (" + std::to_string(m + 1) + ")";
            const int size = labels[member].fontSize;
            const std::string& font = fontFiles[member];
            FittedLabel label{shortened(menuDisplayText(names[member]),
                                        width - menuTextWidth(number, size, font), size, maxLines,
                                        font),
                              size, true};
            if (label.lines.empty())
                label.lines.emplace_back();
            label.lines.back() += number;
            labels[member] = label;
        }
    }
}

} // namespace mavora
