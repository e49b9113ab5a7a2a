#include "platform/FolderLock.h"
#include "platform/tests/OtherUser.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What another process finds on the folder: "held", "busy by PID", or the reason.
std::string whatAnotherFinds(const fs::path& folder) {
    const std::optional<std::string> found = testing_support::asOtherUser([&] {
        const platform::FolderLock lock(folder.string());
        return lock.held()   ? std::string("held")
               : lock.busy() ? "busy by " + std::to_string(lock.holder())
                             : lock.reason();
    });
    return found.value_or("could not switch to the other user");
}

} // namespace

// One holder at a time, named to the others; another user, to whom the
// folder's files grant nothing, takes the same lock: it is the folder's own.
TEST(FolderLock, OneHolderAtATimeNamedToTheOthers) {
    testing_support::TempDir dir;
    const fs::path folder = dir.path() / "app";
    fs::create_directories(folder);
    testing_support::shareWithOtherUser(dir.path());
    ::chmod(folder.c_str(), 0755);
    {
        const platform::FolderLock lock(folder.string());
        ASSERT_TRUE(lock.held());
        EXPECT_EQ(whatAnotherFinds(folder), "busy by " + std::to_string(::getpid()));
        // A second hold in this very process is refused as well: one run, one hold.
        const platform::FolderLock again(folder.string());
        EXPECT_FALSE(again.held());
        EXPECT_TRUE(again.busy());
        EXPECT_EQ(again.holder(), ::getpid());
    }
    EXPECT_EQ(whatAnotherFinds(folder), "held");
}

// The system drops the lock of a process that ends by a signal: nothing is left behind.
TEST(FolderLock, GoneWithAKilledHolder) {
    testing_support::TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const platform::FolderLock lock(dir.path().string());
        const char held = lock.held() ? 'y' : 'n';
        if (::write(ready[1], &held, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(held, 'y');
    {
        const platform::FolderLock lock(dir.path().string());
        EXPECT_TRUE(lock.busy());
        EXPECT_EQ(lock.holder(), child);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const platform::FolderLock lock(dir.path().string());
    EXPECT_TRUE(lock.held());
}

TEST(FolderLock, AFolderThatIsNotThereIsTheSystemsReason) {
    testing_support::TempDir dir;
    const platform::FolderLock lock((dir.path() / "gone").string());
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(lock.busy());
    EXPECT_EQ(lock.reason(), "No such file or directory");
}
