/*
 * Checks which folder platform::privateRuntimeFolder() picks and what
 * platform::provideRuntimeFolder() leaves in XDG_RUNTIME_DIR. The fixture points XDG_CONFIG_HOME
 * and TMPDIR into a fresh folder, so both places a runtime folder may land, folder() and
 * numbered(), lie inside it. The tests block the first place, then the second, and look at the
 * returned path and the modes on disk. Environment and umask belong to the whole process, so
 * TearDown has to run before the next fixture is built.
 */
#include "platform/RuntimeFolder.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The user's configuration and the temporary folder in a folder of the test's own.
class RuntimeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(config.path() / "tmp");
        ::setenv("XDG_CONFIG_HOME", (config.path() / "config").c_str(), 1);
        ::setenv("TMPDIR", (config.path() / "tmp").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        restore("TMPDIR", temporary);
        restore("XDG_RUNTIME_DIR", runtime);
        ::umask(previousMask);
    }

    fs::path folder() const { return config.path() / "config" / "fendra" / "runtime"; }
    fs::path numbered() const {
        return config.path() / "tmp" / ("fendra-runtime-" + std::to_string(::geteuid()));
    }
    // Uses lstat so that a link reports its own mode, not its target's. A missing path gives 0,
    // which matches none of the expected modes.
    static mode_t modeOf(const fs::path& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }
    // Copies the value, because a later setenv may invalidate the pointer getenv returned; nullopt
    // keeps unset apart from empty.
    static std::optional<std::string> variable(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }

    testing_support::TempDir config;
    const std::optional<std::string> temporary = variable("TMPDIR");
    const std::optional<std::string> runtime = variable("XDG_RUNTIME_DIR");
    // Declared after config, so that the test's folder is still made under the earlier mask. A
    // plain mkdir with 0700 under this one would give 0500, which the checks for 0700 would catch.
    mode_t previousMask = ::umask(0277); // a mask that would take the owner's own rights
};

TEST_F(RuntimeFolder, IsMadeForTheUserAloneAndFoundAgain) {
    EXPECT_EQ(platform::privateRuntimeFolder(), folder());
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(platform::privateRuntimeFolder(), folder());
    // An empty temporary folder shows that the numbered fallback was not made.
    EXPECT_TRUE(fs::is_empty(config.path() / "tmp"));
}

// What is there already and is not a folder of the user's alone is left as it
// is; the folder named by the user's number serves, unless it is taken too.
TEST_F(RuntimeFolder, AnythingElseInItsPlaceStaysAsItWas) {
    fs::create_directories(folder().parent_path());
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        mode_t mode;
    } cases[] = {
        {"a folder others may read",
         [](const fs::path& at) {
             fs::create_directory(at);
             ::chmod(at.c_str(), 0755);
         },
         0755},
        {"a file",
         [](const fs::path& at) {
             std::ofstream(at) << "x";
             ::chmod(at.c_str(), 0700);
         },
         0700},
        {"a link to a private folder",
         [&](const fs::path& at) {
             // Runs twice per case, once for each place, so the target may exist already;
             // create_directories accepts that.
             fs::create_directories(config.path() / "elsewhere");
             ::chmod((config.path() / "elsewhere").c_str(), 0700);
             fs::create_directory_symlink(config.path() / "elsewhere", at);
         },
         0777},
    };
    for (const auto& c : cases) {
        // The previous case left both places occupied. remove_all takes away a link itself, not
        // the folder behind it.
        for (const fs::path& place : {folder(), numbered()})
            fs::remove_all(place);
        c.make(folder());
        EXPECT_EQ(platform::privateRuntimeFolder(), numbered()) << c.what;
        EXPECT_EQ(modeOf(folder()), c.mode) << c.what;
        EXPECT_EQ(modeOf(numbered()), 0700u) << c.what;

        // The call above made this folder; it must go before the same obstacle can take its place.
        fs::remove_all(numbered());
        c.make(numbered());
        EXPECT_TRUE(platform::privateRuntimeFolder().empty()) << c.what;
        EXPECT_EQ(modeOf(numbered()), c.mode) << c.what;
    }
}

TEST_F(RuntimeFolder, NumberedWhereTheUsersFolderCannotBeMade) {
    // A plain file cannot hold fendra/runtime, so the first place fails although nothing occupies
    // that path itself.
    std::ofstream(config.path() / "config") << "a file where the folder would be";
    EXPECT_EQ(platform::privateRuntimeFolder(), numbered());
}

// A runtime folder named by an absolute path is kept; none, an empty one or a
// relative one (which the XDG rule ignores) gives the user's own.
TEST_F(RuntimeFolder, IsProvidedWhereNoneIsNamed) {
    const struct {
        const char* named;
        std::string provided;
    } cases[] = {
        {nullptr, folder().string()},
        {"", folder().string()},
        {"relative/runtime", folder().string()},
        {"/run/user/4321", "/run/user/4321"},
    };
    for (const auto& c : cases) {
        c.named ? ::setenv("XDG_RUNTIME_DIR", c.named, 1) : ::unsetenv("XDG_RUNTIME_DIR");
        platform::provideRuntimeFolder();
        EXPECT_EQ(variable("XDG_RUNTIME_DIR"), c.provided) << (c.named ? c.named : "(unset)");
    }
    EXPECT_FALSE(fs::exists("relative"));
}

} // namespace
