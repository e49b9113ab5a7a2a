/*
 * Runs a command as a child of the timeout program and turns its end into one number. The argument
 * and environment texts are copied first, because posix_spawnp wants arrays of mutable pointers.
 */
#include "launchers/tests/BoundedRun.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

namespace testing_support {

namespace {

// The pointers borrow from the texts, which must stay unchanged until the spawn; the null marks
// the end.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (auto& text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

} // namespace

int runBounded(const std::vector<std::string>& command, const std::vector<std::string>& environment, int seconds) {
    // KILL follows five seconds after the time-out's TERM.
    std::vector<std::string> argv{"timeout", "--kill-after=5", std::to_string(seconds)};
    argv.insert(argv.end(), command.begin(), command.end());
    std::vector<std::string> envp = environment;
    auto argvPointers = pointers(argv);
    auto envpPointers = pointers(envp);

    pid_t child = 0;
    if (::posix_spawnp(&child, "timeout", nullptr, nullptr, argvPointers.data(), envpPointers.data()) != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait, which is then repeated.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testing_support
