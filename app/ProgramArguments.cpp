/*
 * Keeps one process-wide copy of the command line, replaced as a whole and read by index; until it
 * is set, the count is 0.
 */
#include "ProgramArguments.h"

#include <utility>

namespace {

std::vector<KELMO::Str>& programArguments() {
    static std::vector<KELMO::Str> arguments;
    return arguments;
}

} // namespace

void setProgramArguments(std::vector<KELMO::Str> arguments) {
    programArguments() = std::move(arguments);
}

void setProgramArguments(int argc, char* argv[]) {
    std::vector<KELMO::Str> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    setProgramArguments(std::move(arguments));
}

int ParamCount() {
    const std::size_t count = programArguments().size();
    // The program's own entry is not counted: four entries give 3. An empty list would otherwise
    // give -1.
    return count == 0 ? 0 : static_cast<int>(count) - 1;
}

KELMO::Str ParamStr(int index) {
    const std::vector<KELMO::Str>& arguments = programArguments();
    if (index < 0 || static_cast<std::size_t>(index) >= arguments.size()) return KELMO::Str();
    return arguments[static_cast<std::size_t>(index)];
}
