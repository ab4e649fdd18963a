#pragma once
// Language codes as files tag their streams (ISO 639-2, three letters, or ISO 639-1, two) and
// as a DVD carries them (two letters), with the names people read.

#include <string>
#include <string_view>

namespace mavora {

// The two-letter code of a tag: "eng", "en" and "EN" give "en", "fre" and "fra" give "fr";
// empty for a tag we do not know ("und", "mis", "zxx", "" included).
std::string twoLetterLanguage(std::string_view tag);

// The language's name in English ("French"), or empty for a code we do not know.
std::string languageName(std::string_view twoLetterCode);
// The language's name in the language itself ("Français"), or the English name when we have
// none, or empty.
std::string nativeLanguageName(std::string_view twoLetterCode);

} // namespace mavora
