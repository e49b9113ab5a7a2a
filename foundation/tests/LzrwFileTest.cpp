#include "LzrwTestSupport.h"
#include "platform/RegularFile.h"
#include "platform/tests/FullDisk.h"
#include "platform/tests/OtherUser.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using KELMO::Lzrw;
using namespace lzrw_test;
namespace fs = std::filesystem;

namespace {

void writeBytes(const std::string& path, const bVect& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

bVect readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return bVect(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Runs in a child that can write only 16 bytes to any file, as on a nearly full disk.
[[noreturn]] void saveOnAFullDisk(const std::string& path) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Lzrw lzrw;
    lzrw.assign(1000, 'y');
    std::_Exit(lzrw.save(path) ? 1 : 0);
}

} // namespace

TEST(LzrwFile, SettingsSurviveTheSaveAndLoadCycle) {
    testing_support::TempDir dir;
    const std::string path = dir.file("Fendra.ini");
    const bVect settings = textBytes(10000); // more than one read chunk
    writeBytes(path, settings);

    Lzrw saving;
    saving.load(path);
    EXPECT_EQ(bVect(saving), settings);
    saving.compress();
    EXPECT_TRUE(saving.save(path));
    EXPECT_LT(fs::file_size(path), settings.size());
    EXPECT_EQ(entriesIn(dir.path()), 1u);

    Lzrw loading;
    loading.load(path);
    EXPECT_TRUE(loading.decompress());
    EXPECT_EQ(bVect(loading), settings);
}

TEST(LzrwFile, LoadingAMissingFileGivesAnEmptyBuffer) {
    testing_support::TempDir dir;
    Lzrw lzrw;
    lzrw.assign(5, 'x');
    lzrw.load(dir.file("missing.ini"));
    EXPECT_TRUE(lzrw.empty());
}

// A FIFO or a device in the settings' place is never waited on nor read without end,
// and a file larger than any the program reads takes no memory either.
TEST(LzrwFile, LoadingAnythingButARegularFileTellsWhy) {
    testing_support::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo.ini").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.path() / "zero.ini");
    writeBytes(dir.file("plain.ini"), bytesOf("[SETTINGS]\r\n"));
    writeBytes(dir.file("huge.ini"), {});
    fs::resize_file(dir.file("huge.ini"), std::uintmax_t{1} << 40); // sparse: no room taken
    const struct {
        std::string file;
        std::error_code error;
    } cases[] = {{"fifo.ini", platform::NotRegularFile::fifo},
                 {"zero.ini", platform::NotRegularFile::device},
                 {"huge.ini", std::make_error_code(std::errc::file_too_large)},
                 {"missing.ini", std::make_error_code(std::errc::no_such_file_or_directory)},
                 {"plain.ini", {}}};
    for (const auto& c : cases) {
        Lzrw lzrw;
        lzrw.assign(5, 'x');
        std::error_code error;
        EXPECT_EQ(lzrw.load(dir.file(c.file), error), !c.error) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
        EXPECT_EQ(bVect(lzrw), c.error ? bVect() : bytesOf("[SETTINGS]\r\n")) << c.file;
    }
}

TEST(LzrwFile, SaveReportsWhatCouldNotBeWritten) {
    testing_support::TempDir dir;
    Lzrw lzrw;
    lzrw.assign(100, 'x');
    EXPECT_FALSE(lzrw.save(dir.file("no-such-folder/Fendra.ini")));
    EXPECT_FALSE(lzrw.save(""));

    // A folder in the target's place cannot be replaced by a file; nothing is left behind.
    fs::create_directory(dir.path() / "Fendra.ini");
    EXPECT_FALSE(lzrw.save(dir.file("Fendra.ini")));
    EXPECT_TRUE(fs::is_directory(dir.path() / "Fendra.ini"));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(LzrwFile, AFullDiskLeavesTheOldFileIntact) {
    testing_support::TempDir dir;
    const std::string path = dir.file("Fendra.ini");
    const bVect old = bytesOf("[SETTINGS]\r\nLanguage=en\r\n");
    writeBytes(path, old);
    EXPECT_EXIT(saveOnAFullDisk(path), testing::ExitedWithCode(0), "");
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// A settings file the user may write in a Config folder the user may not is
// saved in place; on a full disk the save fails with the system's reason and
// the user's settings stay byte for byte. File modes must count: as root the
// save is another user's.
TEST(LzrwFile, AFullDiskLeavesASettingsFileSavedInPlaceIntact) {
    if (const std::string why = testing_support::whyModesCannotCount(); !why.empty()) GTEST_SKIP() << why;
    testing_support::TempDir dir;
    const testing_support::FullDisk disk(dir.path() / "disk", 8192);
    const fs::path config = disk.path() / "Config";
    const std::string path = (config / "Fendra.ini").string();
    fs::create_directories(config);
    const bVect users = randomBytes(3864, 7); // a packed container looks like this
    writeBytes(path, users);
    testing_support::shareWithOtherUser(dir.path());
    ::chmod(config.c_str(), 0555);
    ASSERT_TRUE(disk.fill());

    const std::optional<std::string> seen = testing_support::asOtherUser([&] {
        const testing_support::FullDisk::Limit limit(disk);
        const bVect content = textBytes(40000);
        Lzrw settings;
        settings.assign(content.begin(), content.end());
        KELMO::Str why;
        const bool saved = settings.save(path, why);
        return std::string(saved ? "saved" : "not saved") + ": " + std::string(why);
    });
    ::chmod(config.c_str(), 0777);
    if (!seen) GTEST_SKIP() << "could not switch to the other user";
    EXPECT_EQ(*seen, "not saved: " + disk.reason());
    EXPECT_TRUE(readBytes(path) == users) << "the user's settings are no longer as they were";
    EXPECT_EQ(entriesIn(config), 1u);
}
