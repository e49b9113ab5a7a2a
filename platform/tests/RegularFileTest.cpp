#include "platform/RegularFile.h"
#include "platform/tests/OtherUser.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What stands at the path: made in the case's folder, read as "target".
struct ReadCase {
    const char* name;
    std::function<void(const fs::path& folder)> make;
    std::error_code error; // none: read, "content" is what it holds
};

const std::string content("first\r\n\0second", 15);

void regular(const fs::path& folder) {
    std::ofstream(folder / "target", std::ios::binary) << content;
}

const ReadCase readCases[] = {
    {"regular file", regular, {}},
    {"link to a regular file",
     [](const fs::path& folder) {
         std::ofstream(folder / "real", std::ios::binary) << content;
         fs::create_symlink(folder / "real", folder / "target");
     },
     {}},
    {"empty file", [](const fs::path& folder) { std::ofstream(folder / "target"); }, {}},
    {"nothing", [](const fs::path&) {}, std::make_error_code(std::errc::no_such_file_or_directory)},
    {"dangling link",
     [](const fs::path& folder) { fs::create_symlink(folder / "none", folder / "target"); },
     std::make_error_code(std::errc::no_such_file_or_directory)},
    {"folder", [](const fs::path& folder) { fs::create_directory(folder / "target"); },
     platform::NotRegularFile::folder},
    {"FIFO", [](const fs::path& folder) { ::mkfifo((folder / "target").c_str(), 0600); },
     platform::NotRegularFile::fifo},
    {"link to /dev/zero",
     [](const fs::path& folder) { fs::create_symlink("/dev/zero", folder / "target"); },
     platform::NotRegularFile::device},
    {"link to /dev/null",
     [](const fs::path& folder) { fs::create_symlink("/dev/null", folder / "target"); },
     platform::NotRegularFile::device},
    {"socket",
     [](const fs::path& folder) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = (folder / "target").string();
         path.copy(address.sun_path, sizeof address.sun_path - 1);
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
         ::close(fd); // the socket file stays
     },
     platform::NotRegularFile::socket},
};

class ReadRegularFile : public ::testing::TestWithParam<ReadCase> {};

} // namespace

TEST_P(ReadRegularFile, ReadsOnlyARegularFileAndNeverWaits) {
    const ReadCase& c = GetParam();
    testing_support::TempDir dir;
    c.make(dir.path());
    std::string read = "untouched";
    std::error_code error;

    const bool ok = platform::readRegularFile(dir.file("target"), read, error);

    EXPECT_EQ(ok, !c.error);
    EXPECT_EQ(error, c.error) << error.message();
    EXPECT_EQ(read, ok ? (fs::file_size(dir.file("target")) ? content : "") : "untouched");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadRegularFile, ::testing::ValuesIn(readCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

namespace {

// The descriptors the process holds.
std::size_t openDescriptors() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

} // namespace

// A file larger than any the program reads is refused with a reason before any
// memory is taken for it (a sparse file takes no room on the disk either), and
// its descriptor is closed.
TEST(RegularFile, AFileLargerThanAnyTheProgramReadsIsRefused) {
    testing_support::TempDir dir;
    for (const std::uintmax_t size : {std::uintmax_t{platform::largestReadFile} + 1, std::uintmax_t{1} << 40}) {
        {
            std::ofstream(dir.file("big"), std::ios::binary | std::ios::trunc);
        }
        fs::resize_file(dir.file("big"), size);
        const std::size_t before = openDescriptors();
        std::string read = "untouched";
        std::error_code error;
        EXPECT_FALSE(platform::readRegularFile(dir.file("big"), read, error)) << size;
        EXPECT_EQ(error, std::errc::file_too_large) << size;
        EXPECT_EQ(error.message(), "File too large");
        EXPECT_EQ(read, "untouched");
        EXPECT_EQ(openDescriptors(), before);
    }
}

TEST(RegularFile, TheReasonsSayWhatStandsThere) {
    EXPECT_EQ(std::error_code(platform::NotRegularFile::fifo).message(),
              "a FIFO, not a regular file");
    EXPECT_EQ(std::error_code(platform::NotRegularFile::device).message(),
              "a device, not a regular file");
    EXPECT_EQ(std::error_code(platform::NotRegularFile::folder).message(),
              "a folder, not a regular file");
}

// A FIFO with a writer at its other end: a plain open would succeed and the
// read would wait for the writer's bytes for ever.
TEST(RegularFile, AFifoWithAWriterIsRefusedToo) {
    testing_support::TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    std::string read;
    std::error_code error;
    EXPECT_FALSE(platform::readRegularFile(fifo, read, error));
    EXPECT_EQ(error, platform::NotRegularFile::fifo);
    ::close(writer);
    ::close(reader);
}

// The trace log is appended to: a missing one is made, and a FIFO without a
// reader, where a plain open for writing waits, is refused.
TEST(RegularFile, AppendingMakesAMissingFileAndRefusesAFifo) {
    testing_support::TempDir dir;
    std::error_code error;
    const int made =
        platform::openRegularFile(dir.file("log"), O_WRONLY | O_APPEND | O_CREAT, error);
    ASSERT_GE(made, 0) << error.message();
    EXPECT_EQ(::write(made, "line\n", 5), 5);
    ::close(made);
    std::string read;
    EXPECT_TRUE(platform::readRegularFile(dir.file("log"), read, error));
    EXPECT_EQ(read, "line\n");

    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(platform::openRegularFile(dir.file("fifo"), O_WRONLY | O_APPEND | O_CREAT, error),
              -1);
    EXPECT_EQ(error, platform::NotRegularFile::fifo);
}

// The system's own reason for a file the user may not read; modes count only
// for another user than root.
TEST(RegularFile, AnUnreadableFileGivesTheSystemsReason) {
    if (const std::string why = testing_support::whyModesCannotCount(); !why.empty())
        GTEST_SKIP() << why;
    testing_support::TempDir dir;
    regular(dir.path());
    testing_support::shareWithOtherUser(dir.path());
    ::chmod(dir.file("target").c_str(), 0);
    const std::optional<std::string> reason = testing_support::asOtherUser([&] {
        std::string read;
        std::error_code error;
        return platform::readRegularFile(dir.file("target"), read, error) ? std::string("read")
                                                                          : error.message();
    });
    if (!reason) GTEST_SKIP() << "could not switch to the other user";
    EXPECT_EQ(*reason, "Permission denied");
}
