/*
 * Stateless byte-level string helpers. widen walks its input sequence by sequence, asking
 * validSequenceLength whether to copy the sequence as it stands or convert a single byte.
 * asciiLower and printableText go byte by byte and leave bytes from 0x80 up alone, so multi-byte
 * characters come through whole.
 */
#include "platform/Text.h"

namespace mavora {

namespace {

// Length of the valid UTF-8 sequence starting at bytes[i], or 0 when it is not valid.
size_t validSequenceLength(std::string_view bytes, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned int codePoint = 0;
    // Leads 0xC0 and 0xC1 could begin just overlong forms, and those above 0xF4 would pass
    // U+10FFFF, so neither is accepted.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop below, which would otherwise read past the end of a sequence cut
    // short.
    if (i + length > bytes.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid.
    if ((length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000) ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

std::string widen(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t length = validSequenceLength(bytes, i);
        if (length > 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            const unsigned char latin1 = static_cast<unsigned char>(bytes[i]);
            // The byte is 0x80 or above here, so two bytes are enough: 0xE9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (latin1 >> 6)));
            out.push_back(static_cast<char>(0x80 | (latin1 & 0x3F)));
            ++i;
        }
    }
    return out;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr shortens to what text holds, so a text shorter than the prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string printableText(std::string_view text) {
    std::string printable;
    printable.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared unsigned: where char is signed, UTF-8 bytes would be negative and count as
        // control characters.
        if (byte >= 0x20 && byte != 0x7F) {
            printable += c;
            continue;
        }
        switch (c) {
        case '\n':
            printable += "\\n";
            break;
        case '\r':
            printable += "\\r";
            break;
        case '\t':
            printable += "\\t";
            break;
        default: {
            static const char digits[] = "0123456789abcdef";
            printable += "\\x";
            printable += digits[byte >> 4];
            printable += digits[byte & 0xF];
        }
        }
    }
    return printable;
}

} // namespace mavora
