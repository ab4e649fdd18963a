/*
 * Looks up a stream's language tag in one constant table and gives back its two-letter code or a
 * name for people. The lookup lowers the tag's ASCII letters and compares it with the three codes
 * of each row, so the two-letter form and both three-letter forms lead to the same row. The name
 * functions take only two letters, so a three-letter tag has to go through twoLetterLanguage
 * first. Nothing here changes at run time, so calls need no lock.
 */
#include "authoring/Languages.h"

#include <array>

namespace mavora {

namespace {

// German shows why a row keeps three codes: "ger" and "deu" must both lead to "de". The codes have
// to be written in lower case, because find() lowers only the tag it is given, not the table. The
// pointers lead to string literals, which live as long as the program.
struct Language {
    const char* twoLetters;
    const char* bibliographic; // ISO 639-2/B
    const char* terminology;   // ISO 639-2/T (the same as /B for most)
    const char* name;
    // Needs a text in each row, even where it equals the English name as for "Afrikaans":
    // nativeLanguageName builds a std::string straight from this pointer, which must not be null.
    const char* nativeName;
};

// The languages of films and their subtitles: every ISO 639-1 language with a film industry,
// television or a subtitle community of its own.
constexpr std::array languages = {
    Language{"af", "afr", "afr", "Afrikaans", "Afrikaans"},
    Language{"am", "amh", "amh", "Amharic", "አማርኛ"},
    Language{"ar", "ara", "ara", "Arabic", "العربية"},
    Language{"az", "aze", "aze", "Azerbaijani", "Azərbaycanca"},
    Language{"be", "bel", "bel", "Belarusian", "Беларуская"},
    Language{"bg", "bul", "bul", "Bulgarian", "Български"},
    Language{"bn", "ben", "ben", "Bengali", "বাংলা"},
    Language{"bo", "tib", "bod", "Tibetan", "བོད་ཡིག"},
    Language{"br", "bre", "bre", "Breton", "Brezhoneg"},
    Language{"bs", "bos", "bos", "Bosnian", "Bosanski"},
    Language{"ca", "cat", "cat", "Catalan", "Català"},
    Language{"co", "cos", "cos", "Corsican", "Corsu"},
    Language{"cs", "cze", "ces", "Czech", "Čeština"},
    Language{"cy", "wel", "cym", "Welsh", "Cymraeg"},
    Language{"da", "dan", "dan", "Danish", "Dansk"},
    Language{"de", "ger", "deu", "German", "Deutsch"},
    Language{"el", "gre", "ell", "Greek", "Ελληνικά"},
    Language{"en", "eng", "eng", "English", "English"},
    Language{"eo", "epo", "epo", "Esperanto", "Esperanto"},
    Language{"es", "spa", "spa", "Spanish", "Español"},
    Language{"et", "est", "est", "Estonian", "Eesti"},
    Language{"eu", "baq", "eus", "Basque", "Euskara"},
    Language{"fa", "per", "fas", "Persian", "فارسی"},
    Language{"fi", "fin", "fin", "Finnish", "Suomi"},
    Language{"fo", "fao", "fao", "Faroese", "Føroyskt"},
    Language{"fr", "fre", "fra", "French", "Français"},
    Language{"fy", "fry", "fry", "Western Frisian", "Frysk"},
    Language{"ga", "gle", "gle", "Irish", "Gaeilge"},
    Language{"gd", "gla", "gla", "Scottish Gaelic", "Gàidhlig"},
    Language{"gl", "glg", "glg", "Galician", "Galego"},
    Language{"gu", "guj", "guj", "Gujarati", "ગુજરાતી"},
    Language{"he", "heb", "heb", "Hebrew", "עברית"},
    Language{"hi", "hin", "hin", "Hindi", "हिन्दी"},
    Language{"hr", "hrv", "hrv", "Croatian", "Hrvatski"},
    Language{"ht", "hat", "hat", "Haitian Creole", "Kreyòl ayisyen"},
    Language{"hu", "hun", "hun", "Hungarian", "Magyar"},
    Language{"hy", "arm", "hye", "Armenian", "Հայերեն"},
    Language{"id", "ind", "ind", "Indonesian", "Bahasa Indonesia"},
    Language{"is", "ice", "isl", "Icelandic", "Íslenska"},
    Language{"it", "ita", "ita", "Italian", "Italiano"},
    Language{"ja", "jpn", "jpn", "Japanese", "日本語"},
    Language{"jv", "jav", "jav", "Javanese", "Basa Jawa"},
    Language{"ka", "geo", "kat", "Georgian", "ქართული"},
    Language{"kk", "kaz", "kaz", "Kazakh", "Қазақ тілі"},
    Language{"km", "khm", "khm", "Khmer", "ខ្មែរ"},
    Language{"kn", "kan", "kan", "Kannada", "ಕನ್ನಡ"},
    Language{"ko", "kor", "kor", "Korean", "한국어"},
    Language{"ku", "kur", "kur", "Kurdish", "Kurdî"},
    Language{"ky", "kir", "kir", "Kyrgyz", "Кыргызча"},
    Language{"la", "lat", "lat", "Latin", "Latina"},
    Language{"lb", "ltz", "ltz", "Luxembourgish", "Lëtzebuergesch"},
    Language{"lo", "lao", "lao", "Lao", "ລາວ"},
    Language{"lt", "lit", "lit", "Lithuanian", "Lietuvių"},
    Language{"lv", "lav", "lav", "Latvian", "Latviešu"},
    Language{"mg", "mlg", "mlg", "Malagasy", "Malagasy"},
    Language{"mi", "mao", "mri", "Maori", "Māori"},
    Language{"mk", "mac", "mkd", "Macedonian", "Македонски"},
    Language{"ml", "mal", "mal", "Malayalam", "മലയാളം"},
    Language{"mn", "mon", "mon", "Mongolian", "Монгол"},
    Language{"mr", "mar", "mar", "Marathi", "मराठी"},
    Language{"ms", "may", "msa", "Malay", "Bahasa Melayu"},
    Language{"mt", "mlt", "mlt", "Maltese", "Malti"},
    Language{"my", "bur", "mya", "Burmese", "မြန်မာ"},
    Language{"nb", "nob", "nob", "Norwegian Bokmål", "Norsk bokmål"},
    Language{"ne", "nep", "nep", "Nepali", "नेपाली"},
    Language{"nl", "dut", "nld", "Dutch", "Nederlands"},
    Language{"nn", "nno", "nno", "Norwegian Nynorsk", "Norsk nynorsk"},
    Language{"no", "nor", "nor", "Norwegian", "Norsk"},
    Language{"oc", "oci", "oci", "Occitan", "Occitan"},
    Language{"pa", "pan", "pan", "Punjabi", "ਪੰਜਾਬੀ"},
    Language{"pl", "pol", "pol", "Polish", "Polski"},
    Language{"ps", "pus", "pus", "Pashto", "پښتو"},
    Language{"pt", "por", "por", "Portuguese", "Português"},
    Language{"qu", "que", "que", "Quechua", "Runa Simi"},
    Language{"rm", "roh", "roh", "Romansh", "Rumantsch"},
    Language{"ro", "rum", "ron", "Romanian", "Română"},
    Language{"ru", "rus", "rus", "Russian", "Русский"},
    Language{"rw", "kin", "kin", "Kinyarwanda", "Kinyarwanda"},
    Language{"sa", "san", "san", "Sanskrit", "संस्कृतम्"},
    Language{"sd", "snd", "snd", "Sindhi", "سنڌي"},
    Language{"si", "sin", "sin", "Sinhala", "සිංහල"},
    Language{"sk", "slo", "slk", "Slovak", "Slovenčina"},
    Language{"sl", "slv", "slv", "Slovenian", "Slovenščina"},
    Language{"so", "som", "som", "Somali", "Soomaali"},
    Language{"sq", "alb", "sqi", "Albanian", "Shqip"},
    Language{"sr", "srp", "srp", "Serbian", "Српски"},
    Language{"su", "sun", "sun", "Sundanese", "Basa Sunda"},
    Language{"sv", "swe", "swe", "Swedish", "Svenska"},
    Language{"sw", "swa", "swa", "Swahili", "Kiswahili"},
    Language{"ta", "tam", "tam", "Tamil", "தமிழ்"},
    Language{"te", "tel", "tel", "Telugu", "తెలుగు"},
    Language{"tg", "tgk", "tgk", "Tajik", "Тоҷикӣ"},
    Language{"th", "tha", "tha", "Thai", "ไทย"},
    Language{"tk", "tuk", "tuk", "Turkmen", "Türkmençe"},
    Language{"tl", "tgl", "tgl", "Tagalog", "Tagalog"},
    Language{"tr", "tur", "tur", "Turkish", "Türkçe"},
    Language{"tt", "tat", "tat", "Tatar", "Татарча"},
    Language{"ug", "uig", "uig", "Uyghur", "ئۇيغۇرچە"},
    Language{"uk", "ukr", "ukr", "Ukrainian", "Українська"},
    Language{"ur", "urd", "urd", "Urdu", "اردو"},
    Language{"uz", "uzb", "uzb", "Uzbek", "Oʻzbekcha"},
    Language{"vi", "vie", "vie", "Vietnamese", "Tiếng Việt"},
    Language{"wa", "wln", "wln", "Walloon", "Walon"},
    Language{"xh", "xho", "xho", "Xhosa", "isiXhosa"},
    Language{"yi", "yid", "yid", "Yiddish", "ייִדיש"},
    Language{"yo", "yor", "yor", "Yoruba", "Yorùbá"},
    Language{"zh", "chi", "zho", "Chinese", "中文"},
    Language{"zu", "zul", "zul", "Zulu", "isiZulu"},
};

// Changes only the letters A to Z, so the result does not depend on the locale, and digits,
// hyphens and the bytes of non-ASCII characters pass unchanged.
std::string lowered(std::string_view text) {
    std::string lower(text);
    // The reference makes each change land in the copy. For 'F' the sum is 70 - 65 + 97 = 102,
    // which is 'f'.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Gives the first row, in table order, with a code equal to the whole tag, or nullptr. A tag with
// a region, such as "pt-BR", becomes "pt-br" and matches no row, since nothing is cut off. The
// pointer leads into the constant table, so it stays valid and is not the caller's to free.
const Language* find(std::string_view tag) {
    const std::string code = lowered(tag);
    // The loop variable has to be a reference, because its address is returned. Related languages
    // keep rows of their own: "nor" gives "no" while "nob" gives "nb".
    for (const Language& language : languages)
        if (code == language.twoLetters || code == language.bibliographic ||
            code == language.terminology)
            return &language;
    return nullptr;
}

} // namespace

// Applying it twice changes nothing: "GER" gives "de", and "de" gives "de" again.
std::string twoLetterLanguage(std::string_view tag) {
    const Language* language = find(tag);
    return language ? language->twoLetters : std::string();
}

// find() would accept three letters too, so the length is checked before it: "fr" and "FR" give
// "French", but "fre" gives an empty name.
std::string languageName(std::string_view twoLetterCode) {
    const Language* language = twoLetterCode.size() == 2 ? find(twoLetterCode) : nullptr;
    return language ? language->name : std::string();
}

// Accepts the same codes as languageName. The text may hold characters of several bytes, as "中文"
// does, so its size() is no count of letters.
std::string nativeLanguageName(std::string_view twoLetterCode) {
    const Language* language = twoLetterCode.size() == 2 ? find(twoLetterCode) : nullptr;
    return language ? language->nativeName : std::string();
}

} // namespace mavora
