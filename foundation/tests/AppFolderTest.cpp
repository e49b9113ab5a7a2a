#include "foundation/AppFolder.h"
#include "foundation/ProductVersion.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(AppFolder, IsTheRealFolderOfTheExecutableWithAFinalSlash) {
    const KELMO::Str dir = KELMO::getAppDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(std::filesystem::path(std::string(dir)) / exe.filename(), exe);
}

TEST(ProductVersion, IsTheDottedBuildVersion) {
    const KELMO::UnicodeString version = KELMO::getProductVersion();
    ASSERT_FALSE(version.empty());
    int dots = 0;
    for (char16_t c : version) {
        if (c == u'.') ++dots;
        else EXPECT_TRUE(c >= u'0' && c <= u'9') << static_cast<int>(c);
    }
    EXPECT_EQ(dots, 3) << "major.minor.patch.build";
}
