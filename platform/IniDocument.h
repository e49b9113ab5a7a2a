#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// An ini document held in memory: "[section]" lines, each followed by its
// "key=value" lines. Section and key names are compared ignoring ASCII case.
// What the program does not know is kept: other sections, other keys and
// other lines of a section stay in their order through a read and a write.
// Lines before the first section belong to no section and are dropped.
// Sections and keys are found through an index, so reading and writing a
// document take time in proportion to its size, however many sections it has.
class IniDocument {
public:
    IniDocument() = default;
    // Lines may end in LF or CR LF; blank lines are dropped. Names and values
    // lose the blanks around them. A UTF-8 byte order mark at the text's start
    // is skipped.
    explicit IniDocument(const std::string& text);

    // Values read back as they were written, blanks at their ends included:
    // such a value is written in double quotes, which reading removes, and so
    // is a value that is in double quotes itself. Any other value is written as
    // it is, so a value a file held before reads as it always did.

    // The value of the first such key of the first such section, or nothing.
    std::optional<std::string> value(const std::string& section, const std::string& key) const;
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    // Replaces the value of an existing key, else appends the key to its
    // section, else appends the section with the key.
    void writeString(const std::string& section, const std::string& key, const std::string& value);

    // The whole document, every line ended by CR LF.
    std::string text() const;

private:
    struct Line {
        std::string key; // empty for a line that is no key=value pair
        std::string value; // as it stands in the text, quotes included
        std::string raw; // the whole line when it is no pair
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };
    // A key of one section: the section's position and the key's name in lower case.
    struct KeyName {
        std::size_t section;
        std::string name;
        bool operator==(const KeyName&) const = default;
    };
    struct KeyNameHash {
        std::size_t operator()(const KeyName& key) const noexcept;
    };

    // The position of the section of that name, if there is one.
    std::optional<std::size_t> find(const std::string& section) const;
    // The position of the section of that name, appended when there is none.
    std::size_t sectionNamed(const std::string& name);
    void append(std::size_t section, Line line);

    std::vector<Section> sections; // in the order they are written
    // Each section's position, by its name in lower case.
    std::unordered_map<std::string, std::size_t> sectionIndex;
    // The first line of each key in its section.
    std::unordered_map<KeyName, std::size_t, KeyNameHash> keyIndex;
};

} // namespace platform
