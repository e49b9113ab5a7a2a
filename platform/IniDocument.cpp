#include "IniDocument.h"

#include <algorithm>
#include <string_view>

namespace platform {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view withoutBlanks(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::string trimmed(std::string_view text) { return std::string(withoutBlanks(text)); }

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names that differ only in ASCII letter case are the same name: this is the
// key they are indexed by.
std::string indexName(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), asciiLower);
    return lower;
}

// The text without the UTF-8 byte order mark an editor may put at its start:
// the first line is then the section line it looks like.
std::string_view withoutByteOrderMark(std::string_view text) {
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    return text.starts_with(mark) ? text.substr(mark.size()) : text;
}

// Calls take(line) for each line of the text that is not blank, without its
// line end and the blanks around it.
template <typename Take> void forEachLine(std::string_view text, Take take) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = withoutBlanks(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty()) take(line);
    }
}

bool isSectionLine(std::string_view line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// Where the key of a "key=value" line ends; npos for a line that is no pair.
std::size_t keyEnd(std::string_view line) {
    const std::size_t equals = line.find('=');
    return equals == 0 ? std::string_view::npos : equals;
}

bool inQuotes(std::string_view value) {
    return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

// Reading drops the blanks around a value. A value that would lose something
// that way (blanks at its ends), or one that is in double quotes itself, is
// written in double quotes, and reading takes that one pair off again.
bool needsQuotes(std::string_view value) {
    return inQuotes(value) || (!value.empty() && (isBlank(value.front()) || isBlank(value.back())));
}

std::string storedForm(const std::string& value) {
    return needsQuotes(value) ? '"' + value + '"' : value;
}

// A value as it was written. Quotes around a value that never needed them
// stay part of it, as in files written before values were ever quoted.
std::string asWritten(const std::string& stored) {
    if (inQuotes(stored)) {
        const std::string_view inner = std::string_view(stored).substr(1, stored.size() - 2);
        if (needsQuotes(inner)) return std::string(inner);
    }
    return stored;
}

} // namespace

IniDocument::IniDocument(const std::string& whole) {
    const std::string_view text = withoutByteOrderMark(whole);
    // Room in the indexes for the lines that can name a section or a key, so that
    // neither is rebuilt while the text is read; other lines need none.
    std::size_t sectionLines = 0;
    std::size_t keyLines = 0;
    forEachLine(text, [&](std::string_view line) {
        if (isSectionLine(line)) ++sectionLines;
        else if (keyEnd(line) != std::string_view::npos) ++keyLines;
    });
    sectionIndex.reserve(sectionLines);
    keyIndex.reserve(keyLines);

    std::optional<std::size_t> current;
    forEachLine(text, [&](std::string_view line) {
        if (isSectionLine(line)) {
            // A section named twice is one section.
            current = sectionNamed(trimmed(line.substr(1, line.size() - 2)));
            return;
        }
        if (!current) return;
        if (const std::size_t equals = keyEnd(line); equals == std::string_view::npos) {
            append(*current, {"", "", std::string(line)});
        } else {
            append(*current, {trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)), ""});
        }
    });
}

std::size_t IniDocument::KeyNameHash::operator()(const KeyName& key) const noexcept {
    return std::hash<std::string>()(key.name) ^ (std::hash<std::size_t>()(key.section) * 0x9E3779B97F4A7C15ull);
}

std::optional<std::size_t> IniDocument::find(const std::string& section) const {
    const auto found = sectionIndex.find(indexName(section));
    if (found == sectionIndex.end()) return std::nullopt;
    return found->second;
}

std::size_t IniDocument::sectionNamed(const std::string& name) {
    const auto [at, added] = sectionIndex.try_emplace(indexName(name), sections.size());
    if (added) sections.push_back(Section{name, {}});
    return at->second;
}

void IniDocument::append(std::size_t section, Line line) {
    std::vector<Line>& lines = sections[section].lines;
    // A key named twice keeps the first: that is the one read and replaced.
    if (!line.key.empty()) keyIndex.try_emplace(KeyName{section, indexName(line.key)}, lines.size());
    lines.push_back(std::move(line));
}

std::optional<std::string> IniDocument::value(const std::string& section,
                                              const std::string& key) const {
    const std::optional<std::size_t> s = find(section);
    if (!s) return std::nullopt;
    const auto found = keyIndex.find(KeyName{*s, indexName(key)});
    if (found == keyIndex.end()) return std::nullopt;
    return asWritten(sections[*s].lines[found->second].value);
}

std::string IniDocument::readString(const std::string& section, const std::string& key,
                                    const std::string& fallback) const {
    return value(section, key).value_or(fallback);
}

void IniDocument::writeString(const std::string& section, const std::string& key,
                              const std::string& value) {
    const std::size_t s = sectionNamed(section);
    if (const auto found = keyIndex.find(KeyName{s, indexName(key)}); found != keyIndex.end()) {
        sections[s].lines[found->second].value = storedForm(value);
        return;
    }
    append(s, {key, storedForm(value), ""});
}

std::string IniDocument::text() const {
    std::string out;
    for (const Section& s : sections) {
        out += "[" + s.name + "]\r\n";
        for (const Line& line : s.lines)
            out += (line.key.empty() ? line.raw : line.key + "=" + line.value) + "\r\n";
    }
    return out;
}

} // namespace platform
