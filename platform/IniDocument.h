#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// An ini document held in memory: "[section]" lines, each followed by its
// "key=value" lines. Section and key names are compared ignoring ASCII case.
// What the program does not know is kept: other sections, other keys and
// other lines of a section stay in their order through a read and a write.
// Lines before the first section belong to no section and are dropped.
class IniDocument {
public:
    IniDocument() = default;
    // Lines may end in LF or CR LF; blank lines are dropped. Names and values
    // lose the blanks around them.
    explicit IniDocument(const std::string& text);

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
        std::string value;
        std::string raw; // the whole line when it is no pair
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    Section* find(const std::string& section);
    const Section* find(const std::string& section) const;

    std::vector<Section> sections;
};

} // namespace platform
