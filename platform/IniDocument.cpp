#include "IniDocument.h"

#include <algorithm>

namespace platform {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string trimmed(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

} // namespace

IniDocument::IniDocument(const std::string& text) {
    Section* current = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = trimmed(line.substr(1, line.size() - 2));
            // A section named twice is one section.
            current = find(name);
            if (!current) current = &sections.emplace_back(Section{name, {}});
            continue;
        }
        if (!current) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) {
            current->lines.push_back({"", "", line});
        } else {
            current->lines.push_back(
                {trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)), ""});
        }
    }
}

IniDocument::Section* IniDocument::find(const std::string& section) {
    for (Section& s : sections)
        if (sameName(s.name, section)) return &s;
    return nullptr;
}

const IniDocument::Section* IniDocument::find(const std::string& section) const {
    for (const Section& s : sections)
        if (sameName(s.name, section)) return &s;
    return nullptr;
}

std::optional<std::string> IniDocument::value(const std::string& section,
                                              const std::string& key) const {
    if (const Section* s = find(section))
        for (const Line& line : s->lines)
            if (!line.key.empty() && sameName(line.key, key)) return line.value;
    return std::nullopt;
}

std::string IniDocument::readString(const std::string& section, const std::string& key,
                                    const std::string& fallback) const {
    return value(section, key).value_or(fallback);
}

void IniDocument::writeString(const std::string& section, const std::string& key,
                              const std::string& value) {
    Section* s = find(section);
    if (!s) s = &sections.emplace_back(Section{section, {}});
    for (Line& line : s->lines) {
        if (!line.key.empty() && sameName(line.key, key)) {
            line.value = value;
            return;
        }
    }
    s->lines.push_back({key, value, ""});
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
