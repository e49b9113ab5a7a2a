/*
 * Checks the application folder against the running process, the joining of relative paths on
 * made-up folders, and the shape of the product version.
 */
#include "foundation/AppFolder.h"
#include "foundation/ProductVersion.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(AppFolder, IsTheRealFolderOfTheExecutableWithAFinalSlash) {
    const KELMO::Str dir = KELMO::getAppDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
    // Putting the file name back must give the canonical path again, so the folder of a link to
    // the executable would fail here.
    EXPECT_EQ(std::filesystem::path(std::string(dir)) / exe.filename(), exe);
}

TEST(AppFolder, RelativePathsNameTheDataFoldersPlainly) {
    using KELMO::appRelativePath;
    EXPECT_EQ(appRelativePath("/x/build/release/app/", "../Config/Fendra.ini"), "/x/build/release/Config/Fendra.ini");
    EXPECT_EQ(appRelativePath("/x/app/", "../Kernel/k.bin"), "/x/Kernel/k.bin");
    // Each leading "../" takes one folder off: first "app/", then "y/", which leaves "/x/".
    EXPECT_EQ(appRelativePath("/x/y/app/", "../../Kernel/k.bin"), "/x/Kernel/k.bin");
    EXPECT_EQ(appRelativePath("/x/app/", "Kernel/k.bin"), "/x/app/Kernel/k.bin");
    // Only leading steps are resolved; the "../" after "a/" stays in the result as written.
    EXPECT_EQ(appRelativePath("/x/app/", "../Products/a/../b.pxdb"), "/x/Products/a/../b.pxdb");
    // Nothing above the root to take off: the rest stays as it is.
    EXPECT_EQ(appRelativePath("/app/", "../../Config/"), "/../Config/");
    EXPECT_EQ(appRelativePath("", "../Config/"), "../Config/");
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
