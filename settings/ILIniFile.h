#pragma once
// A small sectioned key=value file: CR LF line ends on writing, sections and keys sorted
// by byte value and case-sensitive, no trimming, no quoting, the last block of a section
// wins. Text is stored as UTF-8.

#include <cstddef>
#include <map>
#include <string>

namespace mavora {

class ILIniFileValueUntyped {
public:
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

    // Empty text: the default; "true" exactly: true; anything else: false.
    bool readBool(bool defaultValue) const;
    // Empty text or no leading number: the default; otherwise the leading decimal
    // number (white space and a sign allowed), clamped to the int range.
    int readInt(int defaultValue) const;
    void writeBool(bool value);
    void writeInt(int value);

private:
    std::string text_;
};

class ILIniFileValue {
public:
    using Keys = std::map<std::string, ILIniFileValueUntyped>;
    // The value of a key; a missing key is created with empty text.
    ILIniFileValueUntyped& value(const std::string& key) { return keys_[key]; }
    const Keys& keys() const { return keys_; }
    Keys& keys() { return keys_; }

private:
    Keys keys_;
};

// No settings file is larger: a larger one is not read.
inline constexpr std::size_t maxIniFileBytes = std::size_t{1} << 20;

class ILIniFile {
public:
    using Sections = std::map<std::string, ILIniFileValue>;
    virtual ~ILIniFile() = default;

    // Replaces the model by the file's contents; false (model empty) when it cannot be read.
    // A file that is no regular file or is larger than maxIniFileBytes is not read; problem()
    // then names it and says why.
    bool load(const std::string& path);
    const std::string& problem() const { return problem_; }
    // Writes the model, creating the folder chain and the file when missing. Writes into a
    // temporary file beside it and renames it into place, so a failed write never leaves a
    // half-written file. False when it could not be written.
    bool save(const std::string& path) const;
    // The section of a name; a missing section is created empty.
    ILIniFileValue& section(const std::string& name) { return sections_[name]; }
    const Sections& sections() const { return sections_; }

private:
    Sections sections_;
    std::string problem_;
};

} // namespace mavora
