#pragma once
// Text helpers: every string in the program is UTF-8.

#include <string>
#include <string_view>

namespace mavora {

// Decodes bytes that a program printed: valid UTF-8 passes unchanged, every byte that
// is not part of a valid sequence is taken as its Latin-1 character. No byte is lost.
std::string widen(std::string_view bytes);

// Lower-case ASCII copy; other bytes unchanged.
std::string asciiLower(std::string_view text);

// Text for one line of a terminal or a list: control characters (a newline in a file
// name above all) become visible escapes such as \n and \x1b, so that they never break
// the line or move the cursor.
std::string printableText(std::string_view text);

bool startsWith(std::string_view text, std::string_view prefix);
bool contains(std::string_view text, std::string_view part);

} // namespace mavora
