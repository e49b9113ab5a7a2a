#include "platform/DescriptorReserve.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child of its own, whose descriptor limit the test lowers: every
// descriptor the limit allows is taken, then the reserve is given up.
// Returns how many files could be opened after that.
int opensAfterTheRelease() {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(100);
        platform::DescriptorReserve reserve;
        while (::open("/dev/null", O_RDONLY) >= 0) {
        }
        if (errno != EMFILE) ::_exit(101);
        reserve.release();
        reserve.release(); // twice: nothing more to give, nothing closed twice
        int opened = 0;
        while (opened < 50 && ::open("/dev/null", O_RDONLY) >= 0) ++opened;
        ::_exit(opened);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(DescriptorReserveTest, GivesItsDescriptorsBackWhenEveryOtherIsTaken) {
    EXPECT_EQ(opensAfterTheRelease(), 3);
}
