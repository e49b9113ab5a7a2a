#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// One argument a bench takes: a whole number, in a range the bench can use.
struct NumberArgument {
    const char* name; // as the usage text shows it
    long defaultValue;
    long least;
    long most;
};

// The status of a bench that refused its command line.
inline constexpr int usageStatus = 2;

// A whole number in decimal digits alone (no sign, no blank, no suffix), in range; nothing
// otherwise.
inline std::optional<long> wholeNumber(const std::string& text, long least, long most) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < least || value > most) return std::nullopt;
    return value;
}

inline std::string usageText(const std::string& program,
                             const std::vector<NumberArgument>& wanted) {
    std::string text = "usage: " + program;
    for (const NumberArgument& argument : wanted)
        text += std::string(" [") + argument.name + "]";
    text += "\n";
    for (const NumberArgument& argument : wanted)
        text += std::string("  ") + argument.name + ": a whole number from " +
                std::to_string(argument.least) + " to " + std::to_string(argument.most) + ", " +
                std::to_string(argument.defaultValue) + " when left out\n";
    return text;
}

// The values of the arguments given, and the defaults of those left out; nothing
// for a command line the bench cannot use (--help, too many arguments, a value
// that is no whole number in its range), after the reason and the usage text on
// standard error. The bench then ends with usageStatus, before it measures anything.
inline std::optional<std::vector<long>> readArguments(int argc, char** argv,
                                                      const std::vector<NumberArgument>& wanted) {
    std::string program = argc > 0 ? argv[0] : "bench";
    program = program.substr(program.find_last_of('/') + 1);
    const auto refuse = [&](const std::string& reason) -> std::optional<std::vector<long>> {
        if (!reason.empty()) std::fprintf(stderr, "%s: %s\n", program.c_str(), reason.c_str());
        std::fprintf(stderr, "%s", usageText(program, wanted).c_str());
        return std::nullopt;
    };
    const std::size_t given = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
    for (std::size_t i = 0; i < given; ++i) {
        const std::string text = argv[i + 1];
        if (text == "--help" || text == "-h") return refuse("");
    }
    if (given > wanted.size())
        return refuse("at most " + std::to_string(wanted.size()) + " argument" +
                      (wanted.size() == 1 ? "" : "s"));
    std::vector<long> values;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (i >= given) {
            values.push_back(wanted[i].defaultValue);
            continue;
        }
        const std::optional<long> value = wholeNumber(argv[i + 1], wanted[i].least, wanted[i].most);
        if (!value)
            return refuse(std::string(wanted[i].name) + ": \"" + argv[i + 1] +
                          "\" is not a whole number from " + std::to_string(wanted[i].least) +
                          " to " + std::to_string(wanted[i].most));
        values.push_back(*value);
    }
    return values;
}

} // namespace bench
