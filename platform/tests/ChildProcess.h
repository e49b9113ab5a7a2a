#pragma once

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testing_support {

// Another program run by a test, its standard output and error in files of a
// folder. Every wait is bounded: a program that does not end in time is killed,
// and one still running when the object goes is killed too.
class ChildProcess {
public:
    // Where the program's standard error goes: a file of the folder, nowhere (the
    // program starts without one), or into a pipe whose reader is gone.
    enum class StandardError { File, Closed, PipeWithoutReader };

    // arguments[0] is the program's path; environment entries ("NAME=value")
    // replace or join the test's own.
    ChildProcess(std::vector<std::string> arguments, const std::filesystem::path& outputFolder,
                 const std::vector<std::string>& environment = {},
                 StandardError standardError = StandardError::File)
        : outPath(outputFolder / "out.txt"), errPath(outputFolder / "err.txt") {
        std::vector<std::string> variables = environment;
        for (char** entry = environ; *entry; ++entry) {
            const std::string variable = *entry;
            const std::string name = variable.substr(0, variable.find('='));
            bool replaced = false;
            for (const std::string& own : environment)
                replaced |= own.compare(0, name.size() + 1, name + "=") == 0;
            if (!replaced) variables.push_back(variable);
        }
        std::vector<char*> argv = pointers(arguments);
        std::vector<char*> envp = pointers(variables);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        int pipeEnds[2] = {-1, -1};
        if (standardError == StandardError::File)
            posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);
        else if (standardError == StandardError::Closed)
            posix_spawn_file_actions_addclose(&actions, 2);
        else if (::pipe2(pipeEnds, O_CLOEXEC) == 0) {
            ::close(pipeEnds[0]); // the reader is gone before the program starts
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
        }
        // The signals of failed writes at their defaults, as a shell starts a program,
        // whatever the tests' own process does with them.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        const int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
        // A program that did not start counts as one that ended at once.
        if (error != 0) {
            ended = true;
            status = -1;
        }
    }
    ~ChildProcess() {
        if (!ended) {
            ::kill(pid, SIGKILL);
            reaped(true);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False once the program has ended.
    bool running() { return !reaped(false); }
    // Its process id, for signals of the test's own.
    pid_t id() const { return pid; }

    // The exit code after SIGTERM; -1 when the program did not end by itself in time.
    int stop(std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        if (!ended) ::kill(pid, SIGTERM);
        return finish(bound);
    }
    // The exit code of a program that ends by itself within the bound; -1 when it
    // did not (it is then killed) or did not exit normally.
    int finish(std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!reaped(false) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!ended) {
            ::kill(pid, SIGKILL);
            reaped(true);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string out() const { return fileText(outPath); }
    std::string err() const { return fileText(errPath); }

private:
    static std::vector<char*> pointers(std::vector<std::string>& texts) {
        std::vector<char*> out;
        for (std::string& text : texts)
            out.push_back(text.data());
        out.push_back(nullptr);
        return out;
    }
    static std::string fileText(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    bool reaped(bool block) {
        if (!ended && ::waitpid(pid, &status, block ? 0 : WNOHANG) == pid) ended = true;
        return ended;
    }

    std::filesystem::path outPath;
    std::filesystem::path errPath;
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
};

} // namespace testing_support
