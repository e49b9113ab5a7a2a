#include "platform/ReplacingFile.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(platform::ReplacingFile& file, const std::string& text) {
    ASSERT_NE(file.stream(), nullptr);
    std::fwrite(text.data(), 1, text.size(), file.stream());
}

} // namespace

TEST(ReplacingFile, TheTargetChangesOnlyOnCommit) {
    testing_support::TempDir dir;
    const fs::path target = dir.path() / "settings";
    std::ofstream(target) << "old";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        platform::ReplacingFile file(target.string());
        write(file, "abandoned");
        EXPECT_EQ(contentOf(target), "old");
    }
    EXPECT_EQ(contentOf(target), "old");

    platform::ReplacingFile file(target.string());
    write(file, "new");
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ReplacingFile, ALinkedTargetIsReplacedWhereTheLinkPoints) {
    testing_support::TempDir dir;
    const fs::path real = dir.path() / "real";
    const fs::path link = dir.path() / "link";
    std::ofstream(real) << "old";
    fs::create_symlink(real, link);

    platform::ReplacingFile file(link.string());
    write(file, "new");
    EXPECT_TRUE(file.commit());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentOf(real), "new");
}
