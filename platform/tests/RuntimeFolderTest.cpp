#include "platform/RuntimeFolder.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class RuntimeFolder : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", (config.path() / "config").c_str(), 1); }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        ::umask(previousMask);
    }

    fs::path folder() const { return config.path() / "config" / "fendra" / "runtime"; }
    static mode_t modeOf(const fs::path& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }

    testing_support::TempDir config;
    mode_t previousMask = ::umask(0277); // a mask that would take the owner's own rights
};

TEST_F(RuntimeFolder, IsMadeForTheUserAloneAndFoundAgain) {
    EXPECT_EQ(platform::privateRuntimeFolder(), folder());
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(platform::privateRuntimeFolder(), folder());
}

// What is there already and is not a folder of the user's alone is left as it is.
TEST_F(RuntimeFolder, AnythingElseInItsPlaceIsNoneAndStaysAsItWas) {
    fs::create_directories(folder().parent_path());
    const struct {
        const char* what;
        std::function<void()> make;
        mode_t mode;
    } cases[] = {
        {"a folder others may read",
         [&] {
             fs::create_directory(folder());
             ::chmod(folder().c_str(), 0755);
         },
         0755},
        {"a file",
         [&] {
             std::ofstream(folder()) << "x";
             ::chmod(folder().c_str(), 0700);
         },
         0700},
        {"a link to a private folder",
         [&] {
             fs::create_directory(config.path() / "elsewhere");
             ::chmod((config.path() / "elsewhere").c_str(), 0700);
             fs::create_directory_symlink(config.path() / "elsewhere", folder());
         },
         0777},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder());
        c.make();
        EXPECT_TRUE(platform::privateRuntimeFolder().empty()) << c.what;
        EXPECT_EQ(modeOf(folder()), c.mode) << c.what;
    }
}

TEST_F(RuntimeFolder, NoneWhereTheUsersFolderCannotBeMade) {
    std::ofstream(config.path() / "config") << "a file where the folder would be";
    EXPECT_TRUE(platform::privateRuntimeFolder().empty());
}

} // namespace
