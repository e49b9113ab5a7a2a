#include "platform/DataProtection.h"
#include "platform/PlatformError.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The user's configuration folder in a temporary folder for one test.
class DataProtection : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

    fs::path keyFile() const { return config.path() / "fendra" / "settings.key"; }

    testing_support::TempDir config;
};

TEST_F(DataProtection, SealsWithAKeyOfTheUsersOwnMadeOnFirstUse) {
    EXPECT_EQ(platform::userConfigFolder(), config.path() / "fendra");
    EXPECT_FALSE(fs::exists(keyFile()));

    const std::string sealed = platform::protectForUser("pässword 1");
    EXPECT_TRUE(platform::isProtectedText(sealed));
    EXPECT_EQ(sealed.find("pässword"), std::string::npos);
    EXPECT_EQ(platform::unprotectForUser(sealed), "pässword 1");

    struct stat info {};
    ASSERT_EQ(::stat(keyFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    // No temporary file is left beside the key.
    EXPECT_EQ(std::distance(fs::directory_iterator(keyFile().parent_path()), {}), 1);

    // The same text seals differently every time, and the key stays.
    const std::string again = platform::protectForUser("pässword 1");
    EXPECT_NE(again, sealed);
    EXPECT_EQ(platform::unprotectForUser(again), "pässword 1");
    EXPECT_EQ(platform::unprotectForUser(platform::protectForUser("")), "");
}

TEST_F(DataProtection, WhatCannotBeTurnedBackGivesNothing) {
    const std::string sealed = platform::protectForUser("secret");
    std::string flipped = sealed;
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';

    EXPECT_EQ(platform::unprotectForUser(flipped), std::nullopt);
    EXPECT_EQ(platform::unprotectForUser(sealed.substr(0, 20)), std::nullopt);
    EXPECT_EQ(platform::unprotectForUser("sealed1:not base64 !"), std::nullopt);
    EXPECT_EQ(platform::unprotectForUser("secret"), std::nullopt); // not sealed at all
    EXPECT_FALSE(platform::isProtectedText("secret"));

    // Another user's key, or none, opens nothing; a damaged key is never replaced.
    fs::remove(keyFile());
    EXPECT_EQ(platform::unprotectForUser(sealed), std::nullopt);
    EXPECT_FALSE(fs::exists(keyFile())); // reading makes no key
    EXPECT_EQ(platform::unprotectForUser(platform::protectForUser("new")), "new");
    EXPECT_EQ(platform::unprotectForUser(sealed), std::nullopt);

    std::ofstream(keyFile(), std::ios::trunc) << "short";
    EXPECT_THROW(platform::protectForUser("x"), platform::PlatformError);
    EXPECT_EQ(fs::file_size(keyFile()), 5u);
}

TEST_F(DataProtection, OnlyTheBase64AlphabetOpens) {
    // A sealed text with a "/", which the decoder would also read from a byte 0x80-0xFF.
    std::string sealed;
    for (int attempt = 0; attempt < 200 && sealed.find('/', 8) == std::string::npos; ++attempt)
        sealed = platform::protectForUser("secret");
    const std::size_t slash = sealed.find('/', 8);
    ASSERT_NE(slash, std::string::npos);
    ASSERT_EQ(platform::unprotectForUser(sealed), "secret");

    for (const char stranger : {'\x80', '\xAF', '\xFF', '-', '_', ' ', '='}) {
        std::string spelt = sealed;
        spelt[slash] = stranger;
        EXPECT_EQ(platform::unprotectForUser(spelt), std::nullopt) << static_cast<int>(stranger);
    }
    // The prefix alone holds nothing, and nothing reaches the decoder.
    EXPECT_EQ(platform::unprotectForUser("sealed1:"), std::nullopt);
    EXPECT_EQ(platform::unprotectForUser("sealed1:="), std::nullopt);
    EXPECT_TRUE(platform::isProtectedText("sealed1:"));
}

// A FIFO in the key's place is no key: never waited on, never replaced.
TEST_F(DataProtection, AFifoAsTheKeyIsNoKey) {
    const std::string sealed = platform::protectForUser("secret");
    fs::remove(keyFile());
    ASSERT_EQ(::mkfifo(keyFile().c_str(), 0600), 0);
    EXPECT_EQ(platform::unprotectForUser(sealed), std::nullopt);
    EXPECT_THROW(platform::protectForUser("x"), platform::PlatformError);
    EXPECT_TRUE(fs::is_fifo(keyFile()));
}

TEST_F(DataProtection, NoFolderNoKey) {
    // The configuration folder cannot be made below a regular file.
    std::ofstream(config.path() / "file") << "x";
    ::setenv("XDG_CONFIG_HOME", (config.path() / "file").c_str(), 1);
    EXPECT_THROW(platform::protectForUser("x"), platform::PlatformError);
}

// The folder follows the XDG rule: a relative XDG_CONFIG_HOME is ignored, and
// without HOME the user's home comes from the user database.
TEST(UserConfigFolder, FollowsTheXdgRule) {
    const char* earlierHome = std::getenv("HOME");
    const std::optional<std::string> home =
        earlierHome ? std::optional<std::string>(earlierHome) : std::nullopt;
    const passwd* entry = ::getpwuid(::geteuid());
    const fs::path own = entry ? fs::path(entry->pw_dir) / ".config" / "fendra" : fs::path();
    const struct {
        const char* config;
        const char* home;
        fs::path folder;
    } cases[] = {
        {"/srv/config", "/srv/home", "/srv/config/fendra"},
        {"relative/config", "/srv/home", "/srv/home/.config/fendra"},
        {"", "/srv/home", "/srv/home/.config/fendra"},
        {"relative/config", "", own},
        {nullptr, nullptr, own},
    };
    for (const auto& c : cases) {
        c.config ? ::setenv("XDG_CONFIG_HOME", c.config, 1) : ::unsetenv("XDG_CONFIG_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(platform::userConfigFolder(), c.folder)
            << (c.config ? c.config : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
    ::unsetenv("XDG_CONFIG_HOME");
    home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
}

} // namespace
